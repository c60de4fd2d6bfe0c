// The UCWA event channel: polls for event batches and reads the presence again on a change.
#include <nlohmann/json.hpp>

#include "core/BoundedJson.h"
#include "core/DebugLog.h"
#include "core/LogExcerpt.h"
#include "services/http/UrlParts.h"
#include "services/webservices/KelsaHttp.h"
#include "services/webservices/UcwaJson.h"

namespace {
void debug(std::string_view text) { sharedDebugLog().WriteToLogFile(text); }

// Answers that say the channel or the application is gone for good.
bool channelGone(long status) { return status == 401 || status == 403 || status == 404 || status == 410; }
}  // namespace

// Shows the user as Offline and not connected; with no listener, the loss goes unreported.
void KelsaHttp::lostChannel() {
    if (auto l = listener()) {
        l->SetbSfbStatusBusy(false);
        l->SetsfbUserStatus(std::string("Offline"));
        l->SetSfbStatus();
        l->SetbSfbConnectedNow(false);
    }
}

void KelsaHttp::httpGet_EventChannels(const std::string& eventChannelUrl, const std::string& presenceUrl,
                                      const std::string& token, const std::string& kind) {
    const std::string name = "KelsaHttp httpGet_EventChannels";
    debug("\n" + name + " Enter");
    // A quit asked for before this call is forgotten; only one made while the loop runs ends it.
    bQuitEventChannelLoop_ = false;
    std::string current = eventChannelUrl;
    const SfbAuthToken auth{token, kind};
    int unusable = 0;
    // Counts unusable answers in a row. With a limit of 3, the third consecutive answer that is
    // not JSON or lacks "sender" loses the channel; a usable answer resets the count.
    auto unusableAnswer = [&] { return ++unusable >= config_.maxUnusableEventAnswers; };
    // A URL that cannot be asked ends the loop at once.
    auto endEarly = [&](std::string_view which) {
        debug("\n" + name + " " + std::string(which) + "\n");
        bEventChannelLoopWasQuit_ = true;
    };

    for (;;) {
        // Cleared on each pass and set again when the loop ends, so it reads true only once
        // polling has stopped.
        bEventChannelLoopWasQuit_ = false;
        if (bQuitEventChannelLoop_ || stopped()) break;
        clock_->sleepFor(std::chrono::duration_cast<Clock::Duration>(config_.eventChannelPause));
        // Checked again after the pause, so a quit or stop during the sleep sends no further
        // request.
        if (bQuitEventChannelLoop_ || stopped()) break;
        debug("\n" + name + " Loop start point");
        debug("KelsaHttp Event channel url: " + current);
        if (!UrlParts::parse(current)) return endEarly("Exit1");
        // Asked on every pass because current follows each next link the server returns.
        if (!secretMayGoTo(current, "httpGet_EventChannels")) return endEarly("Exit2");
        HttpRequest request;
        request.url = current;
        request.carriesSecret = true;
        request.timeout = config_.eventChannelTimeout;
        request.header(auth.headerName(), auth.token);
        debug("KelsaHttp Sending http GET request to server for getting event channel url");
        const HttpResponse response = send(std::move(request));
        debug(name + " - Datalength and ResultDataString as follows:");
        debug("data size: " + std::to_string(response.body.size()) + " bytes");
        debug("Result Data: " + LogExcerpt(response.body));
        // A stop ends polling without reporting the user offline.
        if (response.result == HttpResponse::kStopped) break;
        if (!received(response)) {
            // A time-out asks the same URL again; anything else means the channel is lost.
            if (response.timedOut()) continue;
            // Any failure other than a time-out marks the user offline at once, unlike unusable
            // answers, which only count.
            lostChannel();
            break;
        }
        const auto json = ParseBoundedJson(response.body);
        // The application being gone ends the loop without touching the status, whatever the status
        // code that carried it.
        if (const auto subcode = UcwaText(json, {"subcode"});
            subcode && asciiLower(*subcode) == "applicationnotfound") {
            debug(name + " ApplicationNotFound");
            break;
        }
        // received() accepts an answer with an error status, so a gone channel is told apart only
        // here, after the applicationnotfound check.
        if (channelGone(response.status)) {
            debug(name + " the server answered " + std::to_string(response.status) + "; the channel is lost");
            lostChannel();
            break;
        }
        if (json.is_discarded() || json.is_null()) {
            debug(json.is_discarded() ? "Error in json parsing: not JSON" : name + " returnedJSON nil");
            if (unusableAnswer()) {
                lostChannel();
                break;
            }
            continue;
        }
        debug("KelsaHttp Result Data JSON: " + LogExcerpt(response.body));
        const auto next = UcwaText(json, {"_links", "next", "href"});
        // Without a next link, the batch's events go unread and the same URL is polled again.
        nextLink_ = next.value_or("");
        debug("KelsaHttp nextLink: " + next.value_or("(null)"));
        // A batch that is not an object or has no "sender" counts as unusable, as a non-JSON one
        // does.
        const auto senders = json.is_object() ? json.find("sender") : json.end();
        if (!json.is_object() || senders == json.end()) {
            debug(name + " arraySender nil");
            if (unusableAnswer()) {
                lostChannel();
                break;
            }
            continue;
        }
        unusable = 0;
        if (!nextLink_.empty()) {
            // A sender value that is not an array is skipped, but the answer still counts as
            // usable and still moves on to the next link.
            if (senders->is_array()) {
                for (const auto& sender : *senders) {
                    const auto events = sender.is_object() ? sender.find("events") : sender.end();
                    if (!sender.is_object() || events == sender.end() || !events->is_array()) {
                        debug(name + " arrayEvents nil");
                        continue;
                    }
                    for (const auto& event : *events) {
                        const auto rel = UcwaText(event, {"link", "rel"});
                        const auto type = UcwaText(event, {"type"});
                        debug("KelsaHttp eventRel: " + rel.value_or("(null)"));
                        debug("KelsaHttp eventType: " + type.value_or("(null)"));
                        if (!rel || !type) {
                            debug(name + " eventRel or eventType nil");
                            continue;
                        }
                        // E.g. rel "presence" with type "updated" qualifies. Each qualifying event
                        // reads the presence again, so two in one batch read it twice.
                        const bool presenceEvent = rel->find("presence") != std::string::npos &&
                                                   (type->find("added") != std::string::npos ||
                                                    type->find("updated") != std::string::npos);
                        if (!presenceEvent) continue;
                        debug("KelsaHttp issuing httpGet_MyPresence for the event received");
                        if (!httpGet_MyPresence(presenceUrl, token, kind)) debug(name + " presence nil");
                        // Leaves only this sender's events; later senders are still walked, and
                        // the loop's top check then ends polling.
                        if (stopped()) break;
                    }
                }
            }
            // A link that could lead off the channel's server cannot be made into a URL.
            const auto nextUrl = UcwaAbsoluteLink(eventChannelUrl, nextLink_);
            if (!nextUrl) {
                debug(name + " unusable next link, not a path on the channel's server");
                return endEarly("Exit1");
            }
            current = *nextUrl;
            debug("KelsaHttp Event channel url: " + current);
        }
        debug("\n" + name + " Loop end point");
    }
    // Reached on every break; the early ends set the flag themselves.
    bEventChannelLoopWasQuit_ = true;
    debug("\n" + name + " EventChannel Loop quits");
    debug("\n" + name + " Exit\n");
}
