/*
 * Writes messages to syslog at notice level.
 */
#include "core/SystemLog.h"

#include <syslog.h>

#include <string>

#include "core/ProcessWide.h"

namespace {
class Syslog final : public SystemLog {
public:
    void write(std::string_view message) override {
        // Copied so syslog gets a NUL-terminated string; passing it through "%s" keeps any % in
        // the message from being read as a format.
        const std::string text(message);
        ::syslog(LOG_NOTICE, "%s", text.c_str());
    }
};
}  // namespace

std::shared_ptr<SystemLog> SystemLog::createShared() { return std::make_shared<Syslog>(); }

SystemLog& sharedSystemLog() { return ProcessWide<SystemLog>::get(); }
