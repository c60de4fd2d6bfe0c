#pragma once
#include <optional>
#include <string>
#include <string_view>

// What the web-services client asks of the Skype for Business connection, on the connection
// thread.
class KelsaHttpListener {
public:
    virtual ~KelsaHttpListener() = default;
    // The raw availability word (none when the answer had none).
    virtual void SetsfbUserStatus(std::optional<std::string> status) = 0;
    virtual void SetbSfbStatusBusy(bool busy) = 0;
    // Maps the raw word to the status and updates the lights on a change.
    virtual void SetSfbStatus() = 0;
    virtual void SetsfbFullUserName(std::string name) = 0;
    // While true, the client shows no alert.
    virtual bool bSfbAutomaticConnection() const = 0;
    // The connection manager's connected-now flag.
    virtual void SetbSfbConnectedNow(bool on) = 0;
    // Shows the alert of a localisation key and waits until it is dismissed.
    virtual void showAlert(std::string_view key) = 0;
    // Whether the password and tokens may go to host (ASCII form), a server outside the sign-in
    // domain that an answer not vouching for it named (autodiscovery or the identity platform's
    // realm, over plain http or through an untrusted host): a remembered yes, else the user's answer
    // when connecting by hand (waits for it); never for an automatic attempt. A yes is for that host
    // alone: the servers it names still need a yes of their own.
    virtual bool confirmSecretHost(const std::string& /*host*/) { return false; }
    // The server refused the user name or password (why: what it answered). Sent after the
    // request's own alert, if any; the connection stops signing in on its own with these values.
    virtual void credentialsRefused(std::string_view why) = 0;
};
