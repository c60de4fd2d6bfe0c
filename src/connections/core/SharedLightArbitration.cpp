/*
 * Picks whose status a shared light shows. Self's own flags are checked first. The others are then
 * scanned in the given order for the first one the light carries that is enabled and either busy
 * or, when self lacks the mark, holding the mark.
 */
#include "connections/core/SharedLightArbitration.h"

namespace {

// A substring test, so a code contained in a longer code on the list also counts as carried.
bool carries(std::string_view lightCodes, std::string_view code) {
    // An absent or empty list carries nothing.
    return !lightCodes.empty() && !code.empty() && lightCodes.find(code) != std::string_view::npos;
}

template <class Test>
std::optional<std::string_view> firstOther(std::string_view lightCodes,
                                           std::span<const ArbitrationParty> others, Test test) {
    for (const ArbitrationParty& y : others)
        if (carries(lightCodes, y.code) && y.enabled && test(y)) return y.code;
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> SharedLightArbitration(std::string_view lightCodes,
                                                       const ArbitrationParty& self,
                                                       std::span<const ArbitrationParty> others) {
    if (!self.enabled || !carries(lightCodes, self.code)) return std::nullopt;
    // A light that carries only self skips the offline rule below.
    if (lightCodes == self.code) return self.code;
    if (!self.highPriority && self.offline) return std::nullopt;
    if (self.busy) return self.code;
    if (auto busy = firstOther(lightCodes, others, [](const ArbitrationParty& y) { return y.busy; }))
        return busy;
    if (!self.highPriority) {
        if (auto marked =
                firstOther(lightCodes, others, [](const ArbitrationParty& y) { return y.highPriority; }))
            return marked;
    }
    return self.code;
}
