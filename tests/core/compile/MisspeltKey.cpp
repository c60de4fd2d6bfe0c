// Built by the tests only: the good form must compile, each bad form must not.
#include "core/SettingsKey.h"

int main() {
#if defined(SIGNALCAST_BAD_NAME)
    Key key = PlainKey::DevicesMutd;
#elif defined(SIGNALCAST_BAD_GRID)
    constexpr Key key = Key::gridKey(GridConnection::Cjab, GridStatus::Busy, GridAttribute::Light, 0);
#elif defined(SIGNALCAST_BAD_SLOT)
    constexpr Key key = Key::manualKey(ManualAttribute::Light, 5);
#else
    constexpr Key key = Key::gridKey(GridConnection::Cjab, GridStatus::InMeeting, GridAttribute::Light, 0);
#endif
    return static_cast<int>(key.index() % 2);
}
