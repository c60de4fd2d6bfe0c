#pragma once
#include <cstddef>
#include <string_view>

// The private channel between the program and its web helper: one JSON object per line, the
// program's on the helper's stdin, the helper's on its stdout. Every message names its kind in
// "op"; the other members are the message's own.
namespace webchannel {

// The longest line either side takes; a longer one ends the channel.
inline constexpr std::size_t kMaxLine = 1024 * 1024;

inline constexpr std::string_view kOp = "op";

// Program to helper.
inline constexpr std::string_view kSignInOpen =
    "signin-open";  // id, folder, authorizeUrl, redirectUri, state
inline constexpr std::string_view kSignInClose = "signin-close";  // id
inline constexpr std::string_view kSignInClear = "signin-clear";  // folder
inline constexpr std::string_view kCjabLoad = "cjab-load";        // path
inline constexpr std::string_view kCjabReload = "cjab-reload";
inline constexpr std::string_view kCjabEval = "cjab-eval";  // id, script
inline constexpr std::string_view kCjabDrop = "cjab-drop";

// Helper to program.
inline constexpr std::string_view kSignInDone = "signin-done";    // id, code (absent: none), failure
inline constexpr std::string_view kCjabLog = "cjab-log";          // line
inline constexpr std::string_view kCjabRefused = "cjab-refused";  // url
inline constexpr std::string_view kCjabLoaded = "cjab-loaded";
inline constexpr std::string_view kCjabLost = "cjab-lost";
inline constexpr std::string_view kCjabAnswer = "cjab-answer";  // id, ok, value (a JSON array of one)
inline constexpr std::string_view kDebugLog = "log";            // line, for the program's debug log

}  // namespace webchannel
