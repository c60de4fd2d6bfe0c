#pragma once
#include <string>
#include <vector>

// A process as /proc shows it: its id and the texts of its stat and cmdline files (a text is
// empty when the process had been reaped by the time it was read; a zombie's cmdline is empty).
struct ProcessEntry {
    long long pid = 0;
    std::string stat;
    std::string cmdline;  // the arguments, each ended by a NUL
};

// Every process /proc lists now.
std::vector<ProcessEntry> ReadProcesses();

// The renderer of the page a web helper hosts, among these processes, or 0 when there is none.
// The web engine forks its renderers from the renderer zygote: the helper's child started with
// --type=zygote and without --no-zygote-sandbox (that other zygote starts utility processes).
// Beside the page's renderer, the engine starts short-lived ones (a navigation the helper refuses
// gets one for some 100 ms), always after the page's own. So the page's renderer is the living
// child of that zygote started first; process ids say nothing of that, since the kernel's counter
// wraps. A zombie is no renderer, and a zygote that has ended has none. Two living renderers
// started in the same clock tick cannot be told apart, and give 0.
long long PageRendererAmong(const std::vector<ProcessEntry>& processes, long long helperPid);
