#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The per-run diagnostics log: one message per line after a local time stamp with milliseconds
// ("2024-03-01 14:05:09.042 "), from any thread. Lives in $XDG_STATE_HOME/signalcast/OcDebugLog.txt
// (default ~/.local/state/...), mode 0600, in a folder it creates 0700. A file that would grow past
// the cap moves to OcDebugLog.txt.1 (replacing the one before) and a new file starts, so a
// connection that retries all day cannot fill the disk. Writing never blocks: the log is written
// only when it is a regular file. Callers never log a secret: log its kind and length instead.
class DebugLog {
public:
    static constexpr std::uintmax_t kDefaultCapBytes = 10 * 1024 * 1024;

    // folder: the log folder; empty means the default folder, worked out again at each call.
    // capBytes: the most one file holds before it moves aside.
    explicit DebugLog(std::filesystem::path folder = {}, std::uintmax_t capBytes = kDefaultCapBytes);

    // From now on messages are kept in memory until the next CreateLogFile, which writes them
    // first: what happens before the launch starts a fresh log (loading the settings) stays in it.
    void holdMessages();
    // Removes the log file and the one moved aside, if they exist (once per launch, before
    // CreateLogFile).
    void DeleteLogFile();
    // Creates the folder and an empty log file when they are missing; writes held messages.
    void CreateLogFile();
    bool CheckIfLogFileExists();
    // Appends the time stamp, message and a line feed under mutexWriteToLogFile; creates the file
    // when it is missing. Never reports a failure.
    void WriteToLogFile(std::string_view message);

    std::filesystem::path logFolder() const;
    std::filesystem::path logFile() const;
    // Where a full log moves: the log file's name followed by ".1".
    std::filesystem::path previousLogFile() const;

    static std::filesystem::path defaultFolder();
    static std::shared_ptr<DebugLog> createShared();

private:
    void createLocked();
    void appendLocked(const std::string& line);
    int openLog(int extraFlags);
    // The open log, or a fresh one after moving it aside when the line would pass the cap.
    int rotateIfFull(int fd, std::size_t lineSize);

    const std::filesystem::path folder_;
    const std::uintmax_t capBytes_;
    // Guarded by mutexWriteToLogFile.
    bool holding_ = false;
    std::vector<std::string> held_;
    std::atomic<bool> toldNotRegular_{false};
    std::atomic<bool> toldNotMoved_{false};
};

DebugLog& sharedDebugLog();
