#include "support/HangGuard.h"

#include <cstdio>
#include <cstdlib>

HangGuard::HangGuard(std::string what, std::chrono::milliseconds bound, std::source_location where)
    : watch_([this, what = std::move(what), bound, where] {
          std::unique_lock lock(mutex_);
          if (changed_.wait_for(lock, bound, [this] { return ended_; })) return;
          // The test cannot go on, so no gtest failure is recorded: the text and the exit status
          // are what CTest shows.
          std::fflush(stdout);
          const auto ms = bound.count();
          const std::string after =
              ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
          std::fprintf(stderr, "%s:%u: Failure\n%s: still not done after %s; the test program ends here\n",
                       where.file_name(), static_cast<unsigned>(where.line()), what.c_str(), after.c_str());
          std::fflush(stderr);
          std::_Exit(EXIT_FAILURE);
      }) {}

HangGuard::~HangGuard() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
    watch_.join();
}
