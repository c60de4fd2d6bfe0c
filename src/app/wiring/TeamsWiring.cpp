/*
 * Creates the Teams sign-in windows and installs them process-wide as the sign-in web data. It
 * then builds the Teams service over the Connections wiring's requests and timers and registers it
 * as the dispatcher's Teams entry and as TeamsApp's hooks.
 */
#include "app/wiring/TeamsWiring.h"

#include "app/wiring/ConnectionsWiring.h"
#include "connections/set/ConnectionSet.h"
#include "connections/teams/TeamsService.h"
#include "connections/window/ConnectDispatcher.h"
#include "core/ProcessWide.h"
#include "core/SecretStore.h"
#include "core/SignInWebData.h"
#include "ui/TeamsSignInWindows.h"

TeamsWiring::TeamsWiring(World world) : world_(std::move(world)) {
    windows_ = std::make_shared<TeamsSignInWindows>();
    ProcessWide<SignInWebData>::install(windows_);
    service_ = std::make_shared<TeamsService>(TeamsService::World{
        world_.teams, world_.manager, world_.connections.requests(), world_.connections.timers(), world_.loop,
        world_.clock, world_.alerts, world_.localize, world_.settings, sharedSecretStore(), *windows_,
        windows_.get(), HttpConfig{}});
    world_.connections.dispatcher().setEntry(ConnectionId::Teams, service_);
    world_.teams.setServiceHooks(service_);
}

TeamsWiring::~TeamsWiring() {
    // Teardown runs in reverse: callers lose their way to the service before it shuts down, and
    // the windows it uses go last.
    world_.teams.setServiceHooks(nullptr);
    world_.connections.dispatcher().setEntry(ConnectionId::Teams, nullptr);
    service_->shutdown();
    service_.reset();
    ProcessWide<SignInWebData>::install(nullptr);
    windows_.reset();
}
