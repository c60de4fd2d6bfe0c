#pragma once
#include <functional>
#include <string>
#include <string_view>

class Alerts;
class ConfigurationSettings;
class MainLoop;

// Tells the user of the settings store's problems (a damaged file moved aside, a file that cannot
// be read or replaced, a change that could not be written) with the application's alert, posted to
// the main loop so that no store call waits for it. The store reports each at most once per run.
// alerts and loop must outlive the store's handler (the composition root's objects).
class SettingsProblemAlerts {
public:
    static constexpr std::string_view kMovedAsideKey = "settings-movedAside";
    static constexpr std::string_view kNotReadKey = "settings-notRead";
    static constexpr std::string_view kNotWrittenKey = "settings-notWritten";

    static void install(ConfigurationSettings& settings, MainLoop& loop, Alerts& alerts,
                        std::function<std::string(std::string_view)> localize);
};
