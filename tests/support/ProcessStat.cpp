/*
 * Reads the state, parent id and start time out of a /proc stat text; Of reads one process's stat
 * file and hands its text to Parse.
 */
#include "support/ProcessStat.h"

#include <sstream>

#include "support/VanishingFile.h"

std::optional<ProcessStat> ProcessStat::Parse(const std::string& text) {
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    ProcessStat stat;
    fields >> stat.state >> stat.parent;
    std::string skipped;
    // Fields 5 to 21 are read and dropped, so the next read lands on field 22, the start time.
    for (int field = 5; field < 22 && fields; ++field) fields >> skipped;  // pgrp .. itrealvalue
    fields >> stat.startTicks;
    if (!fields) return std::nullopt;
    return stat;
}

std::optional<ProcessStat> ProcessStat::Of(long long pid) {
    return Parse(VanishingFile::TextOf("/proc/" + std::to_string(pid) + "/stat"));
}
