// Holds the Secret Service's name on the session bus and never answers, until it is ended: for the
// start-up test of the real program. Prints "ready" once the name is its own.
#include <unistd.h>

#include <cstdio>

#include "SilentSecretService.h"

int main() {
    SilentSecretService silent;
    if (!silent.start()) {
        std::fprintf(stderr, "silent_secret_service: %s\n", silent.problem().c_str());
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;) ::pause();
}
