#include "services/keyring/KeyringSecretStore.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "core/DebugLog.h"

namespace {

constexpr const char* kServiceName = "org.freedesktop.secrets";
constexpr int kProbeTimeoutMs = 3000;

const SecretSchema& schema() {
    static const SecretSchema s = {KeyringSecretStore::kSchemaName,
                                   SECRET_SCHEMA_NONE,
                                   {
                                       {"connection", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   },
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return s;
}

// The item's attributes; the table borrows the two texts.
struct Attributes {
    Attributes(std::string_view connection, std::string_view kind) : connection_(connection), kind_(kind) {
        table = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(table, const_cast<char*>("connection"), connection_.data());
        g_hash_table_insert(table, const_cast<char*>("kind"), kind_.data());
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    std::string connection_, kind_;
    GHashTable* table;
};

// Logs a failed call (never a value) and clears the error.
void logError(const char* what, std::string_view connection, std::string_view kind, GError*& error) {
    sharedDebugLog().WriteToLogFile(std::string("KeyringSecretStore: ") + what + " " +
                                    std::string(connection) + "/" + std::string(kind) +
                                    " failed: " + (error ? error->message : "unknown error"));
    g_clear_error(&error);
}

// Without an address in the environment a session bus exists only at $XDG_RUNTIME_DIR/bus; GIO
// would otherwise try to launch one of its own.
bool sessionBusAdvertised() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

bool busCallBool(GDBusConnection* bus, const char* method, GVariant* args, std::string* problem) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, nullptr, &error);
    if (!reply) {
        if (problem) *problem = error ? error->message : "the session bus did not answer";
        g_clear_error(&error);
        return false;
    }
    bool result = false;
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(b)"))) {
        gboolean b = FALSE;
        g_variant_get(reply, "(b)", &b);
        result = b;
    } else if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(as)"))) {
        GVariantIter* names = nullptr;
        const char* name = nullptr;
        g_variant_get(reply, "(as)", &names);
        while (g_variant_iter_loop(names, "&s", &name))
            if (g_strcmp0(name, kServiceName) == 0) result = true;
        g_variant_iter_free(names);
    }
    g_variant_unref(reply);
    return result;
}

// True when a provider owns the Secret Service's name or the bus can start one.
bool providerReachable(std::string* problem) {
    if (!sessionBusAdvertised()) {
        if (problem) *problem = "no session bus";
        return false;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (problem) *problem = error ? error->message : "no session bus";
        g_clear_error(&error);
        return false;
    }
    const bool found = busCallBool(bus, "NameHasOwner", g_variant_new("(s)", kServiceName), problem) ||
                       busCallBool(bus, "ListActivatableNames", nullptr, problem);
    g_object_unref(bus);
    if (!found && problem && problem->empty()) *problem = "no Secret Service provider on the session bus";
    return found;
}

}  // namespace

std::shared_ptr<KeyringSecretStore> KeyringSecretStore::open(std::string* problem, Notice failedSaveNotice) {
    if (problem) problem->clear();
    if (!providerReachable(problem)) return nullptr;
    GError* error = nullptr;
    // A service object of our own (not libsecret's shared one), so a new store starts afresh.
    SecretService* service =
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
        if (problem) *problem = error ? error->message : "the Secret Service did not answer";
        g_clear_error(&error);
        return nullptr;
    }
    return std::shared_ptr<KeyringSecretStore>(new KeyringSecretStore(service, std::move(failedSaveNotice)));
}

KeyringSecretStore::KeyringSecretStore(SecretService* service, Notice failedSaveNotice)
    : service_(service), notice_(std::move(failedSaveNotice)) {}

KeyringSecretStore::~KeyringSecretStore() { g_object_unref(service_); }

std::optional<std::string> KeyringSecretStore::load(std::string_view connection, std::string_view kind) {
    Attributes attributes(connection, kind);
    GError* error = nullptr;
    SecretValue* value = secret_service_lookup_sync(service_, &schema(), attributes.table, nullptr, &error);
    if (error) logError("reading", connection, kind, error);
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string text(bytes ? bytes : "", bytes ? length : 0);
    secret_value_unref(value);
    return text;
}

bool KeyringSecretStore::save(std::string_view connection, std::string_view kind, std::string_view value) {
    Attributes attributes(connection, kind);
    const std::string label = "Signalcast " + std::string(connection) + " " + std::string(kind);
    SecretValue* secret =
        secret_value_new(value.empty() ? "" : value.data(), static_cast<gssize>(value.size()), "text/plain");
    GError* error = nullptr;
    const gboolean ok =
        secret_service_store_sync(service_, &schema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                  label.c_str(), secret, nullptr, &error);
    secret_value_unref(secret);
    if (ok) return true;
    logError("storing", connection, kind, error);
    Notice notice;
    {
        std::lock_guard lock(noticeMutex_);
        notice = std::exchange(notice_, nullptr);
    }
    if (notice) notice();
    return false;
}

bool KeyringSecretStore::remove(std::string_view connection, std::string_view kind) {
    Attributes attributes(connection, kind);
    GError* error = nullptr;
    // False without an error only means there was nothing to remove.
    secret_service_clear_sync(service_, &schema(), attributes.table, nullptr, &error);
    if (!error) return true;
    logError("removing", connection, kind, error);
    return false;
}
