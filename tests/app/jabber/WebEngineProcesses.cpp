/*
 * Snapshots /proc and, from such a snapshot, picks the renderer of a web helper's page.
 * ReadProcesses keeps, for each process directory, its id and the raw texts of its stat and
 * cmdline files. PageRendererAmong parses those stat texts and keeps only living processes. It
 * then finds the helper's renderer zygote among them and returns that zygote's earliest-started
 * child, or 0 when there is none or the earliest start is shared.
 */
#include "WebEngineProcesses.h"

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "support/ProcessStat.h"
#include "support/VanishingFile.h"

namespace {

bool HasArgument(const std::string& cmdline, const std::string& argument) {
    std::istringstream arguments(cmdline);
    // cmdline holds NUL-ended arguments, so splitting on '\0' yields each argument whole; only an
    // exact match counts, not a prefix.
    for (std::string each; std::getline(arguments, each, '\0');)
        if (each == argument) return true;
    return false;
}

}  // namespace

std::vector<ProcessEntry> ReadProcesses() {
    std::vector<ProcessEntry> processes;
    std::error_code ec;
    // The error_code overloads end the loop on a failure instead of throwing.
    for (std::filesystem::directory_iterator entry("/proc", ec), end; !ec && entry != end;
         entry.increment(ec)) {
        const std::string name = entry->path().filename().string();
        // Only all-digit names are process directories. The empty check is needed because
        // find_first_not_of on an empty name also returns npos.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        processes.push_back({std::stoll(name), VanishingFile::TextOf(entry->path() / "stat"),
                             VanishingFile::TextOf(entry->path() / "cmdline")});
    }
    return processes;
}

long long PageRendererAmong(const std::vector<ProcessEntry>& processes, long long helperPid) {
    if (helperPid <= 0) return 0;
    struct Living {
        ProcessStat stat;
        const ProcessEntry* process;
    };
    std::map<long long, Living> living;
    for (const ProcessEntry& process : processes) {
        const auto stat = ProcessStat::Parse(process.stat);
        // A stat that fails to parse (such as the empty text of a reaped process) or an ended
        // process (a zombie) is left out.
        if (stat && !stat->ended()) living[process.pid] = {*stat, &process};
    }
    const auto isRendererZygote = [&](long long pid) {
        const auto found = living.find(pid);
        // The zygote must be a living direct child of this helper, so another helper's zygote
        // never qualifies.
        if (found == living.end() || found->second.stat.parent != helperPid) return false;
        const std::string& cmdline = found->second.process->cmdline;
        return HasArgument(cmdline, "--type=zygote") && !HasArgument(cmdline, "--no-zygote-sandbox");
    };
    long long chosen = 0;
    std::optional<unsigned long long> chosenStart;
    bool tied = false;
    for (const auto& [pid, each] : living) {
        if (!isRendererZygote(each.stat.parent)) continue;
        // The earliest start tick wins whatever its pid, and a new earliest one clears any tie.
        // Starts 200, 250, 250 choose the 200 one with no tie, since the two 250s never equal the
        // chosen start.
        if (!chosenStart || each.stat.startTicks < *chosenStart) {
            chosen = pid;
            chosenStart = each.stat.startTicks;
            tied = false;
        } else if (each.stat.startTicks == *chosenStart) {
            tied = true;
        }
    }
    // A tie only matters at the earliest start: 200 and 200 give 0.
    return tied ? 0 : chosen;
}
