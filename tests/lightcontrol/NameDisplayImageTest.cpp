// "Signalcast" drawn through the pixel commands in one font of each typeface, compared with the
// committed picture in fixtures/ (see the README there). SIGNALCAST_WRITE_FIXTURES=1 rewrites it
// from the current renderer instead; review the new picture by eye before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "LightFixture.h"
#include "lightcontrol/fonts/LcdFonts.h"

namespace {

const std::string kFixture = std::string(SIGNALCAST_LIGHTCONTROL_FIXTURES) + "/signalcast-fonts-6-15-18.txt";

class NameDisplayImage : public LightFixture {};

TEST_F(NameDisplayImage, SignalcastInFonts6_15And18MatchesTheCommittedPicture) {
    const std::string plate = sim->plugType(17);
    ASSERT_EQ(discover(), 1);

    std::ostringstream picture;
    for (const int font : {6, 15, 18}) {
        sim->clearReports();
        ASSERT_EQ(DisplayTextOnNameDisplayUsingPixelControlNameAdjust(0, "Signalcast", font), kLightSuccess);
        const auto show = sim->show(plate);
        ASSERT_TRUE(show.unknownCommands.empty());
        // The font's rows only; the rows below its height must stay dark.
        const std::string all = show.framebuffer.render();
        const std::size_t line = hid::sim::NameDisplayFramebuffer::kColumns + 1;
        const std::size_t height = static_cast<std::size_t>(LcdFonts(font).height());
        EXPECT_EQ(all.find('#', height * line), std::string::npos) << "font " << font;
        picture << "font " << font << ", start offset " << int(show.textStartOffset) << "\n"
                << all.substr(0, height * line) << "\n";
    }

    const char* write = std::getenv("SIGNALCAST_WRITE_FIXTURES");
    if (write && std::string(write) == "1") {
        std::ofstream(kFixture, std::ios::trunc) << picture.str();
        GTEST_SKIP() << "wrote " << kFixture;
    }
    std::ifstream in(kFixture);
    ASSERT_TRUE(in) << "missing " << kFixture;
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(picture.str(), expected.str());
}

}  // namespace
