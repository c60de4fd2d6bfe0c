/*
 * Turns a connection id into its row title, localising it only when its table entry marks the name
 * as a key.
 */
#include "connections/core/ConnectionTable.h"

#include "core/Localizer.h"

std::string ConnectionDisplayName(ConnectionId id, const Localizer& localizer) {
    const ConnectionInfo& info = connectionInfo(id);
    if (info.displayNameLocalised) return localizer.localizedString(info.displayName);
    return std::string(info.displayName);
}
