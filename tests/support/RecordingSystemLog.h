#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "core/SystemLog.h"

// A system log that keeps every line, for tests.
class RecordingSystemLog final : public SystemLog {
public:
    void write(std::string_view message) override;
    std::vector<std::string> lines() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};
