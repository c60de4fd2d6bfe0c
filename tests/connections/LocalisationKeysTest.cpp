/*
 * Checks that every localisation key the code can ask for has a nonempty English text in the test
 * table. The keys are gathered in groups: the labels and help keys of each settings page, composed
 * from its profile; the words the value lists request, caught by a recording lookup; the window's
 * messages, buttons and localised connection names; the localised first-run defaults; and two
 * fixed lists. Each group must be nonempty, and each key is looked up and compared with its text.
 * A second test pins how help keys are composed from a prefix and a row word for chosen pages,
 * editors and rows.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "connections/cjab/CjabApp.h"
#include "connections/core/ConnectRequests.h"
#include "connections/core/ConnectionTable.h"
#include "connections/core/LightValueLists.h"
#include "connections/page/ConnectionPageLogic.h"
#include "connections/page/PageProfile.h"
#include "connections/sfb/SfbService.h"
#include "connections/window/ConnectionsWindowLogic.h"
#include "core/FirstRunDefaults.h"
#include "core/Localizer.h"
#include "core/SettingsProblemAlerts.h"
#include "services/keyring/SecretStoreChoice.h"

namespace {

using Keys = std::set<std::string, std::less<>>;

// Only the title and text not marked fixed are collected as keys.
void add(Keys& keys, const HelpKeys& help) {
    if (!help.fixedTitle) keys.insert(help.title);
    if (!help.fixedText) keys.insert(help.text);
}

// The labels and help lines of every settings page, composed as the pages compose them.
Keys pageKeys() {
    Keys keys;
    for (const ConnectionInfo& info : kConnections) {
        const PageProfile& profile = pageProfile(info.id);
        add(keys, IdentifyHelpKeys(profile));
        // A page without a status table has no rows: its row and editor help is taken with row -1,
        // and it includes the custom colour editor but not Enabled.
        if (!profile.hasStatusTable()) {
            add(keys, RowHelpKeys(profile, -1));
            for (PageEditor e :
                 {PageEditor::Light, PageEditor::Flash, PageEditor::Brightness, PageEditor::Ringtone,
                  PageEditor::Volume, PageEditor::Ringmode, PageEditor::CustomColour})
                add(keys, EditorHelpKeys(profile, e, -1));
            continue;
        }
        // A table page gives, for each row, its label key, its row help and the help of seven
        // editors, Enabled included.
        for (int row = 0; row < static_cast<int>(profile.rowCount); ++row) {
            keys.insert(profile.rowLabelKey(row));
            add(keys, RowHelpKeys(profile, row));
            for (PageEditor e :
                 {PageEditor::Enabled, PageEditor::Light, PageEditor::Flash, PageEditor::Brightness,
                  PageEditor::Ringtone, PageEditor::Volume, PageEditor::Ringmode})
                add(keys, EditorHelpKeys(profile, e, row));
        }
    }
    return keys;
}

// The words the value lists offer, caught as the lists ask for them.
Keys valueListKeys() {
    Keys keys;
    // The lookup records each key it is asked for and returns the key itself, so the lists build
    // as usual while all their words are caught.
    const LightValueLists lists(
        [&keys](std::string_view key) {
            keys.emplace(key);
            return std::string(key);
        },
        true);
    (void)lists.deviceFunctionLightValues();
    (void)lists.deviceFunctionLight1Values();
    (void)lists.deviceFunctionFlashValues();
    (void)lists.deviceFunctionBrightnessValues();
    (void)lists.deviceFunctionRingToneValues();
    (void)lists.deviceFunctionMiniRingToneValues();
    (void)lists.deviceFunctionWirelessRingToneValues();
    (void)lists.deviceFunctionVolumeValues();
    (void)lists.deviceFunctionRingModeValues();
    (void)lists.deviceFunctionEnabledValues();
    return keys;
}

Keys windowKeys() {
    Keys keys;
    // The window's message keys, its four button keys and the validation key of the requests.
    for (std::string_view k : ConnectionsWindowLogic::messageKeys()) keys.emplace(k);
    const auto& b = ConnectionsWindowLogic::kButtonKeys;
    for (std::string_view k : {b.connect, b.cancel, b.reset, b.ok}) keys.emplace(k);
    keys.emplace(ConnectRequests::kValidationKey);
    for (const ConnectionInfo& info : kConnections)
        if (info.displayNameLocalised) keys.emplace(info.displayName);
    return keys;
}

Keys firstRunKeys() {
    Keys keys;
    // Only defaults marked localised are looked up; the others are plain values.
    for (const FirstRunDefault& d : firstRunDefaults())
        if (d.localised) keys.emplace(d.text);
    return keys;
}

// The alerts about where settings and sign-in values are kept.
const Keys kAlertKeys = {
    std::string(SettingsProblemAlerts::kMovedAsideKey),
    std::string(SettingsProblemAlerts::kNotReadKey),
    std::string(SettingsProblemAlerts::kNotWrittenKey),
    std::string(kNoKeyringAlertKey),
    std::string(kNotStoredAlertKey),
    std::string(CjabApp::kHttpsRequiredKey),
    std::string(SfbService::kConfirmPasswordHostKey),
    std::string(SfbService::kPasswordHostDeclinedKey),
    std::string(SfbService::kPasswordHostUnconfirmedKey),
};

// Keys the code names one at a time: the menu and alert texts, the page labels, the diagnostics
// steps, and the vocabulary the lights compare their settings with.
const Keys kNamedKeys = {
    "mainUI-tesarroAppTitle",
    "mainUI-nodevicesTessaro",
    "active",
    "manualApp-rgb-error",
    "manageDevices-green",
    "manageDevices-yellow",
    "manageDevices-red",
    "manageDevices-purple",
    "manageDevices-orange",
    "manageDevices-dim-orange",
    "manageDevices-standardtone-100-volume",
    "manageDevices-standardtone-25-volume",
    "manageDevices-exit-diagnostics",
    "color-cyan",
    "color-white",
    "color-customColor",
    "ringtone-tone",
};

TEST(LocalisationKeys, EveryKeyTheCodeCanLookUpHasAnEnglishText) {
    // SIGNALCAST_TEST_TABLE is the path of the table under test. The size check stops the test
    // once if the table did not load, instead of failing every key.
    const Localizer english{std::filesystem::path(SIGNALCAST_TEST_TABLE)};
    ASSERT_GT(english.size(), 0u) << "the table must load";

    // The group name goes into each failure message, so a missing key shows where it came from.
    const std::pair<const char*, Keys> groups[] = {
        {"settings pages", pageKeys()},
        {"value lists", valueListKeys()},
        {"Connections window", windowKeys()},
        {"first-run values", firstRunKeys()},
        {"alerts", kAlertKeys},
        {"named keys", kNamedKeys},
    };
    for (const auto& [group, keys] : groups) {
        // An empty group would pass without checking anything, so each must have at least one key.
        ASSERT_FALSE(keys.empty()) << group;
        for (const std::string& key : keys) {
            ASSERT_FALSE(key.empty()) << group;
            const std::string text = english.localizedString(key);
            // The test treats a text equal to its key as a key with no English entry.
            EXPECT_NE(text, key) << group << ": no English text for " << key;
            EXPECT_FALSE(text.empty()) << group << ": empty text for " << key;
            // The English texts use "color", so any text containing "colour" fails.
            EXPECT_EQ(text.find("colour"), std::string::npos) << key << ": the English texts spell \"color\"";
        }
    }
}

TEST(LocalisationKeys, PagesComposeTheirHelpKeysFromPrefixAndRowWord) {
    struct Case {
        ConnectionId id;
        PageEditor editor;
        int row;
        const char* title;
        const char* text;
    };
    // The same editor gives different texts on different rows, e.g. Dexa's Volume help is
    // "dexaApp-set-ringtone-headset-attached" on row 0 and "dexaApp-set-ringtone-volume-onCall" on
    // row 2.
    const Case cases[] = {
        {ConnectionId::Teams, PageEditor::Enabled, 4, "teams-title-enabled",
         "teams-enable-do-not-disturb-alerts"},
        {ConnectionId::Zoom, PageEditor::Light, 0, "light-value", "zoomApp-set-light-incoming-call"},
        {ConnectionId::Cjab, PageEditor::Volume, 3, "volume-value", "cjab-set-ringtone-volume-in-meeting"},
        {ConnectionId::Dexa, PageEditor::Volume, 0, "volume-value", "dexaApp-set-ringtone-headset-attached"},
        {ConnectionId::Dexa, PageEditor::Volume, 2, "volume-value", "dexaApp-set-ringtone-volume-onCall"},
        // The headset rows share one help text for flash, brightness and ringtone, but not for light.
        {ConnectionId::Dexa, PageEditor::Flash, 0, "flash-value", "dexaApp-set-headset-attached"},
        {ConnectionId::Dexa, PageEditor::Ringtone, 3, "ringtone-value", "dexaApp-set-headset-detached"},
        {ConnectionId::Dexa, PageEditor::Light, 0, "light-value", "dexaApp-set-light-headset-attached"},
        {ConnectionId::Dexa, PageEditor::Brightness, 1, "brightness-value",
         "dexaApp-set-brightness-incoming-call"},
        // Zoom's do-not-disturb row has its own ring mode help text.
        {ConnectionId::Zoom, PageEditor::Ringmode, 4, "ringmode-value", "zoomApp-set-do-not-disturb"},
        {ConnectionId::Zoom, PageEditor::Ringmode, 3, "ringmode-value", "zoomApp-set-ringmode-in-meeting"},
        {ConnectionId::Manual, PageEditor::Ringmode, -1, "ringmode-value", "manualApp-set-ringmode-value"},
        {ConnectionId::Manual, PageEditor::CustomColour, -1, "manualApp-light-rgb",
         "manualApp-enter-rgb-values"},
    };
    // The title is checked with the expected text in the message, because several cases share a
    // title such as "volume-value".
    for (const Case& c : cases) {
        const HelpKeys keys = EditorHelpKeys(pageProfile(c.id), c.editor, c.row);
        EXPECT_EQ(keys.title, c.title) << c.text;
        EXPECT_EQ(keys.text, c.text);
    }
    // Row help and identify help are checked once each, for a table page, the manual page (row -1)
    // and Sfb.
    EXPECT_EQ(RowHelpKeys(pageProfile(ConnectionId::IVES), 0).title, "ivesApp-incoming-call-alert");
    EXPECT_EQ(RowHelpKeys(pageProfile(ConnectionId::Manual), -1).text, "manualApp-configure-available-alert");
    EXPECT_EQ(IdentifyHelpKeys(pageProfile(ConnectionId::Sfb)).text, "sfb-flash-green");
}

}  // namespace
