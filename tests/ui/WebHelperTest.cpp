// The program's side of the web helper's channel, against stand-in helpers that misbehave.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "QtTestApplication.h"
#include "core/WebHelperChannel.h"
#include "support/TempFolder.h"
#include "ui/WebHelper.h"

namespace {

using namespace std::chrono_literals;

TEST(WebHelperTest, BadLinesAreSkippedAndAnOverlongOneEndsTheHelperAsAFailure) {
    const std::string good = R"(printf '%s\n' '{"op":"cjab-loaded"}')";
    // One byte more than kMaxLine of "a", then a newline, so the line is just past the channel's
    // limit.
    const std::string overlong =
        "head -c " + std::to_string(webchannel::kMaxLine + 1) + " /dev/zero | tr '\\0' a; echo";
    const struct {
        const char* name;
        std::string script;  // what the stand-in helper writes before it waits
        std::vector<std::string> delivered;
        std::string ended;  // empty: still running
    } cases[] = {
        {"not JSON, not an object, then good", "printf '{oops\\n[1,2]\\n'; " + good, {"cjab-loaded"}, ""},
        {"too long",
         good + "; " + overlong + "; " + good,
         {"cjab-loaded"},
         "the web page helper sent a message that is too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto script = folder / "helper.sh";
        // After its lines the script sleeps rather than exiting, so the helper can only stop
        // running if the program ends it.
        std::ofstream(script) << "#!/bin/sh\n" << c.script << "\nexec sleep 30\n";
        ::chmod(script.c_str(), 0700);
        WebHelper helper(script);
        std::vector<std::string> delivered;
        std::string ended;
        helper.setListener("test", {[&](const nlohmann::json& m) { delivered.push_back(m.value("op", "")); },
                                    [&](const std::string& why) { ended = why; }});
        helper.hold("test");
        if (c.ended.empty()) {
            ASSERT_TRUE(PumpUntil([&] { return delivered.size() >= c.delivered.size(); }));
            // A further 200 ms of pumping gives any late extra message or ending time to show
            // before the checks.
            PumpUntil([] { return false; }, 200ms);
            EXPECT_TRUE(helper.isRunning());
        } else {
            ASSERT_TRUE(PumpUntil([&] { return !ended.empty(); }));
            EXPECT_EQ(ended, c.ended);
            EXPECT_FALSE(helper.isRunning());
        }
        // In the too-long case only the first good line arrives: the helper is ended at the
        // overlong line, so the good line after it is never delivered.
        EXPECT_EQ(delivered, c.delivered);
    }
}

}  // namespace
