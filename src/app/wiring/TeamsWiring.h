#pragma once
#include <memory>

#include "devices/LightVocabulary.h"

class Alerts;
class Clock;
class ConfigurationSettings;
class ConnectionsWiring;
class MainLoop;
class ManageConnections;
class TeamsApp;
class TeamsService;
class TeamsSignInWindows;

// The Teams service of the running application: its sign-in windows (which also clear the
// sign-in web data for every caller), and the service over the Connections window's requests and
// timers, installed as the Teams entry of the connect operations and as TeamsApp's hooks. Made
// after the Connections wiring and gone before it; main thread.
class TeamsWiring {
public:
    struct World {
        ConnectionsWiring& connections;
        TeamsApp& teams;
        ManageConnections& manager;
        MainLoop& loop;
        Clock& clock;
        Alerts& alerts;
        Localize localize;
        ConfigurationSettings& settings;
    };

    explicit TeamsWiring(World world);
    // Uninstalls the service and stops its threads before the windows go.
    ~TeamsWiring();
    TeamsWiring(const TeamsWiring&) = delete;
    TeamsWiring& operator=(const TeamsWiring&) = delete;

    TeamsService& service() { return *service_; }
    TeamsSignInWindows& windows() { return *windows_; }

private:
    World world_;
    std::shared_ptr<TeamsSignInWindows> windows_;
    std::shared_ptr<TeamsService> service_;
};
