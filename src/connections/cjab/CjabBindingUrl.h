#pragma once
#include <string_view>

// Whether the password may be sent to this HTTP binding URL: https, or http only to this machine
// (127.0.0.0/8, ::1, localhost), the URL read as the page reads it.
bool IsCjabBindingUrlAllowed(std::string_view url);
