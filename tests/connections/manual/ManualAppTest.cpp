/*
 * Checks that switching the manual connection on turns off the six other connections and records
 * which of them were enabled. Switching it off again enables just the recorded ones. The tests
 * press the manual connection's Active box handler and read the manager flags, each connection's
 * own flag, the pages' Active boxes and the saved settings. The last test checks the manual values
 * read from defaults and saved back.
 */
#include <gtest/gtest.h>

#include "connections/ConnectionsFixture.h"

namespace {

// These are all the connections besides MANUAL.
constexpr ConnectionId kOthers[] = {ConnectionId::Sfb,  ConnectionId::Teams, ConnectionId::Cjab,
                                    ConnectionId::IVES, ConnectionId::Dexa,  ConnectionId::Zoom};

class ManualExclusivity : public ConnectionsFixture {
protected:
    // This sets both the manager flag and the connection's own enable, so both of the tests'
    // checks see the connection as on.
    void enable(ConnectionId id) {
        manager->SetEnabled(id, true);
        set->connection(id).EnableApplicationConnection();
    }
    // What another connection's Active box does when switched on.
    void otherSwitchedOn(ConnectionId id) {
        // Manual is switched off first, and its recorded flags stay in place.
        if (manager->IsManualConnectionEnabled()) set->manual().SwitchOffForOtherConnection();
        enable(id);
    }
};

TEST_F(ManualExclusivity, SwitchingOnRecordsAndSwitchesOffTheOthersSwitchingOffGivesThemBack) {
    // TEAMS and ZOOM are on when manual goes on, so only they are recorded and only they come back
    // at switch-off. Over the two clicks the main window counts one restore and two connect-button
    // updates.
    enable(ConnectionId::Teams);
    enable(ConnectionId::Zoom);
    set->manual().buttonCheckBoxActiveManual_Clicked(true);

    EXPECT_TRUE(manager->IsManualConnectionEnabled());
    EXPECT_TRUE(set->manual().bAppConnectionEnabled());
    for (ConnectionId id : kOthers) {
        EXPECT_FALSE(manager->IsEnabled(id));
        EXPECT_FALSE(set->connection(id).bAppConnectionEnabled());
        EXPECT_FALSE(pages[id].active) << "every Active box goes off, enabled or not";
        EXPECT_EQ(set->manual().recordedEnabled(id), id == ConnectionId::Teams || id == ConnectionId::Zoom);
    }
    EXPECT_EQ(settings->ReadSettings_ManualEnabled(), "Yes") << "the switch is saved";
    EXPECT_EQ(settings->ReadSettings_TeamsEnabled(), "No");

    set->manual().buttonCheckBoxActiveManual_Clicked(false);
    EXPECT_FALSE(manager->IsManualConnectionEnabled());
    EXPECT_FALSE(set->manual().bAppConnectionEnabled());
    for (ConnectionId id : kOthers)
        EXPECT_EQ(manager->IsEnabled(id), id == ConnectionId::Teams || id == ConnectionId::Zoom);
    EXPECT_EQ(mainWindow.restores, 1);
    EXPECT_EQ(mainWindow.connectButtonUpdates, 2);
    EXPECT_EQ(settings->ReadSettings_TeamsEnabled(), "Yes");
}

TEST_F(ManualExclusivity, NothingEnabledRecordsSixOffFlags) {
    // With nothing enabled the record holds six off flags, so switching off enables nothing.
    set->manual().buttonCheckBoxActiveManual_Clicked(true);
    set->manual().buttonCheckBoxActiveManual_Clicked(false);
    for (ConnectionId id : kOthers) EXPECT_FALSE(manager->IsEnabled(id));
}

TEST_F(ManualExclusivity, TheFlagsOfTheLatestSwitchOnAreGivenBack) {
    // SFB is recorded at the first switch-on. CJAB turning on switches manual off but keeps that
    // record. The second switch-on records again, now with CJAB on and SFB off, and that is what
    // switch-off gives back.
    enable(ConnectionId::Sfb);
    set->manual().buttonCheckBoxActiveManual_Clicked(true);
    otherSwitchedOn(ConnectionId::Cjab);
    EXPECT_FALSE(manager->IsManualConnectionEnabled());
    EXPECT_FALSE(set->manual().bAppConnectionEnabled());
    EXPECT_FALSE(pages[ConnectionId::Manual].active);
    EXPECT_TRUE(set->manual().recordedEnabled(ConnectionId::Sfb))
        << "recorded flags stay until the next switch-on";

    set->manual().buttonCheckBoxActiveManual_Clicked(true);
    set->manual().buttonCheckBoxActiveManual_Clicked(false);
    EXPECT_FALSE(manager->IsSkypeForBusinessEnabled());
    EXPECT_TRUE(manager->IsCiscoJabberEnabled());
}

TEST_F(ManualExclusivity, SwitchingOffWithoutASwitchOnThisRunDisablesAllSix) {
    // Manual is enabled through the manager without a click this run, so there is no record and
    // switching off leaves all six disabled.
    for (ConnectionId id : kOthers) manager->SetEnabled(id, true);
    manager->EnableManual();
    set->manual().buttonCheckBoxActiveManual_Clicked(false);
    for (ConnectionId id : kOthers) EXPECT_FALSE(manager->IsEnabled(id));
}

TEST_F(ManualExclusivity, TheManualLookShowsOnItsLightsAndOthersAreDark) {
    // Light 0 carries MANUAL and light 1 TEAMS. Manual slot 0 uses the custom colour with RGB
    // 10,20,30, which reaches light 0 as red 10, green 20 and blue 30.
    plugLights({{4, "MANUAL"}, {4, "TEAMS"}});
    setLook(set->teams(), GridStatus::Busy, 1, "color-red");
    enable(ConnectionId::Teams);
    set->teams().SetUserStatus("Busy");
    set->teams().SetStatus();
    ASSERT_TRUE(show(1).on);
    set->manual().GetConfigurationSettings();
    ASSERT_TRUE(set->manual().SetValue(ManualAttribute::Light, 0, "color-customColor"));
    ASSERT_TRUE(set->manual().SetValue(ManualAttribute::LightRGB, 0, "10,20,30"));
    ASSERT_TRUE(set->manual().SetValue(ManualAttribute::Flash, 0, "flash-value-noFlash"));

    set->manual().buttonCheckBoxActiveManual_Clicked(true);
    EXPECT_TRUE(show(0).on);
    EXPECT_EQ(show(0).red, 10);
    EXPECT_EQ(show(0).green, 20);
    EXPECT_EQ(show(0).blue, 30);
    EXPECT_FALSE(show(1).on) << "Teams was switched off and its light reset";
}

class ManualValues : public ConnectionsFixture {};

TEST_F(ManualValues, ReadSaveAndTheAccessors) {
    // The accessors read empty until GetManualConfigurationSettings runs. After the defaults are
    // written and read, slots 0 to 4 share the same defaults and slot 7 reads empty. The reopened
    // file holds the changed ring mode on slot 3 beside the defaults, such as slot 4's RGB.
    EXPECT_EQ(set->manual().light(0), "") << "before the settings are read";
    settings->Settings_WriteDefaultValues(Localizer());
    set->manual().GetManualConfigurationSettings();
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(set->manual().lightRgb(slot), "0,150,0");
        EXPECT_EQ(set->manual().light(slot), "color-green");
        EXPECT_EQ(set->manual().flashSpeed(slot), "flash-value-noFlash");
        EXPECT_EQ(set->manual().brightness(slot), "brightness-value-full");
        EXPECT_EQ(set->manual().ringtone(slot), "ringtone-noTone");
        EXPECT_EQ(set->manual().volume(slot), "0 %");
        EXPECT_EQ(set->manual().ringmode(slot), "ringmode-value-off");
        EXPECT_EQ(set->manual().tempFlashSpeedValue(slot), "flash-value-noFlash");
        EXPECT_EQ(set->manual().tempBrightnessLevel(slot), "brightness-value-full");
    }
    EXPECT_EQ(set->manual().light(7), "") << "a slot out of range reads empty";

    ASSERT_TRUE(set->manual().SetValue(ManualAttribute::Ringmode, 3, "ringmode-value-repeat"));
    ASSERT_TRUE(set->manual().SaveConfigSettingsManual());
    ASSERT_TRUE(settings->flush());
    ConfigurationSettings reopened(settings->file());
    EXPECT_EQ(reopened.read(Key::manualKey(ManualAttribute::Ringmode, 3)), "ringmode-value-repeat");
    EXPECT_EQ(reopened.read(Key::manualKey(ManualAttribute::Ringtone, 3)), "ringtone-noTone");
    EXPECT_EQ(reopened.read(Key::manualKey(ManualAttribute::LightRGB, 4)), "0,150,0");
}

}  // namespace
