#pragma once
#include <memory>
#include <string_view>

#include "core/DebugLog.h"
#include "core/ProcessWide.h"
#include "core/SystemLog.h"

// Readers log what they meet; a fuzz run writes neither the user's debug log nor the system log.
class QuietLogs {
public:
    static void install() {
        ProcessWide<SystemLog>::install(std::make_shared<Silent>());
        // A folder that can never be made: every line is dropped.
        ProcessWide<DebugLog>::install(std::make_shared<DebugLog>("/dev/null/signalcast"));
    }

private:
    class Silent final : public SystemLog {
    public:
        void write(std::string_view) override {}
    };
};
