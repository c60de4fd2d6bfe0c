/*
 * Checks PageRendererAmong against a fixed process tree. Helper 500 has utility zygote 510 with
 * child 512 and renderer zygote 511. A second helper 600 owns zygote 611, whose renderer 612 is
 * older than any of the helper's. Each case appends renderers to this tree and expects one id, or
 * 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WebEngineProcesses.h"

namespace {

using namespace std::string_literals;

// The pid of the helper whose page renderer is sought; the cases parent their renderers on its
// zygote 511.
constexpr long long kHelper = 500;

// A stat text as the kernel writes it (fields 5 to 21 are of no matter here).
std::string Stat(long long pid, const std::string& name, char state, long long parent,
                 unsigned long long start) {
    // After pid, (name), state and parent come seventeen filler fields, so start lands as field
    // 22, where proc(5) puts the start time in clock ticks; two trailing fields follow.
    return std::to_string(pid) + " (" + name + ") " + state + " " + std::to_string(parent) +
           " 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 " + std::to_string(start) + " 1000 100";
}

// The s suffix keeps the embedded NULs; a plain literal would stop at the first one.
const std::string kEngine = "/usr/lib/qt6/libexec/QtWebEngineProcess\0"s;
// A renderer shows the command line of the zygote that forked it.
const std::string kRendererZygote = kEngine + "--type=zygote\0--no-sandbox\0"s;
// The --no-zygote-sandbox argument marks the utility zygote, so its child 512 is never a renderer
// even though it is living.
const std::string kUtilityZygote = kEngine + "--type=zygote\0--no-zygote-sandbox\0--no-sandbox\0"s;

ProcessEntry Process(long long pid, char state, long long parent, unsigned long long start,
                     const std::string& cmdline, const std::string& name = "QtWebEngineProc") {
    // The name defaults to a fixed process name, so most rows need not give one; the helpers' rows
    // pass their own.
    return {pid, Stat(pid, name, state, parent, start), cmdline};
}

// The helper with its two zygotes, a utility process started before any renderer, and another
// helper's page (a test running beside this one) with a renderer older than any of ours.
std::vector<ProcessEntry> HelperWithoutRenderers() {
    // Process 612 starts at tick 7, before every renderer in the cases, and is excluded only
    // because its zygote 611 belongs to helper 600.
    return {
        Process(kHelper, 'S', 400, 10, "signalcast-web\0--parent\0400\0"s, "signalcast-web"),
        Process(510, 'S', kHelper, 20, kUtilityZygote),
        Process(511, 'S', kHelper, 20, kRendererZygote),
        Process(512, 'S', 510, 30, kUtilityZygote),
        Process(600, 'S', 401, 5, "signalcast-web\0--parent\0401\0"s, "signalcast-web"),
        Process(611, 'S', 600, 6, kRendererZygote),
        Process(612, 'S', 611, 7, kRendererZygote),
    };
}

TEST(WebEngineProcessesTest, ThePageRendererIsTheZygotesOldestLivingChildWhereverItsIdStands) {
    const struct {
        const char* name;
        std::vector<ProcessEntry> renderers;  // beside the helper's other processes
        long long expected;
    } cases[] = {
        {"the page's renderer with the lower id",
         {Process(530, 'S', 511, 200, kRendererZygote), Process(540, 'R', 511, 250, kRendererZygote)},
         530},
        {"the page's renderer with the higher id (the id counter wrapped)",
         {Process(32000, 'S', 511, 200, kRendererZygote), Process(300, 'R', 511, 250, kRendererZygote)},
         32000},
        {"a zombie sibling, older and with the lower id (a killed renderer not yet reaped)",
         {Process(100, 'Z', 511, 150, ""), Process(32000, 'S', 511, 200, kRendererZygote)},
         32000},
        {"a sibling that ended while /proc was read",
         {ProcessEntry{100, "", ""}, Process(32000, 'S', 511, 200, kRendererZygote)},
         32000},
        {"a name with blanks and parentheses",
         {Process(32000, 'S', 511, 200, kRendererZygote, "Web (Content) 1"),
          Process(300, 'S', 511, 250, kRendererZygote)},
         32000},
        {"no renderer yet", {}, 0},
        {"later renderers started in the same tick, with lower ids",
         {Process(32000, 'S', 511, 200, kRendererZygote), Process(300, 'S', 511, 250, kRendererZygote),
          Process(310, 'S', 511, 250, kRendererZygote)},
         32000},
        {"two renderers started in the same tick",
         {Process(530, 'S', 511, 200, kRendererZygote), Process(540, 'S', 511, 200, kRendererZygote)},
         0},
    };
    // Each row starts from a fresh copy of the shared tree, so rows cannot affect one another, and
    // SCOPED_TRACE tags any failure with the row's name.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<ProcessEntry> processes = HelperWithoutRenderers();
        processes.insert(processes.end(), row.renderers.begin(), row.renderers.end());
        EXPECT_EQ(PageRendererAmong(processes, kHelper), row.expected);
    }
}

}  // namespace
