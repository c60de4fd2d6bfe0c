/*
 * Opens a private connection to the session bus, installs a filter that discards every incoming
 * method call, and then requests org.freedesktop.secrets without queueing. Clients see an owner
 * that never replies, so each of their calls waits until its own timeout. The destructor removes
 * the filter and closes the connection, and closing the connection gives up the name.
 */
#include "SilentSecretService.h"

#include <gio/gio.h>

namespace {

// Calls to the service are swallowed: no reply, no error. Everything else (the bus's own replies
// and signals) goes on.
GDBusMessage* dropCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        // A filter that drops a message returns nullptr and must release the message it was
        // handed.
        g_object_unref(message);
        return nullptr;
    }
    return message;
}

}  // namespace

bool SilentSecretService::start() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // A connection of its own, unlike the shared one from g_bus_get_sync, so the filter touches
    // only this object's traffic. The message-bus flag registers it with the bus so that it can
    // request a name.
    if (address)
        bus_ = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
    g_free(address);
    if (!bus_) {
        problem_ = std::string("no session bus: ") + (error ? error->message : "unknown error");
        g_clear_error(&error);
        return false;
    }
    // The filter is in place before the name is taken, so no call can slip through to a reply.
    filter_ = g_dbus_connection_add_filter(bus_, dropCalls, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.secrets", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    guint32 result = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
    }
    // result stays 0 when the call failed, so a failed call and a reply other than primary owner
    // both end here.
    if (result != 1 /* primary owner */) {
        problem_ = std::string("the Secret Service's name is not ours: ") +
                   (error ? error->message : "another owner has it");
        g_clear_error(&error);
        return false;
    }
    return true;
}

SilentSecretService::~SilentSecretService() {
    if (!bus_) return;
    if (filter_) g_dbus_connection_remove_filter(bus_, filter_);
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
}
