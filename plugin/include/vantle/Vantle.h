/* The C interface of the Vantle plug-in (libvantle.so), the bridge between the Zoom client and its
 * host application. The host loads the library by path, checks vantle_abi_version(), hands it its
 * in-process notification centre with vantle_init() and then makes objects by class name.
 *
 * Nothing runs when the library is loaded. Every call is made on the host's main thread (the
 * thread that runs its Qt event loop); the plug-in posts to the host's centre from there too. */
#ifndef VANTLE_VANTLE_H
#define VANTLE_VANTLE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#define VANTLE_ABI_VERSION 1u

#if defined(__GNUC__)
#define VANTLE_API __attribute__((visibility("default")))
#else
#define VANTLE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What stands under "content" of a message. */
typedef enum VantleContentKind {
    VANTLE_CONTENT_NONE = 0,        /* an empty user information */
    VANTLE_CONTENT_TEXT = 1,        /* a JSON text */
    VANTLE_CONTENT_IM_PRESENCE = 2, /* a packed presence reply */
    VANTLE_CONTENT_AUDIO = 3        /* a packed audio reply */
} VantleContentKind;

/* Packed presence reply ("{IMPresenceData_s=Bi@i}"). */
typedef struct VantleIMPresenceData {
    bool success;
    int32_t resultCode;
    const char* resultText;
    int32_t presenceStatus;
} VantleIMPresenceData;

/* Packed audio reply ("{AudioData_s=Bii@@@@}"); the last two texts are never filled. */
typedef struct VantleAudioData {
    bool success;
    int32_t resultCode;
    int32_t audioCmd;
    const char* resultText;
    const char* deviceName;
    const char* field6;
    const char* field7;
} VantleAudioData;

/* A message's content. Texts are zero-terminated UTF-8 (a null text pointer reads as empty) and
 * valid only during the call that hands them over: a receiver that keeps one copies it. */
typedef struct VantleContent {
    VantleContentKind kind;
    const char* text; /* VANTLE_CONTENT_TEXT */
    size_t textLength;
    const VantleIMPresenceData* presence; /* VANTLE_CONTENT_IM_PRESENCE */
    const VantleAudioData* audio;         /* VANTLE_CONTENT_AUDIO */
} VantleContent;

typedef void (*VantleObserverFn)(void* observerContext, const char* name, const VantleContent* content);

/* The host's in-process notification centre and system log. post() delivers synchronously to every
 * observer of the name before it returns; an observer may post, add and remove observers. */
typedef struct VantleHostV1 {
    uint32_t abiVersion; /* VANTLE_ABI_VERSION */
    void* context;       /* passed back as the first argument of every callback */
    void (*post)(void* context, const char* name, const VantleContent* content);
    /* Returns a token that is never 0. */
    uint64_t (*addObserver)(void* context, const char* name, VantleObserverFn fn, void* observerContext);
    void (*removeObserver)(void* context, uint64_t token);
    void (*systemLog)(void* context, const char* line);
} VantleHostV1;

typedef struct VantleObject VantleObject;

/* Names returned by zmGetDirectoryItems; free with vantle_free_names(). */
typedef struct VantleNameList {
    size_t count;
    char** names;
} VantleNameList;

VANTLE_API uint32_t vantle_abi_version(void);
/* Installs the host's callbacks (copied). Answers 0, or -1 for a null host or another ABI version. */
VANTLE_API int vantle_init(const VantleHostV1* host);
/* A new object of the class "zmIPCMsgMgr" or "zmSdkImplement"; null for any other name, before
 * vantle_init, or when the object cannot be made. Release every object before the host's Qt
 * application object goes. */
VANTLE_API VantleObject* vantle_create(const char* className);
VANTLE_API void vantle_release(VantleObject* object);
/* The feature mask of a "zmSdkImplement" object; false for any other object. */
VANTLE_API bool RegisterFeature(VantleObject* object, int64_t mask);

/* Notification names and message keys. */
VANTLE_API extern const char NOTIFY_IPC_ZOOMCLIENT_TO_ZOOMSDK[];
VANTLE_API extern const char NOTIFY_IPC_ZZHOST_TO_ZOOMSDK[];
VANTLE_API extern const char NOTIFY_IPC_ZOOMSDK_TO_ZOOMCLIENT[];
VANTLE_API extern const char NOTIFY_IPC_ZOOMSDK_TO_ZZHOST[];
VANTLE_API extern const char NOTIFY_IPC_3RDCLIENT_TO_ZOOMSDK[];
VANTLE_API extern const char NOTIFY_IPC_ZOOMSDK_TO_3RDCLIENT[];
VANTLE_API extern const char NOTIFY_ZOOMAUDIO_RESPONSE[];
VANTLE_API extern const char kNoti_ActivateZoomApplicationExternally[];
VANTLE_API extern const char kNoti_SilentActiveZoomApplication[];
VANTLE_API extern const char kParam_ActivateZoomApplicationExternally[];
VANTLE_API extern const char IPCMsg_CONTENT[];
VANTLE_API extern const char IPCMsg_SOURCE[];
VANTLE_API extern const char IPCMsg_Content_CommandId[];
VANTLE_API extern const char IPCMsg_Content_From[];
VANTLE_API extern const char IPCMsg_Content_Version[];
VANTLE_API extern const char IPCMsg_Content_Data[];
VANTLE_API extern const char VANTLE_SHAREDATA[];
VANTLE_API extern const char AUDIODEVICE[];

/* Configuration: who the Zoom client is and where it lives. */
VANTLE_API extern const char kZoomusIdentify[];          /* the client's bus name and identifier */
VANTLE_API extern const char kZzhostIdentify[];          /* the client's helper process's bus name */
VANTLE_API extern const char kZoomClientAppName[];       /* the client's package folder name */
VANTLE_API extern const char kZoomusUserAppLaunchPath[]; /* "<client>/<package>" under $XDG_DATA_HOME */
VANTLE_API extern const char kZoomusAppLaunchPath[];     /* "/opt/%@" */
VANTLE_API extern const char kZoomStartLink[];           /* the link that opens the client */
VANTLE_API extern const char keyOutlookIdentifier[];     /* the mail client's identifier */

/* Presence replies become packed records while this is set (RegisterFeature with the mask 1). */
VANTLE_API extern bool bUseNewSdk;

/* File functions. Paths are UTF-8; a null path answers false, empty or 0. */
VANTLE_API bool zmIsFileExist(const char* path);
VANTLE_API bool zmIsDirection(const char* path);
/* Removes a file or an empty folder, or a folder with its contents. */
VANTLE_API bool zmDeleteFile(const char* path);
/* The names of a folder's direct entries; false (and an empty list) when it is not a folder. */
VANTLE_API bool zmGetDirectoryItems(const char* path, VantleNameList* names);
VANTLE_API void vantle_free_names(VantleNameList* names);
VANTLE_API bool zmCreateDirection(const char* path);
/* Moves source to target; an existing file at target is replaced, a folder there answers false. */
VANTLE_API bool zmMoveFile(const char* source, const char* target);
/* The package's CFBundleVersion, "" when unreadable; free with vantle_free_text(). */
VANTLE_API char* zmGetFileVersion(const char* packagePath);
VANTLE_API void vantle_free_text(char* text);
VANTLE_API int64_t zmGetFileSizeFromPath(const char* path);
/* Writes text (a null text: an empty file); an existing file is replaced, a folder answers false. */
VANTLE_API bool zmCreateFile(const char* path, const char* text);

#ifdef __cplusplus
}
#endif

#endif /* VANTLE_VANTLE_H */
