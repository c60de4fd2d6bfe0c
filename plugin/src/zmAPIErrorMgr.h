#pragma once
#include <cstdint>
#include <string>

// Checks the Zoom client (installed, recent enough, running) and keeps the outcome as an error
// code with the text a host receives for it.
class zmAPIErrorMgr {
public:
    enum State : std::int32_t { NotInstalled = 0, NotRunning = 1, Running = 2, UnsupportedVersion = 3 };

    virtual ~zmAPIErrorMgr() = default;
    static zmAPIErrorMgr& sharedInstance();

    // Examines the client afresh.
    static std::int32_t getZoomAppStatus();
    // 2 not installed, 5 not running, 6 version not supported, else 0; stored and returned.
    std::int32_t checkZoomAppError();
    // The text of the stored code: "0:Error ..." for 2, 5, 6 and 7, else "".
    std::string to3rdClientErrorStr() const;
    std::int32_t errorCode() const { return errorCode_; }
    void setErrorCode(std::int32_t code) { errorCode_ = code; }

private:
    std::int32_t errorCode_ = 0;
};
