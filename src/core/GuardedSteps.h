#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Runs the steps of a sequence (start-up, quit) each in its own guard: a step that answers false,
// answers a problem text or throws is reported in one line and the steps after it still run, so
// one broken subsystem cannot leave the application without the rest.
class GuardedSteps {
public:
    using Sink = std::function<void(std::string_view)>;

    // sequence names the sequence in each report line; sink receives the lines (default: the
    // process-wide debug log).
    explicit GuardedSteps(std::string sequence, Sink sink = {});

    // Runs fn, which answers nothing, a success flag, or a problem text (nothing on success).
    // Answers whether it succeeded.
    template <class F>
    bool run(std::string_view step, F&& fn) {
        using Result = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<Result>) {
            return runStep(step, [&fn]() -> std::optional<std::string> {
                fn();
                return std::nullopt;
            });
        } else if constexpr (std::is_same_v<Result, std::optional<std::string>>) {
            return runStep(step, [&fn] { return fn(); });
        } else {
            return runStep(step, [&fn]() -> std::optional<std::string> {
                if (fn()) return std::nullopt;
                return std::string();
            });
        }
    }

    const std::vector<std::string>& failedSteps() const { return failed_; }

private:
    // fn answers nothing on success, else the problem (possibly empty).
    bool runStep(std::string_view step, const std::function<std::optional<std::string>()>& fn);
    void report(std::string_view line);

    const std::string sequence_;
    const Sink sink_;
    std::vector<std::string> failed_;
};
