/*
 * Drives real connections through ConnectionsFixture to check how a reported user word becomes a
 * connection status and how that status reaches the plugged lights. The fixture plugs lights with
 * code lists, sets a look per status and slot, and counts the reports each light receives. Each
 * test compares those counts, or the colour shown, before and after a call. Status changes go
 * through the status helper. Enabling, disabling, sleep, resume and plugging are then checked for
 * which status is kept and what the lights show.
 */
#include <gtest/gtest.h>

#include "connections/ConnectionsFixture.h"

namespace {

class ConnectionStatus : public ConnectionsFixture {
protected:
    // Records the word and then derives and applies the status from it, the two steps every change
    // here goes through.
    void status(TableConnection& c, const std::string& word) {
        c.SetUserStatus(word);
        c.SetStatus();
    }
};

TEST_F(ConnectionStatus, AChangeReachesOnlyTheLightsCarryingTheCodeAndAnUnchangedStatusSendsNothing) {
    // Lights 0 and 2 carry TEAMS and light 1 does not; slot 2 shows a light can carry several
    // codes.
    plugLights({{4, "TEAMS"}, {4, "SFB"}, {4, "ZOOM,TEAMS"}});
    for (int slot : {0, 2}) setLook(set->teams(), GridStatus::Busy, slot, "color-red");
    set->teams().EnableApplicationConnection();
    // Counts are taken after enabling, so only the status change is measured.
    const std::size_t before[] = {reportsTo(0), reportsTo(1), reportsTo(2)};

    status(set->teams(), "Busy");
    EXPECT_EQ(set->teams().teamsCurrentStatus(), "Busy");
    EXPECT_TRUE(set->teams().bTeamsStatusBusy());
    EXPECT_GT(show(0).red, 0);
    EXPECT_GT(show(2).red, 0);
    EXPECT_EQ(reportsTo(1), before[1]) << "a light without TEAMS was touched";

    const std::size_t after[] = {reportsTo(0), reportsTo(1), reportsTo(2)};
    // The same word again becomes the previous status as well, but sends no report to any light.
    status(set->teams(), "Busy");
    EXPECT_EQ(set->teams().teamsPreviousStatus(), "Busy");
    for (std::size_t slot = 0; slot < 3; ++slot) EXPECT_EQ(reportsTo(slot), after[slot]) << slot;
}

TEST_F(ConnectionStatus, DerivingTheStatus) {
    plugLights({{4, "TEAMS"}});
    set->teams().EnableApplicationConnection();
    // A word the connection does not report reads as offline; busy follows the busy statuses.
    const std::pair<const char*, std::pair<const char*, bool>> cases[] = {
        {"DoNotDisturb", {"DoNotDisturb", true}}, {"Away", {"Away", false}}, {"OnCall", {"OnCall", true}},
        {"InMeeting", {"Offline", false}},        {"", {"Offline", false}},  {"Online", {"Online", false}}};
    // For C::Teams, DoNotDisturb, Away, OnCall and Online are read as given. InMeeting and the
    // empty word read as Offline, and only DoNotDisturb and OnCall count as busy.
    for (const auto& [user, expected] : cases) {
        status(set->teams(), user);
        EXPECT_EQ(set->teams().currentStatus(), expected.first) << user;
        EXPECT_EQ(set->teams().bStatusBusy(), expected.second) << user;
    }

    // A service hook can translate a word. Here only Presenting is translated, to DoNotDisturb,
    // which then counts as busy.
    struct Mapping final : ConnectionServiceHooks {
        std::optional<std::string> mapUserStatus(std::string_view user) override {
            return user == "Presenting" ? std::optional<std::string>("DoNotDisturb") : std::nullopt;
        }
    };
    set->teams().setServiceHooks(std::make_shared<Mapping>());
    status(set->teams(), "Presenting");
    EXPECT_EQ(set->teams().currentStatus(), "DoNotDisturb");
    EXPECT_TRUE(set->teams().bStatusBusy());
}

// With only TEAMS on the light, an Offline status turns the light off instead of leaving the last
// colour.
TEST_F(ConnectionStatus, OfflineResetsALightCarryingOnlyTheCode) {
    plugLights({{4, "TEAMS"}});
    setLook(set->teams(), GridStatus::Busy, 0, "color-red");
    set->teams().EnableApplicationConnection();
    status(set->teams(), "Busy");
    ASSERT_TRUE(show(0).on);
    status(set->teams(), "Offline");
    EXPECT_FALSE(show(0).on);
}

// While disabled, a status change sends nothing and the page shows no controls. Enabling later
// applies the held status, and disabling darkens the light but keeps the status.
TEST_F(ConnectionStatus, ADisabledConnectionChangesNoLight) {
    plugLights({{4, "TEAMS"}});
    setLook(set->teams(), GridStatus::Busy, 0, "color-red");
    const std::size_t before = reportsTo(0);
    status(set->teams(), "Busy");
    EXPECT_EQ(reportsTo(0), before);
    EXPECT_FALSE(pages[ConnectionId::Teams].controls);

    set->teams().EnableApplicationConnection();
    EXPECT_TRUE(pages[ConnectionId::Teams].controls);
    EXPECT_GT(show(0).red, 0) << "switching on shows the current status";
    set->teams().DisableApplicationConnection();
    EXPECT_FALSE(show(0).on) << "switching off leaves its lights dark";
    EXPECT_EQ(set->teams().currentStatus(), "Busy") << "the status stays";
}

// Sleep drops each connection to Offline and darkens its lights but keeps the user word, so resume
// can derive the status again. The manual connection returns Online with its configured green.
TEST_F(ConnectionStatus, SleepResetsAndWakeShowsTheStatusOfTheKeptUserStatus) {
    plugLights({{4, "ZOOM"}, {4, "MANUAL"}});
    setLook(set->zoom(), GridStatus::InMeeting, 0, "color-purple");
    set->manual().GetConfigurationSettings();
    ASSERT_TRUE(set->manual().SetValue(ManualAttribute::Light, 1, "color-green"));
    ASSERT_TRUE(set->manual().SetValue(ManualAttribute::Flash, 1, "flash-value-noFlash"));
    set->zoom().EnableApplicationConnection();
    set->manual().EnableApplicationConnection();
    status(set->zoom(), "InMeeting");
    ASSERT_TRUE(show(0).on);
    ASSERT_TRUE(show(1).on);

    // Every connection gets the call, as the manager would on a system sleep.
    for (PresenceSource* c : set->all()) c->OnSystemSleep();
    EXPECT_FALSE(show(0).on);
    EXPECT_FALSE(show(1).on);
    EXPECT_EQ(set->zoom().ZoomCurrentStatus(), "Offline");
    EXPECT_FALSE(set->zoom().bZoomStatusBusy());
    EXPECT_EQ(set->manual().manualCurrentStatus(), "Offline");
    EXPECT_EQ(set->zoom().ZoomUserStatus(), "InMeeting");

    for (PresenceSource* c : set->all()) c->RestoreOnResume();
    EXPECT_EQ(set->zoom().ZoomCurrentStatus(), "InMeeting");
    EXPECT_TRUE(set->zoom().bZoomStatusBusy());
    EXPECT_EQ(set->manual().manualCurrentStatus(), "Online");
    EXPECT_TRUE(show(0).on);
    EXPECT_GT(show(0).blue, 0);
    EXPECT_TRUE(show(1).on);
    EXPECT_GT(show(1).green, 0);
}

TEST_F(ConnectionStatus, APlugResetsAndShowsTheStatusAgain) {
    plugLights({{4, "CJAB"}});
    setLook(set->cjab(), GridStatus::Away, 0, "color-yellow");
    set->cjab().EnableApplicationConnection();
    status(set->cjab(), "Away");
    const std::size_t before = reportsTo(0);
    // Plugging resends the current status; yellow has a green part, which is the channel this
    // check reads.
    set->cjab().OnDevicePlug();
    EXPECT_GT(reportsTo(0), before);
    EXPECT_TRUE(show(0).on);
    EXPECT_GT(show(0).green, 0);
}

// For C::IVES the status stays Offline until the manager reports the relay connected. Disabling
// then clears that flag and issues a disconnect.
TEST_F(ConnectionStatus, TheRelayShowsAStatusOnlyWhileConnected) {
    plugLights({{4, "IVES"}});
    setLook(set->ives(), GridStatus::Busy, 0, "color-red");
    set->ives().EnableApplicationConnection();
    status(set->ives(), "Busy");
    EXPECT_EQ(set->ives().ivesCurrentStatus(), "Offline");
    EXPECT_FALSE(show(0).on);

    manager->setBiVESConnectedNow(true);
    status(set->ives(), "Busy");
    EXPECT_EQ(set->ives().ivesCurrentStatus(), "Busy") << "a table without a page row is still shown";
    EXPECT_GT(show(0).red, 0);

    set->ives().DisableApplicationConnection();
    EXPECT_FALSE(manager->biVESConnectedNow());
    EXPECT_TRUE(manager->biVESDisconnectIssued());
}

TEST_F(ConnectionStatus, SingleLightUpdatesIgnoreSlotsBelowZero) {
    plugLights({{4, "SFB"}, {4, "SFB"}});
    setLook(set->sfb(), GridStatus::Away, 1, "color-yellow");
    set->sfb().EnableApplicationConnection();
    set->sfb().SetUserStatus("Away");
    set->sfb().SetCurrentStatus("Away");
    const std::size_t before[] = {reportsTo(0), reportsTo(1)};
    // Only slot 1 has a look. Negative slots, including the default -1, send nothing, and slot 1
    // reaches light 1 alone.
    set->sfb().UpdateKelsaForSfbStatusForSelectedDevice();  // nothing chosen: -1
    set->sfb().UpdateKelsaForSfbStatusForSelectedDevice(-3);
    EXPECT_EQ(reportsTo(0), before[0]);
    EXPECT_EQ(reportsTo(1), before[1]);
    set->sfb().UpdateKelsaForSfbStatusForSelectedDevice(1);
    EXPECT_EQ(reportsTo(0), before[0]);
    EXPECT_GT(reportsTo(1), before[1]);
}

}  // namespace
