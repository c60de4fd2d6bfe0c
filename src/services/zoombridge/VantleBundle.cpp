/*
 * Loads the bridge plug-in with dlopen, resolves its C entry points and hands it a table of host
 * callbacks that lead into the notification centre and the system log. Content crosses in both
 * directions: Copy turns the plug-in's C content into an owning NotificationContent, and
 * ContentView lends an observer a C view of one for the length of a single call. Each Object keeps
 * its bundle alive, so its release still reaches the plug-in's release entry point. The destructor
 * runs the plug-in's init again with do-nothing callbacks, so later calls from the plug-in no
 * longer reach the host context.
 */
#include "services/zoombridge/VantleBundle.h"

#include <dlfcn.h>

#include <string>
#include <system_error>
#include <utility>

#include "core/DebugLog.h"
#include "core/SystemLog.h"
#include "services/zoombridge/InProcessNotificationCenter.h"
#include "vantle/Vantle.h"

// The library handle and the four entry points that load resolves; a bundle is built only after
// all four are found.
struct VantleBundle::Api {
    void* library = nullptr;
    uint32_t (*abiVersion)() = nullptr;
    int (*init)(const VantleHostV1*) = nullptr;
    VantleObject* (*create)(const char*) = nullptr;
    void (*release)(VantleObject*) = nullptr;
};

// What the plug-in's host callbacks reach.
struct VantleHostContext {
    // References only: the centre and the log must outlive the bundle, because every host callback
    // reaches them through this context.
    InProcessNotificationCenter& center;
    SystemLog& log;
};

namespace {

void Log(const std::string& line) { sharedDebugLog().WriteToLogFile("VantleBundle: " + line); }

// Null content, an unknown kind, or a presence or audio kind whose record pointer is null all
// become std::monostate. Text is copied by its length, so embedded NULs are kept; a null C string
// inside a record becomes an empty string.
NotificationContent Copy(const VantleContent* c) {
    if (!c) return std::monostate{};
    const auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
    switch (c->kind) {
        case VANTLE_CONTENT_TEXT:
            return c->text ? std::string(c->text, c->textLength) : std::string();
        case VANTLE_CONTENT_IM_PRESENCE:
            if (!c->presence) break;
            return IMPresenceData{c->presence->success, c->presence->resultCode,
                                  text(c->presence->resultText), c->presence->presenceStatus};
        case VANTLE_CONTENT_AUDIO:
            if (!c->audio) break;
            return AudioData{c->audio->success,          c->audio->resultCode,       c->audio->audioCmd,
                             text(c->audio->resultText), text(c->audio->deviceName), text(c->audio->field6),
                             text(c->audio->field7)};
        case VANTLE_CONTENT_NONE:
            break;
    }
    return std::monostate{};
}

// A C view of a content, valid while the content lives.
struct ContentView {
    VantleContent content{};
    VantleIMPresenceData presence{};
    VantleAudioData audio{};

    // A monostate sets nothing, so content stays value-initialised with no pointers.
    explicit ContentView(const NotificationContent& n) {
        if (const auto* s = std::get_if<std::string>(&n)) {
            content.kind = VANTLE_CONTENT_TEXT;
            content.text = s->c_str();
            content.textLength = s->size();
        } else if (const auto* p = std::get_if<IMPresenceData>(&n)) {
            presence = {p->success, p->resultCode, p->resultText.c_str(), p->presenceStatus};
            content.kind = VANTLE_CONTENT_IM_PRESENCE;
            content.presence = &presence;
        } else if (const auto* a = std::get_if<AudioData>(&n)) {
            audio = {a->success,
                     a->resultCode,
                     a->audioCmd,
                     a->resultText.c_str(),
                     a->deviceName.c_str(),
                     a->field6.c_str(),
                     a->field7.c_str()};
            content.kind = VANTLE_CONTENT_AUDIO;
            content.audio = &audio;
        }
    }
    ContentView(const ContentView&) = delete;
    ContentView& operator=(const ContentView&) = delete;
};

// Gives null when dlsym finds no such symbol; each caller checks the result.
template <class Fn>
Fn Symbol(void* library, const char* name) {
    return reinterpret_cast<Fn>(::dlsym(library, name));
}

VantleHostContext& HostOf(void* context) { return *static_cast<VantleHostContext*>(context); }

// The content is copied before posting, so an observer may keep it after the plug-in frees its
// own.
void HostPost(void* context, const char* name, const VantleContent* content) {
    if (!context || !name) return;
    HostOf(context).center.post(name, Copy(content));
}

// Returns 0 on a missing argument, a value the centre never gives as a token. The wrapper copies
// the posted name to get a NUL-terminated text, and the view it lends fn lives only for that one
// call.
uint64_t HostAddObserver(void* context, const char* name, VantleObserverFn fn, void* observerContext) {
    if (!context || !name || !fn) return 0;
    return HostOf(context).center.addObserver(
        name, [fn, observerContext](std::string_view posted, const NotificationContent& content) {
            const std::string postedName(posted);
            const ContentView view(content);
            fn(observerContext, postedName.c_str(), &view.content);
        });
}

void HostRemoveObserver(void* context, uint64_t token) {
    if (context) HostOf(context).center.removeObserver(token);
}

void HostSystemLog(void* context, const char* line) {
    if (context && line) HostOf(context).log.write(line);
}

// Installed when the bundle goes: the plug-in's later calls reach nobody.
void DetachedPost(void*, const char*, const VantleContent*) {}
// 0 matches HostAddObserver's answer for a refused registration.
uint64_t DetachedAddObserver(void*, const char*, VantleObserverFn, void*) { return 0; }
void DetachedRemoveObserver(void*, uint64_t) {}
void DetachedSystemLog(void*, const char*) {}

}  // namespace

VantleBundle::Object::Object(std::shared_ptr<const VantleBundle> bundle, VantleObject* handle)
    : bundle_(std::move(bundle)), handle_(handle) {}

VantleBundle::Object::Object(Object&& other) noexcept
    : bundle_(std::move(other.bundle_)), handle_(std::exchange(other.handle_, nullptr)) {}

// The current handle is released through its own bundle before the other's is taken;
// self-assignment is skipped so a handle is not released and then kept.
VantleBundle::Object& VantleBundle::Object::operator=(Object&& other) noexcept {
    if (this != &other) {
        reset();
        bundle_ = std::move(other.bundle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

// release runs before the bundle reference is dropped, because dropping it may destroy the bundle,
// and a moved-from object has no handle and skips the call.
void VantleBundle::Object::reset() {
    if (handle_ && bundle_) bundle_->api_->release(handle_);
    handle_ = nullptr;
    bundle_.reset();
}

std::shared_ptr<VantleBundle> VantleBundle::load(const std::filesystem::path& file,
                                                 InProcessNotificationCenter& center, SystemLog& log) {
    std::error_code ec;
    // The absolute-path check means dlopen gets a path with a slash and does not search library
    // paths; is_regular_file with an error_code reports a failure as false instead of throwing.
    if (file.empty() || !file.is_absolute() || !std::filesystem::is_regular_file(file, ec)) {
        Log("no plug-in at " + file.string());
        return nullptr;
    }
    auto api = std::make_unique<Api>();
    // Never closed: code of the plug-in may still be referenced (Qt's meta objects) until exit.
    api->library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!api->library) {
        // dlerror may give null, so a fallback text keeps the log line whole.
        const char* error = ::dlerror();
        Log("cannot load " + file.string() + ": " + (error ? error : "unknown error"));
        return nullptr;
    }
    api->abiVersion = Symbol<uint32_t (*)()>(api->library, "vantle_abi_version");
    api->init = Symbol<int (*)(const VantleHostV1*)>(api->library, "vantle_init");
    api->create = Symbol<VantleObject* (*)(const char*)>(api->library, "vantle_create");
    api->release = Symbol<void (*)(VantleObject*)>(api->library, "vantle_release");
    if (!api->abiVersion || !api->init || !api->create || !api->release) {
        Log(file.string() + " lacks the plug-in entry points");
        return nullptr;
    }
    // The version is checked before init, so a plug-in of another interface never receives the
    // callback table.
    if (const uint32_t version = api->abiVersion(); version != VANTLE_ABI_VERSION) {
        Log(file.string() + " speaks interface " + std::to_string(version) + ", not " +
            std::to_string(VANTLE_ABI_VERSION));
        return nullptr;
    }
    // On the heap so the address handed to the plug-in stays fixed once the bundle owns the
    // context.
    auto host = std::make_unique<VantleHostContext>(VantleHostContext{center, log});
    const VantleHostV1 callbacks{VANTLE_ABI_VERSION, host.get(),          &HostPost,
                                 &HostAddObserver,   &HostRemoveObserver, &HostSystemLog};
    // Any non-zero result from init is a refusal.
    if (api->init(&callbacks) != 0) {
        Log(file.string() + " refused the host");
        return nullptr;
    }
    // Plain new because the constructor is private and std::make_shared cannot reach it.
    std::shared_ptr<VantleBundle> bundle(new VantleBundle(std::move(api), std::move(host)));
    // RegisterFeature may be absent: a null symbol only makes registerFeature give nothing.
    bundle->registerFeature_ =
        Symbol<bool (*)(VantleObject*, std::int64_t)>(bundle->api_->library, "RegisterFeature");
    return bundle;
}

VantleBundle::VantleBundle(std::unique_ptr<Api> api, std::unique_ptr<VantleHostContext> host)
    : api_(std::move(api)), host_(std::move(host)) {}

// The plug-in gets a null context and do-nothing callbacks before host_ is destroyed, so it keeps
// no pointer into it; init's result is ignored.
VantleBundle::~VantleBundle() {
    const VantleHostV1 detached{VANTLE_ABI_VERSION,      nullptr,
                                &DetachedPost,           &DetachedAddObserver,
                                &DetachedRemoveObserver, &DetachedSystemLog};
    (void)api_->init(&detached);
}

// shared_from_this needs the bundle to be owned by a shared_ptr, which load ensures. A null class
// name or a null result from create gives an empty Object.
VantleBundle::Object VantleBundle::createObject(const char* className) const {
    VantleObject* handle = className ? api_->create(className) : nullptr;
    if (!handle) return {};
    return Object(shared_from_this(), handle);
}

// An empty object passes its null handle to the plug-in unchanged.
std::optional<bool> VantleBundle::registerFeature(const Object& object, std::int64_t mask) const {
    if (!registerFeature_) return std::nullopt;
    return registerFeature_(object.handle(), mask);
}
