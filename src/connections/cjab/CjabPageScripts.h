#pragma once
#include <chrono>
#include <functional>
#include <string>

// The hosted Cisco Jabber page as the connection drives it (main thread only).
class CjabPageScripts {
public:
    virtual ~CjabPageScripts() = default;
    // Evaluates script in the page's main frame; done(ok) follows on the main thread, ok only when
    // the script's value is the text "ok". A page that is gone or never answers may skip done.
    virtual void evaluate(std::string script, std::function<void(bool ok)> done) = 0;
    // Evaluates script and waits for its answer, at most `bound`, running the main thread's events
    // meanwhile; true only when the answer was "ok" in time.
    virtual bool evaluateAndWait(std::string script, std::chrono::milliseconds bound) = 0;
};
