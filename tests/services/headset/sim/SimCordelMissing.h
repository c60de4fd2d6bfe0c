#pragma once

// The parts of the simulated headset SDK a test can leave out (bits of SimCordel_Configure).
enum SimCordelMissing : int {
    NoSessionManager = 1,
    RegisterRefused = 2,
    NoCallCommand = 4,
    NoActiveDevice = 8,
    NoListener = 16,
    ListenerRefuses = 32,
    NoExtensions = 64,
};
