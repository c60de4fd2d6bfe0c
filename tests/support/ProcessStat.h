#pragma once
#include <optional>
#include <string>

// The fields of a process's /proc stat that tests go by.
struct ProcessStat {
    char state = 0;
    long long parent = 0;
    unsigned long long startTicks = 0;  // clock ticks since boot

    // A zombie nobody has reaped yet, or a process on its way out.
    bool ended() const { return state == 'Z' || state == 'X'; }

    // The fields of a stat text, or nothing when it is not one (an empty text included). The
    // command name stands in parentheses and may hold blanks and parentheses itself, so the
    // fields are read after the last ')'.
    static std::optional<ProcessStat> Parse(const std::string& text);
    // The stat of the process with this id now, or nothing when there is none (a zombie has one).
    static std::optional<ProcessStat> Of(long long pid);
};
