/*
 * Builds every key's name at compile time: forEachPiece splits a catalogue position into its
 * words, totalChars sizes one character array to fit them all, and buildNames packs the names into
 * it with a start offset per position. Key::name only slices that table, so its views last for the
 * whole program.
 */
#include "core/SettingsKey.h"

#include <cstdlib>

namespace {

// Spellings of the plain keys in PlainKey order, so a plain key's index picks its own name.
constexpr std::string_view kPlainNames[] = {
#define SIGNALCAST_NAME(name) #name,
    SIGNALCAST_PLAIN_SETTINGS_KEYS(SIGNALCAST_NAME)
#undef SIGNALCAST_NAME
};
static_assert(std::size(kPlainNames) == Key::kPlainCount);

constexpr std::string_view kSlotDigits = "01234";

// Hands the pieces of the key at catalogue position i, in order, to put.
template <class Put>
constexpr void forEachPiece(std::size_t i, Put&& put) {
    if (i < Key::kPlainCount) {
        put(kPlainNames[i]);
        return;
    }
    if (i >= Key::kManualOffset) {
        // Manual positions run slot by slot, seven attributes each: position 1108 gives rel 34,
        // attribute 34 % 7 = 6 (Ringmode) and slot 34 / 7 = 4.
        const std::size_t rel = i - Key::kManualOffset;
        put(manualAttributeWord(static_cast<ManualAttribute>(rel % kManualAttributeCount)));
        put("_Manual_Device");
        put(kSlotDigits.substr(rel / kManualAttributeCount, 1));
        return;
    }
    // Each slot holds every status times every attribute. DEXA starts at 759 with 28 per slot, so
    // position 865 gives rel 106: status 22 / 7 = 3 (HeadsetDetached), attribute 1 (Light), slot
    // 3.
    for (std::size_t c = 0; c < kGridConnectionCount; ++c) {
        const auto conn = static_cast<GridConnection>(c);
        const std::size_t offset = Key::gridBlockOffset(conn);
        if (i < offset || i >= offset + Key::gridBlockSize(conn)) continue;
        const std::size_t rel = i - offset;
        const GridStatusList statuses = gridStatuses(conn);
        const std::size_t perSlot = statuses.count * kGridAttributeCount;
        put(gridStatusWord(statuses.items[(rel % perSlot) / kGridAttributeCount]));
        put(gridAttributeWord(static_cast<GridAttribute>(rel % kGridAttributeCount)));
        put("_");
        put(gridConnectionWord(conn));
        put("_Device");
        put(kSlotDigits.substr(rel / perSlot, 1));
        return;
    }
}

constexpr std::size_t totalChars() {
    std::size_t n = 0;
    for (std::size_t i = 0; i < Key::kCount; ++i) forEachPiece(i, [&](std::string_view p) { n += p.size(); });
    return n;
}

struct NameTable {
    std::array<char, totalChars()> chars{};
    // One more offset than there are keys, so the length of name i is offsets[i + 1] minus
    // offsets[i].
    std::array<std::uint32_t, Key::kCount + 1> offsets{};

    constexpr std::string_view at(std::size_t i) const {
        return {chars.data() + offsets[i], offsets[i + 1] - offsets[i]};
    }
};

constexpr NameTable buildNames() {
    NameTable t;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < Key::kCount; ++i) {
        t.offsets[i] = static_cast<std::uint32_t>(pos);
        forEachPiece(i, [&](std::string_view p) {
            for (char ch : p) t.chars[pos++] = ch;
        });
    }
    t.offsets[Key::kCount] = static_cast<std::uint32_t>(pos);
    return t;
}

constexpr NameTable kNames = buildNames();

static_assert(Key::kCount == 1109);
static_assert(kNames.at(Key(PlainKey::RefreshToken_Teams).index()) == "RefreshToken_Teams");
static_assert(kNames.at(Key::gridKey(GridConnection::DEXA, GridStatus::HeadsetDetached, GridAttribute::Light,
                                     3)
                            .index()) == "HeadsetDetachedLight_DEXA_Device3");
static_assert(kNames.at(Key::manualKey(ManualAttribute::Ringmode, 0).index()) == "Ringmode_Manual_Device0");
static_assert(kNames.at(Key::kCount - 1) == "Ringmode_Manual_Device4");

}  // namespace

// Not constexpr, so a consteval key builder that reaches it fails to compile; reached at run time
// it ends the process.
void settingsKeyNotInCatalogue() { std::abort(); }

std::string_view Key::name() const { return kNames.at(index_); }
