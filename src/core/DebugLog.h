#pragma once
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The per-run diagnostics log: one message per line, no time stamp, from any thread.
// Lives in $XDG_DATA_HOME/OrventConnect/OcDebugLog.txt (default ~/.local/share/...), mode 0600, in a
// folder it creates 0700. Writing never blocks: the log is written only when it is a regular file.
// Callers never log a secret: log its kind and length instead.
class DebugLog {
public:
    // folder: the log folder; empty means the default folder, worked out again at each call.
    explicit DebugLog(std::filesystem::path folder = {});

    // From now on messages are kept in memory until the next CreateLogFile, which writes them
    // first: what happens before the launch starts a fresh log (loading the settings) stays in it.
    void holdMessages();
    // Removes the log file if it exists (once per launch, before CreateLogFile).
    void DeleteLogFile();
    // Creates the folder and an empty log file when they are missing; writes held messages.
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
    void createLocked();
    void appendLocked(const std::string& line);
    int openLog(int extraFlags);

    const std::filesystem::path folder_;
    // Guarded by mutexWriteToLogFile.
    bool holding_ = false;
    std::vector<std::string> held_;
    std::atomic<bool> toldNotRegular_{false};
};

DebugLog& sharedDebugLog();
