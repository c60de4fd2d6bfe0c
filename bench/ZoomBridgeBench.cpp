// A presence message from the bridge plug-in to the application's observer: the plug-in's post
// through the C interface into the in-process centre, copied, and delivered to the observer.
// The stand-in plug-in of the loader tests relays each post back as the real one relays the
// Zoom client's message.
#include <benchmark/benchmark.h>

#include <string>

#include "services/zoombridge/InProcessNotificationCenter.h"
#include "services/zoombridge/VantleBundle.h"
#include "support/RecordingSystemLog.h"

namespace {

void RelayReceiptToObserver(benchmark::State& state) {
    InProcessNotificationCenter center;
    RecordingSystemLog log;
    auto bundle = VantleBundle::load(STUB_PLUGIN, center, log);
    if (!bundle) {
        state.SkipWithError("the stand-in plug-in cannot be loaded");
        return;
    }
    auto relay = bundle->createObject("zmIPCMsgMgr");
    std::size_t received = 0;
    center.addObserver("ZoomSdkTo3rdClient", [&](std::string_view, const NotificationContent& c) {
        received += std::get<std::string>(c).size();
    });
    std::string presence = R"({"commandId":1,"from":1,"version":"1.0.0","data":[{"PresenceStatus":2}])";
    presence.append(static_cast<std::size_t>(state.range(0)), ' ');
    presence += "}";
    const NotificationContent content = presence;
    for (auto _ : state) {
        center.post("3rdClientToZoomSdk", content);
        if (state.iterations() % 1024 == 0) log.clear();
    }
    benchmark::DoNotOptimize(received);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * presence.size()));
}
BENCHMARK(RelayReceiptToObserver)->Arg(0)->Arg(4096);

}  // namespace
