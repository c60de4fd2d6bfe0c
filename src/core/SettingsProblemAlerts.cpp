/*
 * Installs a store problem handler that picks the alert text's key by problem, localizes it when a
 * localizer is given, appends the detail and posts the alert to the main loop.
 */
#include "core/SettingsProblemAlerts.h"

#include "core/Alerts.h"
#include "core/ConfigurationSettings.h"
#include "core/MainLoop.h"

void SettingsProblemAlerts::install(ConfigurationSettings& settings, MainLoop& loop, Alerts& alerts,
                                    std::function<std::string(std::string_view)> localize) {
    settings.setProblemHandler([&loop, &alerts, localize = std::move(localize)](
                                   ConfigurationSettings::Problem problem, const std::string& detail) {
        // Any problem other than MovedAside and NotRead gets the not-written text.
        std::string_view key = kNotWrittenKey;
        if (problem == ConfigurationSettings::Problem::MovedAside) key = kMovedAsideKey;
        if (problem == ConfigurationSettings::Problem::NotRead) key = kNotReadKey;
        std::string text = localize ? localize(key) : std::string(key);
        text += "\n\n" + detail;
        loop.post([&alerts, text = std::move(text)] { alerts.display("Signalcast", text); });
    });
}
