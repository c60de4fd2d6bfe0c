#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "vantle/Vantle.h"

// The plug-in's surface toward its host: the feature choice, the presence request and audio
// commands to the Zoom client, the audio device list, and the client's replies turned into
// notifications for the host.
class zmSdkImplement {
public:
    zmSdkImplement();
    ~zmSdkImplement();
    zmSdkImplement(const zmSdkImplement&) = delete;
    zmSdkImplement& operator=(const zmSdkImplement&) = delete;

    // The one the relay hands replies to (never destroyed).
    static zmSdkImplement& SharedInstance();
    static std::int64_t GetSDKAvailableFeatures() { return 3; }

    // bUseNewSdk := (mask == 1); false without a bit of 3, else the mask is kept and true.
    bool RegisterFeature(std::int64_t mask);
    std::int32_t GetIMPresenceStatus();
    std::int32_t SetAudioCmd(std::int32_t command);
    bool SetAudioDevice(const std::optional<std::string>& name, const std::optional<std::string>& vid,
                        const std::optional<std::string>& pid);
    void onIMPresenceStatusResponse(const std::string& text);
    void onAudioResponse(const std::string& text);

    std::int64_t features() const { return features_; }
    const std::optional<std::string>& sourceType() const { return sourceType_; }
    const std::optional<std::string>& usbVid() const { return usbVid_; }
    const std::optional<std::string>& usbPid() const { return usbPid_; }

    // The two outgoing messages (one line, members in order).
    static std::string presenceRequest();
    static std::string audioCommand(std::int32_t command);

    // "result" read as success, code and text; nothing unless it splits at ':' into two parts.
    struct Result {
        bool success = false;
        std::int32_t code = 0;
        std::string text;
    };
    static std::optional<Result> readResult(const std::string& result);

private:
    std::int64_t features_ = 0;
    std::optional<std::string> sourceType_;
    std::optional<std::string> usbVid_;
    std::optional<std::string> usbPid_;
};
