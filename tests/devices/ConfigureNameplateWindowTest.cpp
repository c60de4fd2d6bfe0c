/*
 * Tests the nameplate window against simulated lights. A fixture builds the window over fake
 * window services, a settings file in a temporary folder and a recording log. Tests drive its
 * controls through setters, source clicks and OK, then check the stored keys and what each
 * simulated name display shows. Sends go through a background sender, so the helpers wait for it
 * before anything is checked. Expected screens come from drawing the same text directly with the
 * library's pixel-text call and comparing renders, so no pixels are written out by hand.
 */
#include <memory>
#include <optional>
#include <string>

#include "core/ConfigurationSettings.h"
#include "devices/ConfigureNameplateWindow.h"
#include "devices/DeviceWindowsFixture.h"
#include "devices/NameplateSender.h"
#include "devices/NameplateText.h"
#include "support/RecordingSystemLog.h"
#include "support/TempFolder.h"

namespace {

using Controls = ConfigureNameplateWindow::Controls;

// The window is given a callable that always yields "Grace Hopper"; source button 1 takes that
// text. Members are built in declaration order, so folder exists before settings opens its file
// inside it.
class NameplateWindow : public DevicesFixture {
protected:
    NameplateWindow()
        : settings(std::make_unique<ConfigurationSettings>(folder / "settings.json")),
          window(std::make_unique<ConfigureNameplateWindow>(
              services, *settings, systemLog, [] { return std::optional<std::string>("Grace Hopper"); })) {}
    // The window goes first, while the settings, services and log it was handed still exist and
    // before the base fixture clears the lights and the library.
    ~NameplateWindow() override { window.reset(); }

    // What a name display shows after drawing this text in this font on its own.
    hid::sim::NameDisplayFramebuffer expected(const std::string& text, int font, std::size_t slot = 0) {
        sim->clearReports();
        EXPECT_EQ(
            DisplayTextOnNameDisplayUsingPixelControlNameAdjust(static_cast<std::uint8_t>(slot), text, font),
            kLightSuccess);
        return show(slot).framebuffer;
    }
    // Waiting for the sender makes the OK's send complete before the test looks at the displays.
    void ok() {
        window->buttonOk_Clicked();
        window->WaitForNameplateSender();
    }
    // Sends the current controls again without OK, so this is the path that skips repeats.
    void refresh() {
        window->UpdateNameplateTextInThread();
        window->WaitForNameplateSender();
    }
    // Counts reports to the slot since the last clearReports, which shows whether a send went out.
    std::size_t nameDisplayReports(std::size_t slot = 0) const { return outputs(slot).size(); }

    TempFolder folder;
    FakeWindowServices services{mainUi, lights};
    RecordingSystemLog systemLog;
    std::unique_ptr<ConfigurationSettings> settings;
    std::unique_ptr<ConfigureNameplateWindow> window;
};

// With a comma, the part after the first comma comes first and any third part is dropped, e.g.
// "Lovelace, Ada, PhD" gives "Ada Lovelace". Without one, the text is split at a blank instead. A
// single word, empty text or absent text comes back unchanged.
TEST(NameplateText, FlipTurnsLastNameFirstAround) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"Lovelace, Ada", "Ada Lovelace"},
        {"Lovelace,Ada", "Ada Lovelace"},
        {"Ada Lovelace", "Lovelace Ada"},
        {"Lovelace, Ada, PhD", "Ada Lovelace"},
        {"Lovelace,ada@example.org", "ada Lovelace"},
        {"Lovelace ,Ada", "Ada Lovelace "},  // blanks are not trimmed
        {"Ada", "Ada"},
        {"", ""},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(FlipNameplateName(in), out) << in.value_or("(none)");
}

// True for "yes" in any case, "true", or a number text that is not zero (leading blanks and a sign
// allowed, " +007" and "-1"). Zero, empty, absent or non-numeric text such as "x1" reads false.
TEST(NameplateText, StoredFlagReadsLikeABooleanText) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"Yes", true}, {"yes", true},  {"true", true}, {" +007", true}, {"-1", true},          {"No", false},
        {"0", false},  {"000", false}, {"", false},    {"x1", false},   {std::nullopt, false},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NameplateFlagReadsAsTrue(in), out) << in.value_or("(none)");
}

// Each case writes all six keys, then builds a fresh window so that Initialize reads them back.
// The mode text picks the radio button: "" reads as 0, " 1" as 1, and "5" or absent as none. The
// typed field is filled only when the mode is 2. Flip follows the flag rule above, so "7" is on
// and "x" is off.
TEST_F(NameplateWindow, InitializeLoadsTheSixKeys) {
    struct Case {
        std::optional<std::string> enabled, text, mode, flip, font, size;
        bool wantEnabled;
        std::optional<int> wantRadio;
        bool wantFlip;
        std::string wantTyped;
    };
    const Case cases[] = {
        // First-run values: no mode, no flip.
        {"No", "", std::nullopt, std::nullopt, "Calibri", "18Pt", false, std::nullopt, false, ""},
        {"Yes", "Ada", "2", "1", "Century Gothic", "20Pt", true, 2, true, "Ada"},
        {"Yes", "Ada", "", "0", "Calibri", "20Pt", true, 0, false, ""},  // empty mode reads as source 0
        {"No", "Ada", " 1", "7", "Calibri", "18Pt", false, 1, true, ""},
        {"No", std::nullopt, "5", "x", "Calibri", "18Pt", false, std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        settings->StoreSettings_NameplateDisplayTextEnabled(c.enabled);
        settings->StoreSettings_NameplateText(c.text);
        settings->StoreSettings_NameplateMode(c.mode);
        settings->StoreSettings_NameplateFlipMode(c.flip);
        settings->StoreSettings_NameplateTextFontType(c.font);
        settings->StoreSettings_NameplateTextFontSize(c.size);
        ConfigureNameplateWindow fresh(services, *settings, systemLog);
        fresh.Initialize();
        const Controls got = fresh.controls();
        SCOPED_TRACE(c.mode.value_or("(none)"));
        EXPECT_EQ(got.buttonCheckBoxNameplateDisplayTextEnabled, c.wantEnabled);
        EXPECT_EQ(got.radioButtonOn, c.wantRadio);
        EXPECT_EQ(got.checkboxFlipName, c.wantFlip);
        EXPECT_EQ(got.textFieldNameplateDisplayText, c.wantTyped);
        EXPECT_EQ(got.comboboxNameplateTextFontType, *c.font);
        EXPECT_EQ(got.comboboxNameplateTextFontSize, *c.size);
        EXPECT_EQ(got.comboboxNameplateTextFontTypeItems, ConfigureNameplateWindow::fontTypeList());
        EXPECT_EQ(got.comboboxNameplateTextFontSizeItems, (std::vector<std::string>{"18Pt", "20Pt"}));
        // The stored text comes back as is, whatever source the mode names.
        EXPECT_EQ(fresh.nameplateText(), c.text);
    }
}

// No source button is clicked, so OK stores the mode as an empty text. The flipped Skype for
// Business name is saved as the text.
TEST_F(NameplateWindow, OkSavesTheSixKeysAndAnUnchosenSourceReadsBackAsSource0) {
    window->Initialize();
    services.sfbName = "Lovelace, Ada";
    window->setShowTextEnabled(true);
    window->setFlipName(true);
    window->setFontTypeText("Times New Roman");
    window->setFontSizeText("20Pt");
    ok();
    EXPECT_EQ(services.nameplateWindowClosed, 1);
    EXPECT_EQ(settings->ReadSettings_NameplateDisplayTextEnabled(), "Yes");
    EXPECT_EQ(settings->ReadSettings_NameplateText(), "Ada Lovelace");
    EXPECT_EQ(settings->ReadSettings_NameplateMode(), "");
    EXPECT_EQ(settings->ReadSettings_NameplateFlipMode(), "1");
    EXPECT_EQ(settings->ReadSettings_NameplateTextFontType(), "Times New Roman");
    EXPECT_EQ(settings->ReadSettings_NameplateTextFontSize(), "20Pt");

    // No Skype for Business name yet: the text key is removed.
    services.sfbName.reset();
    // Turning both boxes off stores "No" and "0" rather than removing those keys.
    window->setShowTextEnabled(false);
    window->setFlipName(false);
    ok();
    EXPECT_EQ(settings->ReadSettings_NameplateDisplayTextEnabled(), "No");
    EXPECT_EQ(settings->ReadSettings_NameplateText(), std::nullopt);
    EXPECT_EQ(settings->ReadSettings_NameplateFlipMode(), "0");

    // A fresh window reads the empty mode text saved above as source 0.
    ConfigureNameplateWindow reloaded(services, *settings, systemLog);
    reloaded.Initialize();
    EXPECT_EQ(reloaded.controls().radioButtonOn, 0);
}

// Clicking a source sets the text at once: 2 takes the typed field and keeps it, 1 takes the
// callable's name, 0 takes the Skype for Business name. Sources 1 and 0 empty the typed field.
// Each click logs its number, and nothing reaches the settings without OK.
TEST_F(NameplateWindow, SourceButtonsTakeTheirTextAtOnce) {
    window->Initialize();
    services.sfbName = "Ada Lovelace";
    window->setTypedText("Typed");
    window->nameplateOption_Clicked(2);
    EXPECT_EQ(window->nameplateText(), "Typed");
    EXPECT_EQ(window->controls().textFieldNameplateDisplayText, "Typed");
    window->nameplateOption_Clicked(1);
    EXPECT_EQ(window->nameplateText(), "Grace Hopper");
    EXPECT_EQ(window->controls().textFieldNameplateDisplayText, "");
    window->setTypedText("Typed");
    window->nameplateOption_Clicked(0);
    EXPECT_EQ(window->nameplateText(), "Ada Lovelace");
    EXPECT_EQ(window->controls().textFieldNameplateDisplayText, "");
    EXPECT_EQ(systemLog.lines(), (std::vector<std::string>{"LOG - 2", "LOG - 1", "LOG - 0"}));
    EXPECT_EQ(settings->ReadSettings_NameplateMode(), std::nullopt);  // nothing saved
}

// Types 17 are name displays and type 4 is not, so the send skips slot 1.
TEST_F(NameplateWindow, OkShowsTheChosenTextOnEveryNameDisplay) {
    plugLights({17, 4, 17});
    window->Initialize();
    window->setShowTextEnabled(true);
    window->nameplateOption_Clicked(2);
    window->setTypedText("Lovelace, Ada");
    window->setFlipName(true);
    window->setFontTypeText("Century Gothic");
    window->setFontSizeText("20Pt");
    ok();
    // Both renders are taken before expected(), which redraws slot 0.
    const auto first = show(0).framebuffer;
    const auto third = show(2).framebuffer;
    EXPECT_TRUE(outputs(1).empty());  // not a name display
    const int font = GetFontTypeFromFontDetails("Century Gothic", "20Pt");
    const auto want = expected("Ada Lovelace", font);
    // This keeps two blank screens from passing as equal.
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(first.render(), want.render());
    EXPECT_EQ(third.render(), want.render());
}

// The sender remembers what it last sent, so repeats are measured by whether the report count
// grows.
TEST_F(NameplateWindow, RepeatsAreSkippedAndBlankDisplaysGetTheTextAgain) {
    plugLights({17});
    window->Initialize();
    window->setShowTextEnabled(true);
    window->nameplateOption_Clicked(2);
    window->setTypedText("Ada");
    window->setFontTypeText("Calibri");
    window->setFontSizeText("18Pt");
    ok();
    const std::size_t afterFirst = nameDisplayReports();
    ASSERT_GT(afterFirst, 0u);

    refresh();  // same text, same font
    EXPECT_EQ(nameDisplayReports(), afterFirst);

    // The font number comes from both name and size, so a new size makes a different request.
    window->setFontSizeText("20Pt");  // another font type (Calibri 18 and 20 differ)
    refresh();
    EXPECT_GT(nameDisplayReports(), afterFirst);

    // Off clears; on again with the same text shows it again.
    window->setShowTextEnabled(false);
    refresh();
    EXPECT_TRUE(show().framebuffer.empty());
    window->setShowTextEnabled(true);
    refresh();
    EXPECT_FALSE(show().framebuffer.empty());

    // An empty text clears; an absent text sends nothing and the display keeps what it shows.
    window->setTypedText("");
    ok();
    EXPECT_TRUE(show().framebuffer.empty());
    window->setTypedText("Ada");
    ok();
    EXPECT_FALSE(show().framebuffer.empty());
    // With source 0 and no Skype for Business name, the text is absent.
    services.sfbName.reset();
    window->nameplateOption_Clicked(0);
    const std::size_t beforeAbsent = nameDisplayReports();
    refresh();
    EXPECT_EQ(nameDisplayReports(), beforeAbsent);
    EXPECT_FALSE(show().framebuffer.empty());
}

// A second display is plugged after the first send; the count from a new discovery is given to
// mainUi so the window sees two lights.
TEST_F(NameplateWindow, ANewlyPluggedNameDisplayGetsTheText) {
    plugLights({17});
    window->Initialize();
    window->setShowTextEnabled(true);
    window->nameplateOption_Clicked(2);
    window->setTypedText("Ada");
    ok();

    // Pushing the identity lets the slot-1 helpers reach the new display; runPending lets the
    // discovery finish as in plugLights.
    identities.push_back(sim->plugType(17));
    std::int32_t count = 0;
    ASSERT_TRUE(FindDevices(&count));
    loop->runPending();
    mainUi.count = count;
    refresh();
    EXPECT_FALSE(sim->show(identities.back()).framebuffer.empty());

    // A discovery leaves the displays that show the text alone...
    sim->clearReports();
    window->UpdateNameplateTextAfterDiscovery();
    window->WaitForNameplateSender();
    EXPECT_EQ(nameDisplayReports(0), 0u);
    EXPECT_EQ(nameDisplayReports(1), 0u);

    // ...and sends it to a display plugged in again in the same slot, which starts blank.
    sim->unplug(identities[0]);
    identities[0] = sim->plugType(17);
    // The replugged light is kept first in the enumeration order, so identities[0] still matches
    // slot 0.
    sim->setEnumerationOrder({identities[0], identities[1]});
    ASSERT_TRUE(FindDevices(&count));
    loop->runPending();
    window->UpdateNameplateTextAfterDiscovery();
    window->WaitForNameplateSender();
    EXPECT_FALSE(sim->show(identities[0]).framebuffer.empty());
    EXPECT_EQ(show(1).clears, 0) << "the other display keeps its text";
    EXPECT_TRUE(show(1).framebuffer.empty()) << "and is not drawn again";
}

// Initialize is never called, so the controls hold no values and the update must not even clear
// the display.
TEST_F(NameplateWindow, ADiscoveryBeforeTheSettingsWereReadSendsNothing) {
    plugLights({17});
    sim->clearReports();
    window->UpdateNameplateTextAfterDiscovery();
    window->WaitForNameplateSender();
    EXPECT_EQ(nameDisplayReports(), 0u) << "the controls say nothing yet: no clear may go out";
}

// While the display's lock is held, three requests queue behind the first. Only the latest waiting
// one is kept, so at most "First" and "Third" clear the screen.
TEST_F(NameplateWindow, TheLatestOfWaitingRequestsWins) {
    plugLights({17});
    window->Initialize();
    window->setShowTextEnabled(true);
    window->nameplateOption_Clicked(2);
    {
        // Hold the display's operation lock so the requests pile up behind the first.
        NameDisplayOperationLock hold;
        ASSERT_TRUE(hold.acquired());
        for (const char* text : {"First", "Second", "Third"}) {
            window->setTypedText(text);
            window->nameplateOption_Clicked(2);
            window->UpdateNameplateTextInThread();
        }
    }
    window->WaitForNameplateSender();
    EXPECT_LE(show().clears, 2);  // "Second" never went out
    // The font boxes are never set, so the font number comes from empty details.
    const int font = GetFontTypeFromFontDetails("", "");
    const auto shown = show().framebuffer.render();
    EXPECT_EQ(shown, expected("Third", font).render());
}

// Every report fails during the OK, retries included. Failing again is then switched off, and the
// sender must not count the failed send as sent.
TEST_F(NameplateWindow, AFailedSendIsNotTakenForSentSoTheSameTextGoesOutAgain) {
    plugLights({17});
    window->Initialize();
    window->setShowTextEnabled(true);
    window->nameplateOption_Clicked(2);
    window->setTypedText("Ada");
    sim->failSetReport(identities[0], 1000000);  // every report of the send, retries included
    ok();
    sim->failSetReport(identities[0], 0);
    ASSERT_TRUE(show().framebuffer.empty());

    refresh();  // the same text, font and displays
    EXPECT_FALSE(show().framebuffer.empty());
}

// The sender is built directly with a light-count callable. Its first call spins until destruction
// begins, holding the first send at its start.
TEST_F(NameplateWindow, DestroyingTheSenderDropsAWaitingRequestAndEndsTheSendBeforeTheNextDisplay) {
    plugLights({17, 17});
    // The light count is asked at the start of a send: the first send is held there.
    std::atomic<int> asked{0};
    std::atomic<bool> destroying{false};
    auto sender = std::make_unique<NameplateSender>([&] {
        if (asked++ == 0) {
            while (!destroying) std::this_thread::yield();
        }
        return mainUi.count.load();
    });
    sender->request({"Yes", "First", "", ""});
    // "Second" is requested only once the first send is running, so it waits rather than replacing
    // "First".
    ASSERT_TRUE(eventually([&] { return asked > 0; }));
    sender->request({"Yes", "Second", "", ""});
    // destroying is set before the reset so the held count call returns. The first send then draws
    // slot 0 and ends before slot 1, and "Second" is dropped.
    spawn([&] {
        destroying = true;
        sender.reset();
    }).join();

    EXPECT_TRUE(show(1).framebuffer.empty());
    const int font = GetFontTypeFromFontDetails("", "");
    const auto shown = show(0).framebuffer.render();
    EXPECT_EQ(shown, expected("First", font).render());
}

}  // namespace
