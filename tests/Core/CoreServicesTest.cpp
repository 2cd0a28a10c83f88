#include "Core/CheckedConvert.h"
#include "Core/Clock.h"
#include "Core/Date.h"
#include "Core/EventStream.h"
#include "Core/MainQueue.h"
#include "Core/NotificationCenter.h"
#include "Core/Uuid.h"
#include "Core/Utf8.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <unordered_set>

using namespace nerul;

// NaN gives 0 or the fallback passed as second argument, and values out of range stop at the
// nearest limit: 9.3e18 exceeds the largest int64, about 9.22e18. Fractions are cut toward zero,
// so -2.9 becomes -2.
TEST(CheckedConvert, DefinedForEveryDouble) {
    EXPECT_EQ(checkedCast<int>(NAN), 0);
    EXPECT_EQ(checkedCast<int>(NAN, -1), -1);
    EXPECT_EQ(checkedCast<int>(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(checkedCast<int>(-INFINITY), std::numeric_limits<int>::min());
    EXPECT_EQ(checkedCast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(checkedCast<std::uint64_t>(-3.0), 0u);
    EXPECT_EQ(checkedCast<int>(-2.9), -2);
    EXPECT_EQ(checkedCast<std::int64_t>(123456789.9), 123456789);
}

TEST(NotificationCenter, DeliversSynchronouslyInOrder) {
    NotificationCenter c;
    std::vector<std::string> seen;
    auto a = c.addObserver("Nerul.x", [&](const Notification& n) { seen.push_back("a" + std::to_string(std::any_cast<int>(n.object))); });
    // The registration holds the token and ends the observation on reset(), while token a is
    // removed by hand. After both, the second post must add nothing to the two entries seen.
    ObserverRegistration b(c, c.addObserver("Nerul.x", [&](const Notification&) { seen.push_back("b"); }));
    c.addObserver("Nerul.y", [&](const Notification&) { seen.push_back("y"); });
    c.post("Nerul.x", 7);
    EXPECT_EQ(seen, (std::vector<std::string>{"a7", "b"}));
    c.removeObserver(a);
    b.reset();
    c.post("Nerul.x", 1);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(NotificationCenter, ObserverMayRemoveItselfWhileBeingCalled) {
    NotificationCenter c;
    int calls = 0;
    // Declared ahead of the lambda, which captures it by reference and reads the final token only
    // when the post calls it.
    NotificationCenter::Token t = 0;
    t = c.addObserver("n", [&](const Notification&) {
        ++calls;
        c.removeObserver(t);
    });
    c.post("n");
    c.post("n");
    EXPECT_EQ(calls, 1);
}

TEST(EventStream, DeliversInOrderThenEnds) {
    EventStream<int> s([](EventStream<int>::Continuation& c) {
        for (int i = 0; i < 100; ++i) c.yield(i);
    });
    std::vector<int> got;
    s.forEach([&](int v) { got.push_back(v); });
    ASSERT_EQ(got.size(), 100u);
    EXPECT_EQ(got.front(), 0);
    EXPECT_EQ(got.back(), 99);
    EXPECT_FALSE(s.next());
}

TEST(EventStream, EndingConsumptionCancelsTheProducer) {
    // Lives outside the block so that the producer can still write to it while the stream is being
    // destroyed.
    std::atomic<bool> sawStop{false};
    {
        EventStream<int> s([&](EventStream<int>::Continuation& c) {
            SystemClock clock;
            for (int i = 0;; ++i) {
                if (c.isCancelled()) {
                    sawStop = true;
                    return;
                }
                c.yield(i);
                // The loop has no end of its own. If the stop token didn't wake this sleep,
                // destroying the stream would hang for up to ten seconds.
                clock.sleepFor(10, c.stopToken()); // wakes at once when stopped
            }
        });
        EXPECT_EQ(s.next(), 0);
    } // destroying the stream waits for the producer
    EXPECT_TRUE(sawStop);
}

TEST(MainQueue, ManualQueueRunsOnDrain) {
    ManualMainQueue q;
    MainQueue::setShared(&q);
    std::vector<int> order;
    MainQueue::shared().post([&] {
        order.push_back(1);
        MainQueue::shared().post([&] { order.push_back(3); });
    });
    MainQueue::shared().postAfter(0.15, [&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    // The nested task is posted during the drain, behind the delayed one, and still runs in the
    // same drain. That makes the order 1, 2, 3 and the count 3. The 0.15 delay is recorded, not
    // waited for.
    EXPECT_EQ(q.drain(), 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_DOUBLE_EQ(q.lastDelay(), 0.15);
    // The shared pointer refers to the local q, so it must be put back before the test returns.
    MainQueue::setShared(nullptr);
    int ran = 0;
    MainQueue::shared().post([&] { ++ran; }); // the default runs at once
    EXPECT_EQ(ran, 1);
}

TEST(Clock, FakeClockSleepsWithoutWaiting) {
    FakeClock clock(dateFromSeconds(100), 5);
    EXPECT_TRUE(clock.sleepFor(0.12));
    EXPECT_TRUE(clock.sleepFor(0.12));
    // Two sleeps move both times: 5 + 2 × 0.12 = 5.24. The cancelled sleep below returns false and
    // isn't counted.
    EXPECT_NEAR(clock.uptime(), 5.24, 1e-9);
    EXPECT_NEAR(secondsSince1970(clock.now()), 100.24, 1e-6);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(clock.sleepFor(1, stop.get_token()));
    EXPECT_EQ(clock.sleepCalls(), 2);
}

TEST(Uuid, FreshAndRoundTrips) {
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(seen.insert(Uuid::make()).second);
    const Uuid u = Uuid::make();
    const std::string text = u.toString();
    EXPECT_EQ(text.size(), 36u);
    // Index 14 is the version digit: 8 digits, a dash, 4 digits and a dash come before it.
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(Uuid::parse(text), u);
    EXPECT_EQ(Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")->toString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(Uuid::parse("not-a-uuid"));
}

TEST(Date, Iso8601RoundTrip) {
    const Date d = dateFromSeconds(1'765'869'198);
    EXPECT_EQ(iso8601(d), "2025-12-16T07:13:18Z");
    EXPECT_EQ(parseIso8601("2025-12-16T07:13:18Z"), d);
    // 09:13:18 at +02:00 is 07:13:18 UTC, the same instant. A time without any zone is refused
    // below.
    EXPECT_EQ(parseIso8601("2025-12-16T09:13:18+02:00"), d);
    EXPECT_NEAR(secondsSince1970(*parseIso8601("2025-12-16T07:13:18.5Z")), 1'765'869'198.5, 1e-6);
    EXPECT_FALSE(parseIso8601("yesterday"));
    EXPECT_FALSE(parseIso8601("2025-12-16T07:13:18"));
}

TEST(Utf8, Validation) {
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("扫描 ✓ 😀"));
    EXPECT_FALSE(isValidUtf8("\xff"));
    // These two bytes would spell '/', whose only valid form is a single byte.
    EXPECT_FALSE(isValidUtf8("\xc0\xaf"));        // overlong
    EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));    // surrogate
    EXPECT_FALSE(isValidUtf8("\xe6\x89"));        // truncated
}
