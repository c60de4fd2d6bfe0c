/*
 * Checks InProcessNotificationCenter: delivery is synchronous, runs in registration order and
 * reaches only observers of the posted name. Observers may post, remove and add while a delivery
 * is running. A kept copy of the content does not depend on the poster's strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/zoombridge/InProcessNotificationCenter.h"

namespace {

std::string Text(const NotificationContent& c) {
    const auto* s = std::get_if<std::string>(&c);
    return s ? *s : "<none>";
}

TEST(InProcessNotificationCenter, DeliversSynchronouslyInOrderToObserversOfTheName) {
    InProcessNotificationCenter center;
    std::vector<std::string> seen;
    center.addObserver(
        "A", [&](std::string_view, const NotificationContent& c) { seen.push_back("1:" + Text(c)); });
    center.addObserver(
        "B", [&](std::string_view, const NotificationContent& c) { seen.push_back("B:" + Text(c)); });
    center.addObserver("A", [&](std::string_view n, const NotificationContent& c) {
        seen.push_back("2:" + std::string(n) + Text(c));
    });
    // Both observers of "A" run before post returns, in the order they were added, and each
    // receives the posted name.
    center.post("A", std::string("x"));
    center.post("A", std::monostate{});
    // A post to a name nobody observes does nothing, and B's observer never runs.
    center.post("C", std::string("y"));
    EXPECT_EQ(seen, (std::vector<std::string>{"1:x", "2:Ax", "1:<none>", "2:A<none>"}));
}

// A nested post is delivered before the outer post returns. An observer removed mid-delivery is
// skipped for that post, and an observer added mid-delivery does not run for it.
TEST(InProcessNotificationCenter, ObserversMayComeBackIntoTheCentre) {
    InProcessNotificationCenter center;
    std::vector<std::string> seen;
    InProcessNotificationCenter::Token second = 0;
    // The first observer answers on another name and removes the second one mid-delivery.
    center.addObserver("ask", [&](std::string_view, const NotificationContent& c) {
        seen.push_back("first:" + Text(c));
        center.post("answer", std::string("re:" + Text(c)));
        center.removeObserver(second);
        center.addObserver("ask",
                           [&](std::string_view, const NotificationContent&) { seen.push_back("late"); });
    });
    second = center.addObserver(
        "ask", [&](std::string_view, const NotificationContent&) { seen.push_back("second"); });
    center.addObserver("answer",
                       [&](std::string_view, const NotificationContent& c) { seen.push_back(Text(c)); });
    center.post("ask", std::string("q"));
    // "re:q" comes straight after "first:q" because the nested post finishes first. "second" is
    // absent because its observer was removed, and "late" is absent because its observer was added
    // during the post.
    EXPECT_EQ(seen, (std::vector<std::string>{"first:q", "re:q"}));
    center.removeObserver(second);  // already gone: ignored
    // A token that was never handed out is also ignored.
    center.removeObserver(12345);
    // Three remain: the first "ask" observer, the "answer" observer and the "late" one added
    // during delivery.
    EXPECT_EQ(center.observerCount(), 3u);
}

TEST(InProcessNotificationCenter, AKeptRecordOwnsItsTexts) {
    InProcessNotificationCenter center;
    NotificationContent kept;
    center.addObserver("r", [&](std::string_view, const NotificationContent& c) { kept = c; });
    {
        std::string text = "Success";
        center.post("r", IMPresenceData{true, 0, text, 4});
        // The caller's string is overwritten after posting, but the kept record must still read
        // "Success".
        text.assign(64, 'x');
    }
    EXPECT_EQ(std::get<IMPresenceData>(kept), (IMPresenceData{true, 0, "Success", 4}));
}

}  // namespace
