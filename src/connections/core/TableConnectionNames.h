#pragma once
#include <string>
#include <utility>

// The names carrying a table connection's word, the ones the rest of the application calls,
// forwarding to the shared behaviour.
#define SIGNALCAST_TABLE_CONNECTION_NAMES(X, x)                                                    \
    std::string x##CurrentStatus() const { return currentStatus(); }                               \
    std::string x##PreviousStatus() const { return previousStatus(); }                             \
    std::string x##UserStatus() const { return userStatus(); }                                     \
    void Set##x##CurrentStatus(std::string s) { SetCurrentStatus(std::move(s)); }                  \
    void Set##x##PreviousStatus(std::string s) { SetPreviousStatus(std::move(s)); }                \
    void Set##x##UserStatus(std::string s) { SetUserStatus(std::move(s)); }                        \
    bool b##X##StatusBusy() const { return bStatusBusy(); }                                        \
    void Setb##X##StatusBusy(bool busy) { SetbStatusBusy(busy); }                                  \
    void Set##X##Status() { SetStatus(); }                                                         \
    void Get##X##ConfigurationSettings() { GetConfigurationSettings(); }                           \
    bool SaveConfigSettings##X() { return SaveConfigSettings(); }                                  \
    void UpdateKelsaFor##X##StatusForAllDevicesConfigured() {                                      \
        UpdateKelsaForStatusForAllDevicesConfigured();                                             \
    }                                                                                              \
    void UpdateKelsaFor##X##StatusForSelectedDevice() { UpdateKelsaForStatusForSelectedDevice(); } \
    void UpdateKelsaFor##X##StatusForSelectedDevice(int slot) { UpdateKelsaForStatusForSelectedDevice(slot); }
