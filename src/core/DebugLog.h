#pragma once
#include <filesystem>
#include <memory>
#include <string_view>

// The per-run diagnostics log: one message per line, no time stamp, from any thread.
// Lives in $XDG_DATA_HOME/OrventConnect/OcDebugLog.txt (default ~/.local/share/...), mode 0600.
// Callers never log a secret: log its kind and length instead.
class DebugLog {
public:
    // folder: the log folder; empty means the default folder, worked out again at each call.
    explicit DebugLog(std::filesystem::path folder = {});

    // Removes the log file if it exists (once per launch, before CreateLogFile).
    void DeleteLogFile();
    // Creates the folder and an empty log file when they are missing.
    void CreateLogFile();
    bool CheckIfLogFileExists();
    // Appends message and a line feed under mutexWriteToLogFile; creates the file when it is missing.
    // Never reports a failure.
    void WriteToLogFile(std::string_view message);

    std::filesystem::path logFolder() const;
    std::filesystem::path logFile() const;

    static std::filesystem::path defaultFolder();
    static std::shared_ptr<DebugLog> createShared();

private:
    const std::filesystem::path folder_;
};

DebugLog& sharedDebugLog();
