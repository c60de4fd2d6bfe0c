#pragma once
#include <optional>
#include <string_view>

// Keys of a bridge message, the same texts the plug-in uses.
inline constexpr std::string_view IPCMsg_CONTENT = "content";
inline constexpr std::string_view IPCMsg_SOURCE = "source";
inline constexpr std::string_view IPCMsg_Content_CommandId = "commandId";
inline constexpr std::string_view IPCMsg_Content_From = "from";
inline constexpr std::string_view IPCMsg_Content_Version = "version";
inline constexpr std::string_view IPCMsg_Content_Data = "data";

// The application's own senders of bridge messages: straight to the Zoom client over the desktop
// bus (no plug-in needed), or to the plug-in's relay in process. The text goes as given; no text
// sends an empty user information.
class MyIPC {
public:
    static void sendIPCMessageToZoomVideoClient(std::optional<std::string_view> text);
    static void sendIPCMessageTo3rdSdkInternal(std::optional<std::string_view> text);
};
