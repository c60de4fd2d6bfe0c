/*
 * Keeps sign-in values as Secret Service items through libsecret, with every keyring call run as a
 * job on one worker thread. open first probes the session bus for a provider, then opens a service
 * object in a job of its own. load, save and remove each queue a job through call and wait at most
 * the bound. The Worker, shared with its thread, holds the queue, the cancellable and the service,
 * so a job that never returns does not stop the store from ending. Once a wait runs out the store
 * gives up: it cancels, runs the no-answer notice once, and answers every later call from its
 * in-memory store.
 */
#include "services/keyring/KeyringSecretStore.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <thread>
#include <utility>

#include "core/DebugLog.h"

namespace {

// The bus name that is probed twice: first for a current owner, then among the names the bus can
// start.
constexpr const char* kServiceName = "org.freedesktop.secrets";
// Each probe call to the bus daemon waits at most 3 s, and the worker's cancellable can end it
// sooner.
constexpr int kProbeTimeoutMs = 3000;
// How long the store's end waits for its thread after cancelling what it was doing.
constexpr std::chrono::seconds kEndBound{1};

// Built once on first use and shared by every item. The entry with a null name ends the attribute
// list, and the trailing zeros fill libsecret's reserved fields.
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
    // The texts are copied into members before the table takes pointers to them, so those pointers
    // stay valid for the object's life. The table has no free functions, so unref frees neither
    // keys nor values.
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
    // error may be null when a call failed without one, which logs "unknown error"; clearing
    // leaves it null for the caller.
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
    // The error_code overload of exists never throws; a failed check counts as no bus.
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

bool busCallBool(GDBusConnection* bus, const char* method, GVariant* args, GCancellable* cancellable,
                 std::string* problem) {
    GError* error = nullptr;
    // A synchronous call to the bus daemon itself; a floating args variant is consumed by the
    // call.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, args, nullptr,
        G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, cancellable, &error);
    // No reply (an error, a time-out or a cancel) is the only case that writes problem.
    if (!reply) {
        if (problem) *problem = error ? error->message : "the session bus did not answer";
        g_clear_error(&error);
        return false;
    }
    bool result = false;
    // NameHasOwner answers (b). ListActivatableNames answers (as), which counts as true only when
    // it lists kServiceName. Any other reply shape gives false and leaves problem unchanged.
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
bool providerReachable(GCancellable* cancellable, std::string* problem) {
    if (!sessionBusAdvertised()) {
        if (problem) *problem = "no session bus";
        return false;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error);
    if (!bus) {
        if (problem) *problem = error ? error->message : "no session bus";
        g_clear_error(&error);
        return false;
    }
    // The || stops at an owned name, so the bus is asked for its startable names only when no
    // provider runs. A failure of the first call leaves its message in problem even when the
    // second call finds the name.
    const bool found =
        busCallBool(bus, "NameHasOwner", g_variant_new("(s)", kServiceName), cancellable, problem) ||
        busCallBool(bus, "ListActivatableNames", nullptr, cancellable, problem);
    g_object_unref(bus);
    // Both calls answered, but neither found the name, so problem is still empty and gets this
    // text.
    if (!found && problem && problem->empty()) *problem = "no Secret Service provider on the session bus";
    return found;
}

}  // namespace

// What the store shares with its thread, which may outlive the store when the keyring hangs.
struct KeyringSecretStore::Worker {
    Worker() : cancellable(g_cancellable_new()) {}
    // Runs when the last holder lets go: the store, or the thread's lambda when a detached thread
    // outlives the store.
    ~Worker() {
        if (service) g_object_unref(service);
        g_object_unref(cancellable);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Takes one job at a time off the queue and runs it without the lock, so callers can queue
    // work and wait meanwhile. stopping is checked before the queue, so jobs still queued when the
    // store ends never run. ended, set under the lock, is the flag the destructor waits for.
    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping) break;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job(*this);
        }
        std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool stopping = false;
    bool ended = false;
    std::thread thread;
    // Cancelled once: when a caller gives up on the keyring, or the store ends.
    GCancellable* const cancellable;
    SecretService* service = nullptr;  // made by the opening job, then used on the thread only
};

// The opening job runs on the thread like any call. reason is shared because that job may still
// write to it after open has stopped waiting.
std::shared_ptr<KeyringSecretStore> KeyringSecretStore::open(std::string* problem, Options options) {
    if (problem) problem->clear();
    // Uses new rather than make_shared because the constructor is private.
    std::shared_ptr<KeyringSecretStore> store(new KeyringSecretStore(std::move(options)));
    auto reason = std::make_shared<std::string>();
    const bool answered = store->call([reason](Worker& w) {
        if (!providerReachable(w.cancellable, reason.get())) return;
        GError* error = nullptr;
        // A service object of our own (not libsecret's shared one), so a new store starts afresh.
        w.service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                             w.cancellable, &error);
        if (!w.service) *reason = error ? error->message : "the Secret Service did not answer";
        g_clear_error(&error);
    });
    // call gave up, so giveUp has already run the no-answer notice. Returning drops the store,
    // whose destructor cancels the job and waits up to kEndBound.
    if (!answered) {
        if (problem)
            *problem = "the keyring did not answer within " + std::to_string(store->bound_.count()) + " ms";
        return nullptr;
    }
    bool opened = false;
    {
        // service was written on the thread. Reading it under the mutex that also guarded the
        // finished flag orders the read after that write.
        std::lock_guard lock(store->worker_->mutex);
        opened = store->worker_->service != nullptr;
    }
    // The job answered but found no provider or could not open a session, and reason says which.
    if (!opened) {
        if (problem) *problem = *reason;
        return nullptr;
    }
    return store;
}

std::shared_ptr<KeyringSecretStore> KeyringSecretStore::open(std::string* problem) {
    return open(problem, Options{});
}

KeyringSecretStore::KeyringSecretStore(Options options)
    : worker_(std::make_shared<Worker>()),
      bound_(options.bound),
      failedSave_(std::move(options.failedSave)),
      noAnswer_(std::move(options.noAnswer)) {
    // The lambda holds its own reference to the Worker, so the thread never depends on the store
    // being alive.
    worker_->thread = std::thread([worker = worker_] { worker->run(); });
}

// Marks stopping, cancels any keyring call in flight and wakes the thread. wait_for releases the
// lock while it waits at most kEndBound for ended.
KeyringSecretStore::~KeyringSecretStore() {
    std::unique_lock lock(worker_->mutex);
    worker_->stopping = true;
    g_cancellable_cancel(worker_->cancellable);
    worker_->changed.notify_all();
    if (worker_->changed.wait_for(lock, kEndBound, [this] { return worker_->ended; })) {
        lock.unlock();
        worker_->thread.join();
        return;
    }
    // A provider that ignores the cancel keeps the thread; it ends with the process.
    worker_->thread.detach();
    lock.unlock();
    sharedDebugLog().WriteToLogFile("KeyringSecretStore: the keyring call still running is left behind");
}

// After a give-up nothing more is queued: each later call returns false at once, and its caller
// falls back to memory_. finished is shared with the queued wrapper, which may run after call has
// returned. For example, with a 5000 ms bound a job taking 6 s still completes, but its result
// goes unread.
bool KeyringSecretStore::call(Job job) {
    if (unanswered_) return false;
    auto finished = std::make_shared<bool>(false);
    {
        std::unique_lock lock(worker_->mutex);
        worker_->jobs.push_back([job = std::move(job), finished](Worker& w) {
            job(w);
            std::lock_guard done(w.mutex);
            *finished = true;
            w.changed.notify_all();
        });
        worker_->changed.notify_all();
        if (worker_->changed.wait_for(lock, bound_, [&finished] { return *finished; })) return true;
    }
    // giveUp runs after the lock's scope has closed, so the no-answer notice never runs under the
    // worker's mutex.
    giveUp();
    return false;
}

void KeyringSecretStore::giveUp() {
    // exchange makes the first caller the only one that cancels, logs and notifies. A cancelled
    // GCancellable stays cancelled, so any keyring call the thread still makes with it fails at
    // once.
    if (unanswered_.exchange(true)) return;
    g_cancellable_cancel(worker_->cancellable);
    sharedDebugLog().WriteToLogFile("KeyringSecretStore: the keyring did not answer within " +
                                    std::to_string(bound_.count()) +
                                    " ms: sign-in values are kept in memory for the rest of this run");
    runOnce(noAnswer_);
}

// The notice is taken out under noticeMutex_ and left null, so it runs at most once even when two
// threads race. It is called after the lock is released.
void KeyringSecretStore::runOnce(Notice& notice) {
    Notice once;
    {
        std::lock_guard lock(noticeMutex_);
        once = std::exchange(notice, nullptr);
    }
    if (once) once();
}

// A missing item gives nullopt, since lookup returns null without an error. Bytes are copied with
// their length, so a value holding NUL bytes survives whole.
std::optional<std::string> KeyringSecretStore::load(std::string_view connection, std::string_view kind) {
    auto result = std::make_shared<std::optional<std::string>>();
    const bool answered =
        call([result, connection = std::string(connection), kind = std::string(kind)](Worker& w) {
            Attributes attributes(connection, kind);
            GError* error = nullptr;
            SecretValue* value =
                secret_service_lookup_sync(w.service, &schema(), attributes.table, w.cancellable, &error);
            if (error) logError("reading", connection, kind, error);
            if (!value) return;
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            *result = std::string(bytes ? bytes : "", bytes ? length : 0);
            secret_value_unref(value);
        });
    // After a give-up the answer comes from memory_, which holds only what save and remove did
    // after the give-up.
    if (!answered) return memory_.load(connection, kind);
    return std::move(*result);
}

bool KeyringSecretStore::save(std::string_view connection, std::string_view kind, std::string_view value) {
    auto stored = std::make_shared<bool>(false);
    const bool answered = call([stored, connection = std::string(connection), kind = std::string(kind),
                                value = std::string(value)](Worker& w) {
        Attributes attributes(connection, kind);
        // The item's label is built from connection and kind only; the value never goes into it.
        const std::string label = "Signalcast " + connection + " " + kind;
        SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
        GError* error = nullptr;
        *stored = secret_service_store_sync(w.service, &schema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                            label.c_str(), secret, w.cancellable, &error);
        secret_value_unref(secret);
        if (!*stored) logError("storing", connection, kind, error);
    });
    // Given up on: the value lasts the run, as without a keyring.
    if (!answered) return memory_.save(connection, kind, value);
    // The keyring answered but refused. failedSave_ runs once, and the value is not kept in
    // memory.
    if (*stored) return true;
    runOnce(failedSave_);
    return false;
}

// Succeeds when the keyring answered without an error, whether or not a matching item existed.
// After a give-up the removal applies to memory_ only.
bool KeyringSecretStore::remove(std::string_view connection, std::string_view kind) {
    auto removed = std::make_shared<bool>(false);
    const bool answered =
        call([removed, connection = std::string(connection), kind = std::string(kind)](Worker& w) {
            Attributes attributes(connection, kind);
            GError* error = nullptr;
            // False without an error only means there was nothing to remove.
            secret_service_clear_sync(w.service, &schema(), attributes.table, w.cancellable, &error);
            *removed = !error;
            if (error) logError("removing", connection, kind, error);
        });
    if (!answered) return memory_.remove(connection, kind);
    return *removed;
}
