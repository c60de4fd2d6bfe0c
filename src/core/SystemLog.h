#pragma once
#include <memory>
#include <string_view>

// The system log (syslog on Linux). Never give it a secret.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(std::string_view message) = 0;

    static std::shared_ptr<SystemLog> createShared();
};

SystemLog& sharedSystemLog();
