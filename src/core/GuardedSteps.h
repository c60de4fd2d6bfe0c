#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Runs the steps of a sequence (start-up, quit) each in its own guard: a step that answers false
// or throws is reported in one line and the steps after it still run, so one broken subsystem
// cannot leave the application without the rest.
class GuardedSteps {
public:
    using Sink = std::function<void(std::string_view)>;

    // sequence names the sequence in each report line; sink receives the lines (default: the
    // process-wide debug log).
    explicit GuardedSteps(std::string sequence, Sink sink = {});

    // Runs fn, which answers nothing or a success flag. Answers whether it succeeded.
    template <class F>
    bool run(std::string_view step, F&& fn) {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            return runStep(step, [&fn] {
                fn();
                return true;
            });
        } else {
            return runStep(step, [&fn] { return static_cast<bool>(fn()); });
        }
    }

    const std::vector<std::string>& failedSteps() const { return failed_; }

private:
    bool runStep(std::string_view step, const std::function<bool()>& fn);
    void report(std::string_view line);

    const std::string sequence_;
    const Sink sink_;
    std::vector<std::string> failed_;
};
