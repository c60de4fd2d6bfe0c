#pragma once
#include <future>
#include <optional>
#include <string>

// One sign-in at the identity platform, as the window needs it.
struct SignInRequest {
    std::string authorizeUrl;  // the page the window opens first
    std::string redirectUri;   // a navigation to it ends the sign-in and is never loaded
    std::string state;         // the value the redirect must carry back
};

// What the Teams connection's worker waits on while the user signs in: a window that hands back
// the authorization code, or nothing when it ended without one (closed by the user, a failed page
// load, an error redirect, a redirect with a wrong state, a cancel). Main thread only; the worker
// reaches it through MainLoop::runSync and then waits on the future, which is always fulfilled.
class SignInPrompt {
public:
    virtual ~SignInPrompt() = default;
    // Opens a new, non-modal sign-in window; a window still open from before ends without a code.
    virtual std::future<std::optional<std::string>> DisplayTeamsSignInWindow(
        const SignInRequest& request) = 0;
    // Ends an open sign-in without a code and closes its window; nothing when none is open.
    virtual void closeSignInWindow() = 0;
    // Why the latest sign-in's page could not be reached, when that is how it ended (no network,
    // an unknown host, a TLS failure); empty when it ended any other way.
    virtual std::string pageFailure() const { return {}; }
};
