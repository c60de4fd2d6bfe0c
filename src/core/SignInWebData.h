#pragma once
#include <memory>

// The stored web data of the sign-in window's browser profile (cookies, HTTP cache). The Teams
// sign-in window implements it; the Teams session reset and Skype for Business's cookie clearing
// call it. The composition root installs the window's implementation through
// ProcessWide<SignInWebData>; without one there is no web data and a clear does nothing.
class SignInWebData {
public:
    virtual ~SignInWebData() = default;
    // Starts removing the profile's cookies and HTTP cache and returns at once; any thread.
    virtual void clearSignInWebData() = 0;

    static std::shared_ptr<SignInWebData> createShared();
};

SignInWebData& sharedSignInWebData();
