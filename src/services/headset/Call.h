#pragma once
#include "services/headset/CordelSdk.h"

// The call record the console hands to the SDK: only its id is kept.
class Call final : public ICall {
public:
    std::int32_t getID() override { return id_; }
    void setID(std::int32_t id) override { id_ = id; }
    std::int32_t getConferenceID() override { return 0; }
    void setConferenceID(std::int32_t /*id*/) override {}
    bool getInConference() override { return false; }
    void setInConference(bool /*inConference*/) override {}

private:
    std::int32_t id_ = 0;
};
