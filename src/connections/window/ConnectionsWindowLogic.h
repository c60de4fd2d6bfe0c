#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connections/core/ConnectRequests.h"
#include "connections/core/ConnectionTable.h"
#include "devices/LightVocabulary.h"

class ConnectionSelection;
class ManageConnections;

// The sign-in fields of the details pane.
enum class SignInField { Domain, Username, Password, HttpBindingUrl };
inline constexpr std::size_t kSignInFieldCount = 4;

// What the details pane shows: the buttons, the Enabled field, the sign-in rows and the texts.
struct ConnectionsPane {
    // What the user-name row may be labelled: the plain label, and Skype for Business's.
    static constexpr std::array<std::string_view, 2> kUsernameLabels{"Username", "Sign-in address"};
    bool connectShown = false, cancelShown = false, resetShown = false;
    bool connectEnabled = true, cancelEnabled = true, resetEnabled = true;
    bool enabledFieldEnabled = true;
    std::string enabledText;
    std::array<bool, kSignInFieldCount> fieldShown{};
    std::array<bool, kSignInFieldCount> fieldEnabled{true, true, true, true};
    std::array<std::string, kSignInFieldCount> fieldText;
    // The user-name row's label: one of kUsernameLabels.
    std::string usernameLabel = std::string(kUsernameLabels[0]);
    std::string title;
    std::string message;
};

// The Connections window without widgets: seven rows in priority order, each a check box whose
// first click only highlights the row and shows its connection's details while each further click
// on the highlighted row toggles its check; the details pane with the sign-in fields and their help
// texts; Connect, Cancel, Reset and OK; and the close box, which puts the selection back to what
// was last applied. The widget shows this state and forwards the user's actions. Main thread only.
class ConnectionsWindowLogic final : public PaneButtons {
public:
    ConnectionsWindowLogic(ManageConnections& manager, ConnectRequests& requests,
                           ConnectionSelection& selection, Localize localize);
    ~ConnectionsWindowLogic() override;
    ConnectionsWindowLogic(const ConnectionsWindowLogic&) = delete;
    ConnectionsWindowLogic& operator=(const ConnectionsWindowLogic&) = delete;

    // Called after every change of the shown state (the widget redraws).
    void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

    // ---- Rows
    int nNumberOfConnections() const;
    std::string rowTitle(int row) const;
    std::optional<ConnectionId> rowConnection(int row) const;
    bool isRowChecked(int row) const;
    bool isRowHighlighted(int row) const;
    int nIndexOfSelectedConnection() const { return selectedRow_; }
    std::optional<ConnectionId> selectedConnection() const { return selectedConnection_; }
    std::string selectedConnectionName() const;

    // A click on a row's check box, which has already turned to checkedNow. A row outside 0-6 is
    // ignored.
    void onCheckBoxConnectionClicked(int row, bool checkedNow);
    // Highlights row 0 and "clicks" it with its check unchanged: records the check and shows the
    // details (start-up, and each opening from the menu).
    void SelectFirstRow();
    // The Connections menu item: checks from the selected words, then row 0 as above.
    void OpenFromMenu();

    // ---- Details pane
    const ConnectionsPane& pane() const { return pane_; }
    // The user typed in a sign-in field.
    void setFieldText(SignInField field, std::string text);
    // A click in, or a Tab into, a sign-in field: its help for the highlighted row.
    void textFieldClicked(SignInField field);

    // ---- Buttons and the close box
    void buttonConnect_Clicked();
    void buttonCancelConnect_Clicked();
    void buttonReset_Clicked();
    void buttonOk_Clicked();
    // The user closes the window: the selected words go back to their last applied values and are
    // saved. Always true.
    bool windowShouldClose();

    // ---- PaneButtons
    void setConnectEnabled(bool enabled) override;
    void setCancelEnabled(bool enabled) override;
    void setResetEnabled(bool enabled) override;

    const Localize& localize() const { return localize_; }

    // The localisation keys of the button titles.
    struct ButtonKeys {
        std::string_view connect, cancel, reset, ok;
    };
    static constexpr ButtonKeys kButtonKeys{"manageconnections-tessaro-connect-button",
                                            "manageconnections-tessaro-cancel-button", "reset-button",
                                            "manageconnections-tessaro-ok-button"};
    // Every message key the details pane can show: the connections' descriptions and the help of
    // the sign-in fields.
    static std::vector<std::string_view> messageKeys();

private:
    void ConnectionListItem_Checked(std::optional<ConnectionId> id, bool checked);
    void ConnectionListItem_Selected(std::optional<ConnectionId> id, bool checked);
    void setButtonsForConnection(ConnectionId id, bool selected);
    void changed();

    ManageConnections& manager_;
    ConnectRequests& requests_;
    ConnectionSelection& selection_;
    Localize localize_;
    std::function<void()> onChanged_;

    std::array<bool, kConnectionCount> highlighted_{};
    int selectedRow_ = 0;
    std::optional<ConnectionId> selectedConnection_;
    ConnectionsPane pane_;
};
