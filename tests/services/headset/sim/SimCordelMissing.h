#pragma once

// The parts of the simulated headset SDK a test can leave out, and the faults it can show (bits of
// SimCordel_Configure).
enum SimCordelMissing : int {
    NoSessionManager = 1,
    RegisterRefused = 2,
    NoCallCommand = 4,
    NoActiveDevice = 8,
    NoListener = 16,
    ListenerRefuses = 32,
    NoExtensions = 64,
    // The call blocks until SimCordel_Release; meanwhile events fired by the test are delivered
    // on the blocked call's thread, as an SDK that serves its callbacks inside a blocking call.
    ShutDownHangs = 128,
    RemoveCallbackHangs = 256,
    UnregisterHangs = 512,
};
