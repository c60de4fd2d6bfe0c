/*
 * Keeps one process-wide copy of the host's callback table and forwards posts, observers and log
 * lines through it. Every call first takes a snapshot of the table under the mutex and then calls
 * the host outside the lock, so a host callback that re-enters the plug-in cannot deadlock. Before
 * a successful install every forwarding call does nothing, and addObserver answers 0. Observers
 * are keyed by a plug-in id that travels to the host as the callback context, and callObserver
 * maps that id back to the stored function. wire() hands out one shared session-bus centre for as
 * long as any caller holds it.
 */
#include "PluginHost.h"

#include <map>
#include <mutex>

#include "DistributedNotificationCenter.h"

namespace {

// hostToken stays 0 until the host accepts the registration; fn is shared so that callObserver can
// keep running a copy after removeObserver has erased the entry.
struct Observation {
    std::uint64_t hostToken = 0;
    std::shared_ptr<PluginHost::Observer> fn;
};

struct HostState {
    std::mutex mutex;
    std::optional<VantleHostV1> host;
    // Observations by the plug-in's own id, which the host hands back as the callback's context.
    std::map<std::uint64_t, Observation> observations;
    // Starts at 1 because addObserver uses 0 to report failure.
    std::uint64_t nextId = 1;
    // Weak, so the centre dies with its last holder, and the next wire() call builds a new one.
    std::weak_ptr<vantle_wire::DistributedNotificationCenter> wire;
};

// Never destroyed: the plug-in is never unloaded and runs nothing at exit.
HostState& state() {
    static HostState* s = new HostState;
    return *s;
}

// Returns a copy, so callers can use the table without holding the lock.
std::optional<VantleHostV1> host() {
    std::lock_guard lock(state().mutex);
    return state().host;
}

void callObserver(void* context, const char* /*name*/, const VantleContent* content) {
    // The context is the id that addObserver passed to the host, carried through a pointer-sized
    // integer and converted back here.
    const auto id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(context));
    std::shared_ptr<PluginHost::Observer> fn;
    {
        std::lock_guard lock(state().mutex);
        const auto it = state().observations.find(id);
        // A callback for an id that has already been removed is dropped without effect.
        if (it == state().observations.end()) return;
        fn = it->second.fn;
    }
    // No lock while it runs: it may post or remove observers.
    if (fn && *fn) (*fn)(content);
}

}  // namespace

bool PluginHost::install(const VantleHostV1* h) {
    // All four callbacks must be present; the host's context pointer is not checked.
    if (!h || h->abiVersion != VANTLE_ABI_VERSION || !h->post || !h->addObserver || !h->removeObserver ||
        !h->systemLog)
        return false;
    std::lock_guard lock(state().mutex);
    // Copies the table, so the host's struct need not outlive the call; a later install replaces
    // it.
    state().host = *h;
    return true;
}

bool PluginHost::installed() { return host().has_value(); }

void PluginHost::post(const char* name, const VantleContent& content) {
    if (const auto h = host()) h->post(h->context, name, &content);
}

// The content only points into text, which stays alive for the whole post call; with no text, the
// content is value-initialised and carries no text.
void PluginHost::postText(const char* name, const std::optional<std::string>& text) {
    post(name, TextContent(text));
}

// The entry is stored before the host is asked, so a callback that arrives during registration
// still finds it. The lock is released around the host call because the host may call back at
// once.
std::uint64_t PluginHost::addObserver(const char* name, Observer observer) {
    const auto h = host();
    if (!h) return 0;
    std::uint64_t id;
    {
        std::lock_guard lock(state().mutex);
        id = state().nextId++;
        state().observations[id].fn = std::make_shared<Observer>(std::move(observer));
    }
    const std::uint64_t hostToken = h->addObserver(h->context, name, &callObserver,
                                                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
    std::lock_guard lock(state().mutex);
    // A host token of 0 means the host refused; the local entry is then discarded and 0 is
    // returned.
    if (hostToken == 0) {
        state().observations.erase(id);
        return 0;
    }
    state().observations[id].hostToken = hostToken;
    return id;
}

// An unknown token or 0 returns without doing anything. The entry is erased under the lock and the
// host is told only afterwards, outside it.
void PluginHost::removeObserver(std::uint64_t token) {
    std::uint64_t hostToken = 0;
    std::optional<VantleHostV1> h;
    {
        std::lock_guard lock(state().mutex);
        const auto it = state().observations.find(token);
        if (it == state().observations.end()) return;
        hostToken = it->second.hostToken;
        state().observations.erase(it);
        h = state().host;
    }
    if (h && hostToken) h->removeObserver(h->context, hostToken);
}

void PluginHost::log(const std::string& line) {
    if (const auto h = host()) h->systemLog(h->context, line.c_str());
}

std::shared_ptr<vantle_wire::DistributedNotificationCenter> PluginHost::wire() {
    // Held across the check and the creation, so two first callers running at the same time share
    // one centre.
    std::lock_guard lock(state().mutex);
    auto wire = state().wire.lock();
    if (!wire) {
        wire = std::make_shared<vantle_wire::DistributedNotificationCenter>();
        state().wire = wire;
    }
    return wire;
}

VantleContent TextContent(const std::optional<std::string>& text) {
    VantleContent c{};
    if (text) {
        c.kind = VANTLE_CONTENT_TEXT;
        // Points into text's buffer, so the view must not outlive text. textLength excludes the
        // terminator, so embedded NUL bytes survive.
        c.text = text->c_str();
        c.textLength = text->size();
    }
    return c;
}

std::optional<std::string> ContentText(const VantleContent* content) {
    if (!content || content->kind != VANTLE_CONTENT_TEXT) return std::nullopt;
    // A null text with the text kind yields an empty string whatever textLength says.
    if (!content->text) return std::string();
    return std::string(content->text, content->textLength);
}

std::string DescribeContent(const VantleContent* content) {
    if (!content) return "{}";
    switch (content->kind) {
        case VANTLE_CONTENT_TEXT:
            // For example, text {"a":1} gives {content = {"a":1}}.
            return "{content = " + ContentText(content).value_or("") + "}";
        case VANTLE_CONTENT_IM_PRESENCE:
            return "{content = {IMPresenceData_s=Bi@i}}";
        case VANTLE_CONTENT_AUDIO:
            return "{content = {AudioData_s=Bii@@@@}}";
        case VANTLE_CONTENT_NONE:
            break;
    }
    // Reached for the none kind and for any kind value not listed above.
    return "{}";
}
