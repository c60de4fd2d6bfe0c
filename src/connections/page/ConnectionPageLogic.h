#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "connections/core/ConnectionPage.h"
#include "connections/page/PageProfile.h"
#include "core/Clock.h"
#include "core/SettingsKey.h"
#include "devices/LightVocabulary.h"
#include "lightcontrol/DeviceTypeCode.h"

class Alerts;
class ConnectionDirectory;
class ConnectionHost;
class MainLoop;
class ManageConnections;
class ManualConnection;
class OrventDevices;
class PresenceSource;
class TableConnection;

// The localisation keys of a help line: its title and its text. A page may show a title or text as
// written, in every language, instead of looking it up.
struct HelpKeys {
    std::string title;
    std::string text;
    bool fixedTitle = false;
    bool fixedText = false;
};

// The editors of a settings page. Enabled exists on the table pages, CustomColour on the manual page.
enum class PageEditor : std::size_t {
    Enabled,
    Light,
    Flash,
    Brightness,
    Ringtone,
    Volume,
    Ringmode,
    CustomColour
};
inline constexpr std::size_t kPageEditorCount = 8;

// What one editor shows: its list, the text it shows (which need not be in the list), and whether
// its label and value boxes are shown and it takes input.
struct PageEditorState {
    std::vector<std::string> items;
    std::string text;
    bool visible = false;
    bool enabled = false;
};

struct PageRowState {
    std::string label;
    std::string icon;
};

// Everything a settings page widget shows; the widget draws it and reports the user's choices.
struct PageState {
    bool active = false;
    // The light list and the Identify and Connect buttons; the connection's switch sets them, and the
    // end of an Identify run gives the list and the Identify button back whatever the switch.
    bool lightListEnabled = false;
    bool identifyEnabled = false;
    bool connectEnabled = false;
    bool identifying = false;         // Identify runs: its button and the light list wait
    std::vector<std::string> lights;  // entry n is light slot n
    int selectedLight = -1;
    std::string connectTitle = "Connect";
    std::string helpTitle;
    std::string helpText;
    std::vector<PageRowState> rows;  // empty on the manual page
    int selectedRow = -1;
    std::array<PageEditorState, kPageEditorCount> editors;

    PageEditorState& editor(PageEditor e) { return editors[static_cast<std::size_t>(e)]; }
    const PageEditorState& editor(PageEditor e) const { return editors[static_cast<std::size_t>(e)]; }
};

// The settings page of one connection without its widgets: what each choice stores, derives,
// previews on the page's light and saves, and the page actions Connect / Disconnect, Identify and
// Active. One class serves all seven connections; the connection's PageProfile says what differs.
//
// Threads: every operation belongs to the main thread. Identify hands its phases to the light's
// worker; a thread of its own waits for them and hands the page back to the main thread through
// the MainLoop.
class ConnectionPageLogic final : public ConnectionPage {
public:
    struct Services {
        ConnectionDirectory& connections;
        ManageConnections& manager;
        ConnectionHost& host;
        Clock& clock;
        MainLoop& loop;
        Alerts& alerts;
        Localize localize = KeyAsText;
    };

    // Installs itself as the connection's page.
    ConnectionPageLogic(ConnectionId id, Services services);
    // Leaves the connection without a page and waits for a running Identify.
    ~ConnectionPageLogic() override;
    ConnectionPageLogic(const ConnectionPageLogic&) = delete;
    ConnectionPageLogic& operator=(const ConnectionPageLogic&) = delete;

    ConnectionId id() const { return profile_.id; }
    const PageProfile& profile() const { return profile_; }
    const PageState& state() const { return state_; }
    // The display text of a localisation key.
    std::string text(std::string_view key) const { return localize_(key); }
    // Called after every change of the state.
    void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

    // ---- Filling and choosing
    // Fills the editors' lists and the rows, refreshes the light list and chooses its first light.
    void UpdateUi();
    // Takes the light names from the main window (after a discovery); keeps the chosen light when
    // it is still there.
    void refreshLights();
    // The light list's choice (-1: none).
    void chooseLight(int slot);
    // Shows the chosen light's values (the table pages select row 0).
    void RefreshActivityTable();
    // The status table's selection (table pages).
    void selectRow(int row);
    // The user's choice in an editor, or the custom colour field's edited text.
    void choose(PageEditor editor, const std::string& text);

    // ---- Page actions
    void clickConnect();
    void clickIdentify();
    void clickActive(bool checked);
    // Waits until a running Identify has finished on its thread (its page update is then queued).
    void waitForIdentify();
    // Titles the Connect button from the chosen light.
    void UpdateConnectButton();

    // ---- Editors on and off
    void EnableDeviceFunctionsForActivitiesForAppliedDevice() { EnableDeviceFunctionsTable(); }
    void EnableDeviceFunctionsForActivities();
    void DisableDeviceFunctionsForActivities();

    // ConnectionPage
    void setActiveChecked(bool checked) override;
    std::optional<bool> activeChecked() const override { return state_.active; }
    void setConnectionControlsEnabled(bool enabled) override;
    void EnableDeviceFunctionsTable() override;
    void DisableDeviceFunctionsTable() override;

    static constexpr Clock::Duration kTonePreview = std::chrono::milliseconds(300);
    static constexpr Clock::Duration kIdentifyBlinkPhase = std::chrono::milliseconds(330);
    static constexpr int kIdentifyBlinks = 4;
    static constexpr Clock::Duration kIdentifyFlash = std::chrono::milliseconds(2600);
    // How long the Identify thread waits for the light's worker: the longer sequence, after the
    // longest blink cycle, with room to spare.
    static constexpr std::chrono::milliseconds kIdentifyWaitBound{10000};

private:
    bool isManual() const { return !profile_.hasStatusTable(); }
    // A table page with no status row selected.
    bool withoutRow(int row) const {
        return !isManual() && (row < 0 || row >= static_cast<int>(profile_.rowCount));
    }
    std::string t(std::string_view key) const { return localize_(key); }
    void changed();
    void setHelp(const HelpKeys& keys);
    PageEditorState& ed(PageEditor e) { return state_.editor(e); }
    std::string& shown(PageEditor e) { return state_.editor(e).text; }

    // The chosen light when it is one of the lights present; null otherwise.
    OrventDevices* chosenLight() const;
    bool lightCarriesCode(int slot) const;
    // Box visibility and the colour and tone lists for a light type.
    void fitEditorsToType(DeviceTypeCode type);
    void setValueEditorsEnabled(bool enabled);

    // Table pages: the grid status of a row, the row's status word, the chosen row on show.
    std::optional<GridStatus> rowStatus(int row) const;
    std::optional<std::size_t> blockRow(int row) const;
    bool rowOnShow(int row) const;
    std::string cell(int row, int slot, int column) const;
    void setCell(int row, int slot, int column, std::string value);
    std::string rememberedBrightness(int slot, int row) const;
    void rememberBrightness(int slot, int row, std::string value);
    std::string rememberedFlash(int slot, int row) const;
    void rememberFlash(int slot, int row, std::string value);
    void save();

    void refreshManual(OrventDevices& light, int slot);
    void showRow(int row);
    void onEnabled(OrventDevices& light, int slot, int row, const std::string& text);
    void onColour(OrventDevices& light, int slot, int row, const std::string& text);
    void onFlash(OrventDevices& light, int slot, int row, const std::string& text);
    void onBrightness(OrventDevices& light, int slot, int row, const std::string& text);
    void onRingtone(OrventDevices& light, int slot, int row, const std::string& text);
    void onVolume(OrventDevices& light, int slot, int row, const std::string& text);
    void onRingmode(OrventDevices& light, int slot, int row, const std::string& text);
    void onCustomColour(OrventDevices& light, int slot, const std::string& text);
    void previewSound(OrventDevices& light, bool onShow);
    void tonePreview(OrventDevices& light);

    void identifyOnThread(OrventDevices& light);
    void reapply(std::span<const ConnectionId> order, bool enabledOnly, bool skipOffline);

    const PageProfile& profile_;
    PresenceSource& connection_;
    TableConnection* table_;  // null on the manual page
    ManualConnection& manual_;
    Services services_;
    const Localize localize_;

    PageState state_;
    std::function<void()> onChanged_;
    std::string lightColorRgbPreviousValue_;

    // Identify: the help line it replaced, its thread, and a mark that tells the page update it
    // queues whether the page still exists.
    std::string keptHelpTitle_;
    std::string keptHelpText_;
    std::jthread identifyThread_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The help line an editor shows for a row of the page. The manual page has one set of values and
// ignores the row; the custom colour field exists only there.
HelpKeys EditorHelpKeys(const PageProfile& profile, PageEditor editor, int row);
// The help line of a chosen status row; on the manual page, of the page itself.
HelpKeys RowHelpKeys(const PageProfile& profile, int row);
// The help line while Identify runs.
HelpKeys IdentifyHelpKeys(const PageProfile& profile);

// The custom colour text a colour word puts in the manual page's field; empty for other texts.
std::string ManualColourFieldText(std::string_view colour, DeviceTypeCode type, const Localize& localize);
// A custom colour text is three decimal integers 0-255 joined by commas, read as the light reads it.
bool IsValidRgbText(std::string_view text);
