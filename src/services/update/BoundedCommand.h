#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

// Runs a program directly (an argument vector, no shell) with a time bound: its standard input is
// empty, its standard error goes nowhere and at most a given number of bytes of its standard output
// are kept. A program still running at the bound, or when a stop is requested, is killed.
class BoundedCommand {
public:
    struct Result {
        // The exit status, or -1 when it did not exit by itself (not started, killed, signalled).
        int exitCode = -1;
        bool timedOut = false;
        bool stopped = false;
        // The signal that ended it when it neither exited nor was killed here (0 otherwise).
        int signal = 0;
        // Why it could not be started (empty when it was).
        std::string startError;
        std::string output;
    };

    static Result run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeout, std::size_t maxOutput, std::stop_token stop = {});
};
