/*
 * Checks how one light shared by several connections picks whose status it shows. A table of cases
 * calls SharedLightArbitration directly, then a fixture puts the SFB and TEAMS connections on one
 * simulated light and reads back its colour. Each ArbitrationParty is built in order as a code and
 * then four flags, which the cases use as enabled, busy, marked and offline. The light string
 * lists the codes it carries, separated by commas.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "connections/ConnectionsFixture.h"
#include "connections/core/SharedLightArbitration.h"

namespace {

using P = ArbitrationParty;

// One row gives the light's code list, the party whose update asks, the other parties in the order
// they are consulted, and the code whose look should show, or nullopt when the light is left
// alone.
struct Case {
    const char* name;
    std::string light;
    P self;
    std::vector<P> others;
    std::optional<std::string> shows;
};

// The rows pin down this order of rules. A disabled self, an empty list or a light without self's
// code gives nothing. A light carrying only self shows self, even offline. On a shared light a
// busy self wins, then the first enabled busy other that the light carries, then a marked party,
// then self. An offline self shows anything only when it is marked. For example, on SFB,TEAMS,ZOOM
// an unmarked TEAMS with SFB marked and ZOOM busy gives ZOOM.
TEST(SharedLightArbitration, DecidesWhoseStatusALightShows) {
    const Case cases[] = {
        {"own light shows even offline under another's mark",
         "TEAMS",
         {"TEAMS", true, false, false, true},
         {{"SFB", true, false, true, false}},
         "TEAMS"},
        {"disabled self leaves its own light alone",
         "TEAMS",
         {"TEAMS", false, false, false, false},
         {},
         std::nullopt},
        {"light without the code is left alone", "SFB", {"TEAMS", true, true, true, false}, {}, std::nullopt},
        {"empty list carries nothing", "", {"TEAMS", true, false, true, false}, {}, std::nullopt},
        {"busy self shows itself",
         "SFB,TEAMS",
         {"TEAMS", true, true, false, false},
         {{"SFB", true, false, true, false}},
         "TEAMS"},
        {"marked self finds the other busy",
         "SFB,TEAMS",
         {"SFB", true, false, true, false},
         {{"TEAMS", true, true, false, false}},
         "TEAMS"},
        {"unmarked self defers to the marked other",
         "SFB,TEAMS",
         {"TEAMS", true, false, false, false},
         {{"SFB", true, false, true, false}},
         "SFB"},
        {"marked self shows itself when nobody is busy",
         "SFB,TEAMS",
         {"SFB", true, false, true, false},
         {{"TEAMS", true, false, false, false}},
         "SFB"},
        {"unmarked offline self leaves a shared light alone",
         "SFB,TEAMS",
         {"TEAMS", true, false, false, true},
         {{"SFB", true, true, true, false}},
         std::nullopt},
        {"marked offline self still shows a busy other",
         "SFB,TEAMS",
         {"SFB", true, false, true, true},
         {{"TEAMS", true, true, false, false}},
         "TEAMS"},
        {"a busy other that is disabled does not count",
         "SFB,TEAMS",
         {"SFB", true, false, true, false},
         {{"TEAMS", false, true, false, false}},
         "SFB"},
        {"a busy connection not on the light does not count",
         "SFB,TEAMS",
         {"SFB", true, false, true, false},
         {{"ZOOM", true, true, false, false}},
         "SFB"},
        {"the first busy other in order wins",
         "SFB,TEAMS,ZOOM",
         {"CJAB", true, false, false, false},
         {{"SFB", true, false, false, false},
          {"TEAMS", true, true, false, false},
          {"ZOOM", true, true, false, false}},
         std::nullopt},
        {"the first busy other in order wins on a light carrying self",
         "CJAB,TEAMS,ZOOM",
         {"CJAB", true, false, false, false},
         {{"TEAMS", true, true, false, false}, {"ZOOM", true, true, false, false}},
         "TEAMS"},
        {"busy beats the mark",
         "SFB,TEAMS,ZOOM",
         {"TEAMS", true, false, false, false},
         {{"SFB", true, false, true, false}, {"ZOOM", true, true, false, false}},
         "ZOOM"},
        {"nobody busy or marked: self",
         "SFB,TEAMS",
         {"TEAMS", true, false, false, false},
         {{"SFB", true, false, false, false}},
         "TEAMS"},
    };
    for (const Case& c : cases) {
        const auto shown = SharedLightArbitration(c.light, c.self, c.others);
        // The result is rebuilt as an optional std::string so it compares with the expected value;
        // the row name labels any failure.
        EXPECT_EQ(shown ? std::optional<std::string>(std::string(*shown)) : std::nullopt, c.shows) << c.name;
    }
}

// The same rules through the connections and a simulated light: each connection's update asks the
// others for their flags and shows the winner's look.
class SharedLight : public ConnectionsFixture {
protected:
    // One light carries SFB and TEAMS. On slot 0, busy TEAMS looks red and available SFB green,
    // and both connections are enabled before a test sets any status.
    void SetUp() override {
        plugLights({{4, "SFB,TEAMS"}});
        setLook(set->teams(), GridStatus::Busy, 0, "color-red");
        setLook(set->sfb(), GridStatus::Available, 0, "color-green");
        set->sfb().EnableApplicationConnection();
        set->teams().EnableApplicationConnection();
    }
    // Sets the user status, then runs the connection's update, which arbitrates and writes the
    // winner's look to the light.
    void status(TableConnection& c, const std::string& word) {
        c.SetUserStatus(word);
        c.SetStatus();
    }
    // These check for pure red or pure green on light 0; a mixed colour such as yellow passes
    // neither.
    bool showsRed() const { return show(0).red > 0 && show(0).green == 0; }
    bool showsGreen() const { return show(0).green > 0 && show(0).red == 0; }
};

TEST_F(SharedLight, EachUpdateShowsTheBusyConnection) {
    // SFB holds the mark, so while nobody is busy its own green shows; TEAMS turning busy then
    // overrides the mark.
    set->sfb().SetbIsHighPriority(true);
    status(set->sfb(), "Online");
    EXPECT_TRUE(showsGreen());
    status(set->teams(), "Busy");
    EXPECT_TRUE(showsRed());
    // Skype for Business' own update finds Teams busy and shows Teams' look too.
    set->sfb().UpdateKelsaForSfbStatusForAllDevicesConfigured();
    EXPECT_TRUE(showsRed());
}

TEST_F(SharedLight, WithoutBusyTheMarkedConnectionIsShown) {
    // The mark decides only while nobody is busy: TEAMS' update first shows marked SFB's green,
    // then moving the mark makes TEAMS show its own yellow.
    set->sfb().SetbIsHighPriority(true);
    status(set->sfb(), "Online");
    setLook(set->teams(), GridStatus::Away, 0, "color-yellow");
    status(set->teams(), "Away");
    EXPECT_TRUE(showsGreen()) << "Teams' update shows the marked Skype for Business status";
    set->sfb().SetbIsHighPriority(false);
    set->teams().SetbIsHighPriority(true);
    set->teams().UpdateKelsaForTeamsStatusForAllDevicesConfigured();
    EXPECT_FALSE(showsGreen());
    EXPECT_GT(show(0).red, 0);  // yellow
}

TEST_F(SharedLight, TheManualConnectionIsNeverConsulted) {
    // Light 0 carries TEAMS and MANUAL. The manual connection takes no part in the arbitration, so
    // whichever of the two updates last sets the colour.
    mainWindow.slots[0]->SetConnectedApplication("TEAMS,MANUAL");
    set->manual().GetConfigurationSettings();
    ASSERT_TRUE(set->manual().SetValue(ManualAttribute::Light, 0, "color-blue"));
    ASSERT_TRUE(set->manual().SetValue(ManualAttribute::Flash, 0, "flash-value-noFlash"));
    set->manual().EnableApplicationConnection();
    EXPECT_GT(show(0).blue, 0);
    status(set->teams(), "Busy");
    EXPECT_TRUE(showsRed()) << "Teams ignores the manual connection; the last update wins";
    set->manual().UpdateKelsaForManualStatusForAllDevicesConfigured();
    EXPECT_GT(show(0).blue, 0);
    EXPECT_EQ(show(0).red, 0);
}

}  // namespace
