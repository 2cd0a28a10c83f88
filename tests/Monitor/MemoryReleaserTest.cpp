// Memory release: cooldown, outcome rules, the pressure step and where the work runs.

#include "Monitor/MemoryReleaser.h"
#include "Core/L10n.h"
#include "Platform/fake/FakeMemoryPressure.h"
#include "Platform/fake/ScriptedToolRunner.h"

#include <gtest/gtest.h>
#include <thread>

namespace nerul {
namespace {

using Outcome = MemoryReleaser::ReleaseOutcome;

struct Releaser {
    ManualMainQueue queue;
    std::shared_ptr<ScriptedToolRunner> runner = std::make_shared<ScriptedToolRunner>();
    std::shared_ptr<FakeMemoryPressure> memory = std::make_shared<FakeMemoryPressure>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    MemoryReleaser releaser{runner, memory, clock};

    Releaser() { MainQueue::setShared(&queue); }
    ~Releaser() {
        releaser.waitUntilIdle();
        MainQueue::setShared(nullptr);
    }

    /// One attempt with fixed measurements; the outcome as delivered on the main queue.
    std::optional<Outcome> run(std::uint64_t before, std::uint64_t after) {
        std::optional<Outcome> out;
        releaser.release([=] { return before; }, [=] { return after; }, [&](Outcome o) { out = o; });
        releaser.waitUntilIdle();
        queue.drain();
        return out;
    }
};

TEST(MemoryReleaser, outcomes) {
    struct Case {
        const char* what;
        std::optional<std::string> purgeOutput; // none: purge cannot be started
        std::uint64_t before, after;
        Outcome expected;
    };
    const Case cases[] = {
        {"freed exactly the difference", std::nullopt, 9'000, 6'500, Outcome::freed(2'500)},
        {"no change, purge silent", "  \n", 9'000, 9'000, Outcome::failed(L10n::tr("mem.releaseNoEffect"))},
        {"more in use, purge missing", std::nullopt, 9'000, 9'100,
         Outcome::failed(L10n::tr("mem.releaseNeedsAdmin"))},
        {"no change, purge answered", "purged\n", 9'000, 9'000, Outcome::freed(0)},
    };
    for (const auto& c : cases) {
        Releaser r;
        if (c.purgeOutput) r.runner->answer(MemoryReleaser::purgeTool, *c.purgeOutput);
        EXPECT_EQ(r.run(c.before, c.after), c.expected) << c.what;
        const auto calls = r.runner->calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].path, "/usr/sbin/purge");
        EXPECT_TRUE(calls[0].args.empty());
        EXPECT_EQ(calls[0].timeout, 20);
        EXPECT_DOUBLE_EQ(r.clock->sleptSeconds(), 0.8);
    }
}

TEST(MemoryReleaser, cooldownOfSixtySeconds) {
    Releaser r;
    EXPECT_EQ(r.releaser.cooldownRemaining(), 0);
    EXPECT_FALSE(r.releaser.lastReleaseAt());
    int changes = 0;
    r.releaser.changed().connect([&] { ++changes; });
    ASSERT_TRUE(r.run(2, 1)); // the first attempt never waits
    EXPECT_EQ(r.releaser.lastReleaseAt(), r.clock->now() - std::chrono::milliseconds(800));
    EXPECT_EQ(changes, 1);

    r.clock->advance(59 - 0.8);
    EXPECT_NEAR(r.releaser.cooldownRemaining(), 1, 1e-9);
    int measured = 0;
    std::optional<Outcome> refused;
    r.releaser.release([&] { return ++measured; }, [&] { return ++measured; },
                       [&](Outcome o) { refused = o; });
    r.releaser.waitUntilIdle();
    r.queue.drain();
    EXPECT_EQ(refused, Outcome::failed(L10n::tr("mem.releaseCooldown")));
    EXPECT_EQ(measured, 0);
    EXPECT_EQ(r.runner->calls().size(), 1u);
    EXPECT_EQ(changes, 1);

    r.clock->advance(1);
    EXPECT_EQ(r.releaser.cooldownRemaining(), 0);
    EXPECT_EQ(r.run(5, 1), Outcome::freed(4));
}

TEST(MemoryReleaser, touchesMemoryOffTheCallingThreadAndOnlyWhenItCanBeSpared) {
    const std::uint64_t block = MemoryReleaser::blockBytes;
    struct Case {
        std::optional<std::uint64_t> available;
        int touches;
    };
    for (const auto& c : {Case{2 * block, 1}, Case{2 * block - 1, 0}, Case{std::nullopt, 0}}) {
        Releaser r;
        r.memory->availableKnown = c.available.has_value();
        r.memory->available = c.available.value_or(0);
        std::thread::id measuredOn;
        r.releaser.release(
            [&] {
                measuredOn = std::this_thread::get_id();
                return std::uint64_t{10};
            },
            [] { return std::uint64_t{10}; }, [](Outcome) {});
        r.releaser.waitUntilIdle();
        EXPECT_NE(measuredOn, std::this_thread::get_id());
        EXPECT_EQ(r.memory->touches, c.touches) << c.available.value_or(0);
        if (c.touches) {
            EXPECT_EQ(r.memory->lastTouchBytes, block);
        }
    }
}

} // namespace
} // namespace nerul
