#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/StatusFunctionColumn.h"

// How a connection wants a light to look for one of its statuses, as the light reads it.

// The seven cells of one status row for one light slot, in column order. A cell may hold no text.
using StatusLook = std::array<std::optional<std::string>, kStatusFunctionColumns>;

// A connection with status tables (every connection but the manual one).
class StatusTableSource {
public:
    virtual ~StatusTableSource() = default;
    // The row of the table for this status word ("OnCall", "Online", ...) and light slot, copied
    // as one consistent whole while the settings page may be changing it. Called only with words
    // the connection lists and slots 0-4; from any thread.
    virtual StatusLook statusLook(std::string_view status, int slot) const = 0;
};

// The manual connection's values for one light slot (it has no Enabled value).
struct ManualLook {
    std::optional<std::string> lightRgb;
    std::optional<std::string> light;
    std::optional<std::string> flashSpeed;
    std::optional<std::string> brightness;
    std::optional<std::string> ringtone;
    std::optional<std::string> volume;
    std::optional<std::string> ringMode;
};

class ManualLookSource {
public:
    virtual ~ManualLookSource() = default;
    // The values of one light slot (0-4), copied as one consistent whole; from any thread.
    virtual ManualLook manualLook(int slot) const = 0;
};

// Where a light finds each connection. The application answers with its process-wide
// connections; a connection not (yet) present answers null and its statuses leave the light alone.
class StatusLookSources {
public:
    virtual ~StatusLookSources() = default;
    // code: "SFB", "TEAMS", "CJAB", "IVES", "DEXA" or "ZOOM".
    virtual const StatusTableSource* tableSource(std::string_view code) const = 0;
    virtual const ManualLookSource* manualSource() const = 0;
};
