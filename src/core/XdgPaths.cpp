#include "core/XdgPaths.h"

#include <cstdlib>

std::filesystem::path xdgBaseFolder(const char* variable, const char* homeFallback) {
    const char* value = std::getenv(variable);
    if (value && *value == '/') return value;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / homeFallback;
}
