#pragma once
#include <optional>

// The controls of a connection's settings page that the connection itself switches. The page
// implements it on the main thread; a connection without a page skips these steps.
class ConnectionPage {
public:
    virtual ~ConnectionPage() = default;
    // The Active check box; setting it from code does not run its handler.
    virtual void setActiveChecked(bool checked) = 0;
    // The Active check box as it stands; nothing when the page cannot tell (the connection then
    // answers the state last set from code).
    virtual std::optional<bool> activeChecked() const { return std::nullopt; }
    // The connection's switch: the light list, and Identify and Connect where the switch sets them.
    virtual void setConnectionControlsEnabled(bool enabled) = 0;
    // The lights were found again: the light list, Identify and Connect, all three, on every page.
    virtual void setAllConnectionControlsEnabled(bool enabled) = 0;
    // The per-status editors.
    virtual void EnableDeviceFunctionsTable() = 0;
    virtual void DisableDeviceFunctionsTable() = 0;
};
