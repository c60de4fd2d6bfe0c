/*
 * Holds the state of one connection's settings page and links it to that connection, the manual
 * connection, the connection's status table and the host's lights. The constructor registers the
 * page with its connection. The destructor unregisters it, marks it dead for callbacks posted by
 * the identify thread, and joins that thread. UpdateUi fills the value lists, lists the lights and
 * chooses the first one; choosing a light refreshes either the manual values or the table rows.
 * Page rows reach table cells through the connection's status values, and every state change ends
 * in changed().
 */
#include "connections/page/ConnectionPageLogic.h"

#include "connections/core/ConnectionHost.h"
#include "connections/core/ManualConnection.h"
#include "connections/core/TableConnection.h"
#include "connections/page/ConnectionCodeList.h"
#include "core/DebugLog.h"
#include "core/SharedLocks.h"
#include "core/SystemLog.h"
#include "devices/CustomColour.h"
#include "devices/OrventDevices.h"

namespace {

// With isBrightnessWithoutSound, these codes decide which editors fitEditorsToType shows: sound
// types get brightness and all three sound editors.
bool isSoundType(DeviceTypeCode t) {
    return t == 4 || t == 6 || t == 7 || t == 13 || t == 14 || t == 16 || t == 21 || t == 22 || t == 24;
}
bool isBrightnessWithoutSound(DeviceTypeCode t) {
    return t == 3 || t == 5 || t == 8 || t == 9 || t == 15 || t == 17 || t == 23;
}
// Together with isStandardToneType and isMini, this picks the ringtone list for a type. A type
// matched by none of them gets an empty list.
bool isWireless(DeviceTypeCode t) { return t == 6 || t == 14; }
bool isMini(DeviceTypeCode t) { return t == 7 || t == 13 || t == 22; }
bool isStandardToneType(DeviceTypeCode t) { return t == 4 || t == 16 || t == 21 || t == 24; }

}  // namespace

// ---- Free helpers

std::string ManualColourFieldText(std::string_view colour, DeviceTypeCode type, const Localize& localize) {
    struct Entry {
        std::string_view key, text, miniText;
    };
    static constexpr Entry kTable[] = {
        {"color-red", "255,0,0", "128,0,0"},     {"color-orange", "255,15,0", "90,20,0"},
        {"color-yellow", "255,60,0", "90,60,0"}, {"color-green", "0,150,0", "0,150,0"},
        {"color-blue", "0,0,150", "0,0,150"},    {"color-purple", "128,0,128", "128,0,128"},
        {"color-noColor", "0,0,0", "0,0,0"},
    };
    // The colour text is matched against localize's result for each key, and the first match wins.
    // Mini types take the third text. No match returns an empty string.
    for (const Entry& e : kTable)
        if (colour == localize(e.key)) return std::string(isMini(type) ? e.miniText : e.text);
    return {};
}

// The manual page, which has no status table, uses one text key per editor:
// "<prefix>set-<editor>-value". Table pages use the row's own key when one is given, else
// "<prefix>set-<editor>-<rowWord>". Example: prefix "p-", Flash, row word "busy" and no shared key
// give "p-set-flash-busy". A row out of range contributes no row keys.
HelpKeys EditorHelpKeys(const PageProfile& profile, PageEditor editor, int row) {
    const std::string prefix(profile.prefix);
    const std::string word(profile.rowWord(row));
    const bool manual = !profile.hasStatusTable();
    const PageProfile::Row* rowInfo = (row >= 0 && static_cast<std::size_t>(row) < profile.rowCount)
                                          ? &profile.rows[static_cast<std::size_t>(row)]
                                          : nullptr;
    // The value editors share their titles; the manual page has one help text per editor. A row may
    // name its own help text for some editors.
    const auto value = [&](std::string_view title, std::string_view editorWord, std::string_view rowKey) {
        if (manual) return HelpKeys{std::string(title), prefix + "set-" + std::string(editorWord) + "-value"};
        if (!rowKey.empty()) return HelpKeys{std::string(title), std::string(rowKey)};
        return HelpKeys{std::string(title), prefix + "set-" + std::string(editorWord) + "-" + word};
    };
    const std::string_view shared = rowInfo ? rowInfo->sharedHelpKey : std::string_view{};
    switch (editor) {
        case PageEditor::Enabled:
            return {prefix + "title-enabled", prefix + "enable-" + word + "-alerts"};
        case PageEditor::Light:
            return value("light-value", "light", {});
        case PageEditor::Flash:
            return value("flash-value", "flash", shared);
        case PageEditor::Brightness:
            // A row that carries its own brightness help text uses it in place of the key built
            // from the row word.
            if (rowInfo && !rowInfo->brightnessHelpText.empty())
                return HelpKeys{"brightness-value", std::string(rowInfo->brightnessHelpText), false, true};
            return value("brightness-value", "brightness", shared);
        case PageEditor::Ringtone:
            return value("ringtone-value", "ringtone", shared);
        case PageEditor::Volume:
            if (manual) return value("volume-value", "volume", {});
            // A profile's volume title is flagged fixedTitle, so setHelp shows it exactly as
            // given.
            if (!profile.volumeHelpTitle.empty()) {
                HelpKeys keys = value(profile.volumeHelpTitle, "ringtone-volume",
                                      rowInfo ? rowInfo->volumeHelpKey : std::string_view{});
                keys.fixedTitle = true;
                return keys;
            }
            return value("volume-value", "ringtone-volume",
                         rowInfo ? rowInfo->volumeHelpKey : std::string_view{});
        case PageEditor::Ringmode:
            return value("ringmode-value", "ringmode",
                         rowInfo ? rowInfo->ringmodeHelpKey : std::string_view{});
        case PageEditor::CustomColour:
            break;
    }
    // CustomColour, and any editor value not handled above, gets the manual RGB help.
    return {"manualApp-light-rgb", "manualApp-enter-rgb-values"};
}

// The manual page ignores the row. A table row builds both keys from its label key; for example,
// "k" gives "k-alert" and "k-alert-configure".
HelpKeys RowHelpKeys(const PageProfile& profile, int row) {
    if (!profile.hasStatusTable())
        return {"manualApp-available-alert", "manualApp-configure-available-alert"};
    const std::string key = profile.rowLabelKey(row);
    return {key + "-alert", key + "-alert-configure"};
}

HelpKeys IdentifyHelpKeys(const PageProfile& profile) {
    const std::string prefix(profile.prefix);
    return {prefix + "identify-device", prefix + "flash-green"};
}

bool IsValidRgbText(std::string_view text) { return ParseCustomColour(text).has_value(); }

// ---- Construction

ConnectionPageLogic::ConnectionPageLogic(ConnectionId id, Services services)
    : profile_(pageProfile(id)),
      connection_(services.connections.connection(id)),
      table_(services.connections.table(id)),
      manual_(services.connections.manual()),
      services_(std::move(services)),
      localize_(services_.localize) {
    // One state row is added per profile row, holding its label and icon. Whether each editor is
    // visible depends on whether the page is the manual one.
    for (std::size_t r = 0; r < profile_.rowCount; ++r)
        state_.rows.push_back(
            {t(profile_.rowLabelKey(static_cast<int>(r))), std::string(profile_.rows[r].icon)});
    ed(PageEditor::Enabled).visible = !isManual();
    ed(PageEditor::Light).visible = true;
    ed(PageEditor::Flash).visible = true;
    ed(PageEditor::CustomColour).visible = isManual();
    // Where the switch leaves Identify and Connect alone, they are usable from the start.
    state_.identifyEnabled = state_.connectEnabled = profile_.switchesLightListOnly;
    // The destructor clears this registration before the page goes away.
    connection_.setPage(this);
}

// The steps run in order. Unregistering comes first, then the mark, so a callback already posted
// by identifyOnThread returns at once. The join comes last, because the identify thread may still
// be running.
ConnectionPageLogic::~ConnectionPageLogic() {
    connection_.setPage(nullptr);
    *alive_ = false;
    waitForIdentify();
}

void ConnectionPageLogic::changed() {
    if (onChanged_) onChanged_();
}

// Title and text are passed through t unless they are flagged fixed; fixed ones are shown exactly
// as given.
void ConnectionPageLogic::setHelp(const HelpKeys& keys) {
    state_.helpTitle = keys.fixedTitle ? keys.title : t(keys.title);
    state_.helpText = keys.fixedText ? keys.text : t(keys.text);
}

// Returns null for -1 (no selection) and for any index at or past the host's device count or
// kMaxLightSlots.
OrventDevices* ConnectionPageLogic::chosenLight() const {
    const int slot = connection_.nSelectedDeviceIndex();
    if (slot < 0 || slot >= services_.host.nNumberOfDevices() || slot >= kMaxLightSlots) return nullptr;
    return services_.host.aoOrventDevices(slot);
}

// Only the pointer is checked here; callers pass slots that are already within range.
bool ConnectionPageLogic::lightCarriesCode(int slot) const {
    OrventDevices* light = services_.host.aoOrventDevices(slot);
    return light && CarriesConnectionCode(light->connectedApplication(), connection_.code());
}

// ---- Filling

void ConnectionPageLogic::UpdateUi() {
    const LightValueLists& lists = connection_.valueLists();
    if (isManual()) {
        // The manual RGB field and its previous value start at "0,255,0" until refreshManual loads
        // the slot's stored values.
        shown(PageEditor::CustomColour) = "0,255,0";
        lightColorRgbPreviousValue_ = "0,255,0";
    } else {
        ed(PageEditor::Enabled).items = lists.deviceFunctionEnabledValues();
    }
    ed(PageEditor::Light).items = lists.deviceFunctionLightValues();
    ed(PageEditor::Flash).items = lists.deviceFunctionFlashValues();
    ed(PageEditor::Brightness).items = lists.deviceFunctionBrightnessValues();
    ed(PageEditor::Ringtone).items = lists.deviceFunctionRingToneValues();
    ed(PageEditor::Volume).items = lists.deviceFunctionVolumeValues();
    ed(PageEditor::Ringmode).items = lists.deviceFunctionRingModeValues();
    refreshLights();
    // The first light is chosen whenever any exist. Without lights, a table page still refreshes
    // its table.
    if (!state_.lights.empty())
        chooseLight(0);
    else if (!isManual())
        RefreshActivityTable();
    changed();
}

void ConnectionPageLogic::refreshLights() {
    state_.lights.clear();
    const int count = std::min<int>(services_.host.nNumberOfDevices(), kMaxLightSlots);
    for (int i = 0; i < count; ++i) {
        OrventDevices* light = services_.host.aoOrventDevices(i);
        // A slot without a device keeps its place with an empty name, so list positions stay equal
        // to slots.
        state_.lights.push_back(light ? light->deviceName() : std::string());
    }
    // A selection past the new count is dropped from both the page and the connection. Example:
    // slot 3 was selected and two lights remain, so both become -1.
    if (state_.selectedLight >= count) {
        state_.selectedLight = -1;
        connection_.SetnSelectedDeviceIndex(-1);
    }
    changed();
}

void ConnectionPageLogic::chooseLight(int slot) {
    // Slots past the list are logged and ignored. Any negative slot becomes -1, meaning no light,
    // and the table is still refreshed.
    if (slot >= static_cast<int>(state_.lights.size())) {
        sharedDebugLog().WriteToLogFile("Page " + std::string(connection_.code()) + ": no light in slot " +
                                        std::to_string(slot));
        return;
    }
    if (slot < 0) slot = -1;
    state_.selectedLight = slot;
    connection_.SetnSelectedDeviceIndex(slot);
    // Only a real slot becomes the host's last selected index.
    if (slot >= 0) services_.host.SetnLastSelectedDeviceIndex(slot);
    if (slot >= 0 && slot < kMaxLightSlots) {
        // Which path runs depends on whether the light carries this connection's code.
        if (lightCarriesCode(slot))
            EnableDeviceFunctionsForActivitiesForAppliedDevice();
        else
            DisableDeviceFunctionsForActivities();
    }
    RefreshActivityTable();
    UpdateConnectButton();
    changed();
}

// Sound types show brightness and all three sound editors, brightness-only types show brightness
// alone, and other types show neither. On the manual page the RGB field follows the brightness
// editor.
void ConnectionPageLogic::fitEditorsToType(DeviceTypeCode type) {
    const bool sound = isSoundType(type);
    const bool brightness = sound || isBrightnessWithoutSound(type);
    ed(PageEditor::Brightness).visible = brightness;
    if (isManual()) ed(PageEditor::CustomColour).visible = brightness;
    ed(PageEditor::Ringtone).visible = sound;
    ed(PageEditor::Volume).visible = sound;
    ed(PageEditor::Ringmode).visible = sound;
    const LightValueLists& lists = connection_.valueLists();
    // Legacy lights draw their colours from their own list.
    ed(PageEditor::Light).items =
        IsLegacyCodeLight(type) ? lists.deviceFunctionLight1Values() : lists.deviceFunctionLightValues();
    if (isStandardToneType(type))
        ed(PageEditor::Ringtone).items = lists.deviceFunctionRingToneValues();
    else if (isWireless(type))
        ed(PageEditor::Ringtone).items = lists.deviceFunctionWirelessRingToneValues();
    else if (isMini(type))
        ed(PageEditor::Ringtone).items = lists.deviceFunctionMiniRingToneValues();
    else
        ed(PageEditor::Ringtone).items.clear();
}

void ConnectionPageLogic::RefreshActivityTable() {
    if (isManual()) {
        if (OrventDevices* light = chosenLight()) refreshManual(*light, connection_.nSelectedDeviceIndex());
        changed();
        return;
    }
    // Row 1 is selected and then row 0, which leaves row 0 selected with its values shown.
    selectRow(1);
    selectRow(0);
    // Without a chosen light the editors keep their current enabled state.
    if (connection_.nSelectedDeviceIndex() >= 0) {
        if (connection_.bAppConnectionEnabled() && lightCarriesCode(connection_.nSelectedDeviceIndex()))
            EnableDeviceFunctionsTable();
        else
            DisableDeviceFunctionsTable();
    }
    changed();
}

void ConnectionPageLogic::refreshManual(OrventDevices& light, int slot) {
    setHelp(RowHelpKeys(profile_, -1));
    const DeviceTypeCode type = light.byDeviceType();
    fitEditorsToType(type);
    // The RGB field and the previous value both come from the slot's stored RGB, so a re-entry of
    // the same text counts as unchanged.
    shown(PageEditor::CustomColour) = manual_.lightRgb(slot);
    lightColorRgbPreviousValue_ = manual_.lightRgb(slot);
    // Legacy lights have no orange; the yellow reaches the store with the next save.
    if (IsLegacyCodeLight(type) && manual_.light(slot) == t("color-orange"))
        manual_.SetValue(ManualAttribute::Light, slot, t("color-yellow"));
    shown(PageEditor::Light) = manual_.light(slot);
    shown(PageEditor::Flash) = manual_.flashSpeed(slot);
    shown(PageEditor::Brightness) = manual_.brightness(slot);
    std::string tone = manual_.ringtone(slot);
    // A wireless light whose stored tone lacks "Tone" is shown as "Tone 1".
    if (isWireless(type) && tone.find("Tone") == std::string::npos) tone = "Tone 1";
    shown(PageEditor::Ringtone) = tone;
    shown(PageEditor::Volume) = manual_.volume(slot);
    shown(PageEditor::Ringmode) = manual_.ringmode(slot);
    // When the connection is enabled and the light carries its code, the status becomes Online on
    // both the manual connection and the light.
    if (connection_.bAppConnectionEnabled() && lightCarriesCode(slot)) {
        EnableDeviceFunctionsTable();
        manual_.SetCurrentStatus("Online");
        light.UpdateKelsaForManualStatus("Online");
    } else {
        DisableDeviceFunctionsTable();
    }
}

void ConnectionPageLogic::selectRow(int row) {
    // Does nothing on the manual page, without a table, for a row past the profile, with no light
    // chosen, or before the table configuration is initialized.
    if (isManual() || !table_) return;
    if (row >= static_cast<int>(profile_.rowCount)) return;
    if (connection_.nSelectedDeviceIndex() < 0 || !table_->bConfigurationInitialized()) return;
    // A negative row clears the selection to -1 and shows no values; the editors are still fitted
    // to the light.
    state_.selectedRow = row < 0 ? -1 : row;
    sharedSystemLog().write("Selected row " + std::to_string(state_.selectedRow));
    connection_.OnActivityRowSelected(state_.selectedRow);
    OrventDevices* light = chosenLight();
    if (light) fitEditorsToType(light->byDeviceType());
    if (row >= 0 && light) showRow(row);
    changed();
}

void ConnectionPageLogic::showRow(int row) {
    const int slot = connection_.nSelectedDeviceIndex();
    setHelp(RowHelpKeys(profile_, row));
    // selectRow calls this only after finding a light, so the pointer is not null here.
    const DeviceTypeCode type = chosenLight()->byDeviceType();
    shown(PageEditor::Enabled) = cell(row, slot, kColumnEnabled);
    // Legacy lights have no orange, so the cell itself is rewritten to yellow; it is saved with
    // the next save.
    if (IsLegacyCodeLight(type) && cell(row, slot, kColumnLight) == t("color-orange"))
        setCell(row, slot, kColumnLight, t("color-yellow"));
    shown(PageEditor::Light) = cell(row, slot, kColumnLight);
    shown(PageEditor::Flash) = cell(row, slot, kColumnFlashSpeed);
    shown(PageEditor::Brightness) = cell(row, slot, kColumnBrightness);
    std::string tone = cell(row, slot, kColumnSound);
    // A wireless light whose tone text lacks t("ringtone-tone") is shown as "Tone 1".
    if (isWireless(type) && tone.find(t("ringtone-tone")) == std::string::npos) tone = "Tone 1";
    shown(PageEditor::Ringtone) = tone;
    shown(PageEditor::Volume) = cell(row, slot, kColumnVolume);
    shown(PageEditor::Ringmode) = cell(row, slot, kColumnRingMode);
    setValueEditorsEnabled(shown(PageEditor::Enabled) == "Yes");
}

// ---- Editors on and off

void ConnectionPageLogic::setValueEditorsEnabled(bool enabled) {
    // These are the value editors; Enabled and CustomColour are left for the callers to switch.
    for (PageEditor e : {PageEditor::Light, PageEditor::Flash, PageEditor::Brightness, PageEditor::Ringtone,
                         PageEditor::Volume, PageEditor::Ringmode})
        ed(e).enabled = enabled;
}

void ConnectionPageLogic::EnableDeviceFunctionsTable() {
    setValueEditorsEnabled(true);
    // The gating editor is switched too: CustomColour on the manual page, Enabled on table pages.
    ed(isManual() ? PageEditor::CustomColour : PageEditor::Enabled).enabled = true;
    changed();
}

void ConnectionPageLogic::DisableDeviceFunctionsTable() {
    setValueEditorsEnabled(false);
    ed(isManual() ? PageEditor::CustomColour : PageEditor::Enabled).enabled = false;
    changed();
}

// Every row of each light carrying the code is set to "Yes"; the other lights' cells stay as they
// are. The table is then saved.
void ConnectionPageLogic::EnableDeviceFunctionsForActivities() {
    if (table_) {
        const int count = std::min<int>(services_.host.nNumberOfDevices(), kMaxLightSlots);
        const StatusLightBlockDescriptor& d = table_->block().descriptor();
        for (int slot = 0; slot < count; ++slot) {
            if (!lightCarriesCode(slot)) continue;
            for (std::size_t r = 0; r < d.rowCount; ++r)
                (void)table_->block().setCell(d.rows[r].status, slot, kColumnEnabled, "Yes");
        }
        shown(PageEditor::Enabled) = "Yes";
    }
    EnableDeviceFunctionsTable();
    save();
}

// Every row of each light that does not carry the code is set to "No"; lights carrying it keep
// their cells.
void ConnectionPageLogic::DisableDeviceFunctionsForActivities() {
    if (table_) {
        const int count = std::min<int>(services_.host.nNumberOfDevices(), kMaxLightSlots);
        const StatusLightBlockDescriptor& d = table_->block().descriptor();
        for (int slot = 0; slot < count; ++slot) {
            if (lightCarriesCode(slot)) continue;
            for (std::size_t r = 0; r < d.rowCount; ++r)
                (void)table_->block().setCell(d.rows[r].status, slot, kColumnEnabled, "No");
        }
        shown(PageEditor::Enabled) = "No";
    }
    DisableDeviceFunctionsTable();
    save();
}

void ConnectionPageLogic::setActiveChecked(bool checked) {
    state_.active = checked;
    changed();
}

void ConnectionPageLogic::setConnectionControlsEnabled(bool enabled) {
    state_.lightListEnabled = enabled;
    // Switching on gives Identify and Connect back also where switching off leaves them: lights
    // found while the connection was off may have taken them.
    if (enabled || !profile_.switchesLightListOnly) state_.identifyEnabled = state_.connectEnabled = enabled;
    changed();
}

void ConnectionPageLogic::setAllConnectionControlsEnabled(bool enabled) {
    state_.lightListEnabled = state_.identifyEnabled = state_.connectEnabled = enabled;
    changed();
}

// Saves the manual store or the table, whichever backs the page; the result is ignored. A table
// page without a table saves nothing.
void ConnectionPageLogic::save() {
    if (isManual())
        (void)manual_.SaveConfigSettingsManual();
    else if (table_)
        (void)table_->SaveConfigSettings();
}

// ---- Table cells

std::optional<std::size_t> ConnectionPageLogic::blockRow(int row) const {
    // A page row indexes the connection's status values, and the block descriptor maps that status
    // to a block row. Example: row 2 gives statusValues[2]'s block row. The result is nullopt
    // without a table, for an out-of-range row, or for a status the block does not serve.
    if (!table_ || row < 0 || static_cast<std::size_t>(row) >= connection_.profile().statusValueCount)
        return std::nullopt;
    return table_->block().descriptor().rowForServedStatus(
        connection_.profile().statusValues[static_cast<std::size_t>(row)]);
}

std::optional<GridStatus> ConnectionPageLogic::rowStatus(int row) const {
    const auto r = blockRow(row);
    if (!r) return std::nullopt;
    return table_->block().descriptor().rows[*r].status;
}

// On the manual page every row counts as on show. A table row is on show when its status value
// equals currentStatus().
bool ConnectionPageLogic::rowOnShow(int row) const {
    if (isManual()) return true;
    if (row < 0 || static_cast<std::size_t>(row) >= connection_.profile().statusValueCount) return false;
    return connection_.profile().statusValues[static_cast<std::size_t>(row)] == connection_.currentStatus();
}

// An unmapped row or a missing cell reads as an empty string.
std::string ConnectionPageLogic::cell(int row, int slot, int column) const {
    const auto status = rowStatus(row);
    if (!status) return {};
    return table_->block().cell(*status, slot, column).value_or("");
}

// A write to an unmapped row is dropped, and the block's result is ignored.
void ConnectionPageLogic::setCell(int row, int slot, int column, std::string value) {
    if (const auto status = rowStatus(row))
        (void)table_->block().setCell(*status, slot, column, std::move(value));
}

// Manual values are kept per slot, table values per slot and block row; a row that does not map
// gives an empty string.
std::string ConnectionPageLogic::rememberedBrightness(int slot, int row) const {
    if (isManual()) return manual_.tempBrightnessLevel(slot);
    const auto r = blockRow(row);
    return r ? table_->tempBrightnessLevel(slot, static_cast<int>(*r)) : std::string();
}

void ConnectionPageLogic::rememberBrightness(int slot, int row, std::string value) {
    if (isManual()) return manual_.SetTempBrightnessLevel(slot, std::move(value));
    if (const auto r = blockRow(row))
        table_->SetTempBrightnessLevel(slot, static_cast<int>(*r), std::move(value));
}

std::string ConnectionPageLogic::rememberedFlash(int slot, int row) const {
    if (isManual()) return manual_.tempFlashSpeedValue(slot);
    const auto r = blockRow(row);
    return r ? table_->tempFlashSpeedValue(slot, static_cast<int>(*r)) : std::string();
}

// Like rememberBrightness, a table row that does not map stores nothing.
void ConnectionPageLogic::rememberFlash(int slot, int row, std::string value) {
    if (isManual()) return manual_.SetTempFlashSpeedValue(slot, std::move(value));
    if (const auto r = blockRow(row))
        table_->SetTempFlashSpeedValue(slot, static_cast<int>(*r), std::move(value));
}
