#pragma once
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

// How much the process's peak resident memory grew since construction. The kernel's peak mark
// (VmHWM) is reset first where /proc allows it, so what earlier tests used does not hide growth;
// otherwise the growth of getrusage's peak is measured, which can only read low, never high, and
// then only when an earlier test already went higher.
class PeakMemory {
public:
    // A budget in MiB for growthMiB(). AddressSanitizer keeps freed blocks in quarantine and pads
    // every block, so its builds get four times the room; what the budgets guard against is
    // growth by gigabytes either way.
    static constexpr std::int64_t budgetMiB(std::int64_t mib) {
#if defined(__SANITIZE_ADDRESS__)
        return mib * 4;
#else
        return mib;
#endif
    }

    PeakMemory() {
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = statusKb("VmRSS:");
        if (start_ == 0) start_ = rusageKb();
    }
    std::int64_t growthMiB() const {
        std::int64_t peak = statusKb("VmHWM:");
        if (peak == 0) peak = rusageKb();
        return (peak - start_) / 1024;
    }

private:
    static std::int64_t statusKb(const std::string& field) {
        std::ifstream in("/proc/self/status");
        std::string name;
        std::int64_t value = 0;
        while (in >> name) {
            if (name == field && in >> value) return value;
            in.ignore(4096, '\n');
        }
        return 0;
    }
    static std::int64_t rusageKb() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    std::int64_t start_ = 0;
};
