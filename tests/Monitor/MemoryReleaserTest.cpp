// Memory release: cooldown, outcome rules, the pressure step and where the work runs; and the single
// purge of the optimize page.

#include "Monitor/MemoryReleaser.h"
#include "Core/L10n.h"
#include "Platform/fake/FakeMemoryPressure.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace nerul {
namespace {

using Outcome = MemoryReleaser::ReleaseOutcome;

struct Releaser {
    ManualMainQueue queue;
    test::TempDir root;
    /// Where the fixture's purge tool is; it exists only when a test installs it.
    std::string purge = root / "sbin/purge";
    std::shared_ptr<ScriptedToolRunner> runner = std::make_shared<ScriptedToolRunner>();
    std::shared_ptr<FakeMemoryPressure> memory = std::make_shared<FakeMemoryPressure>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    MemoryReleaser releaser{runner, memory, clock, purge};

    Releaser() { MainQueue::setShared(&queue); }
    ~Releaser() {
        releaser.waitUntilIdle();
        MainQueue::setShared(nullptr);
    }

    /// Puts an executable purge tool in place that gives `result` when run.
    void installPurge(Expected<ShellResult, AppError> result) {
        root.write("sbin/purge", "#!/bin/sh\n");
        ::chmod(purge.c_str(), 0755);
        runner->answerWith(
            purge,
            [result](const ScriptedToolRunner::Call&) -> Expected<ShellResult, AppError> { return result; });
    }

    /// How many measurements the last `run` took.
    int measurements = 0;

    /// One attempt with fixed measurements, through `release` or (`purgeOnly`) through `purge`; the outcome
    /// as delivered on the main queue.
    std::optional<Outcome> run(std::uint64_t before, std::uint64_t after, bool purgeOnly = false) {
        measurements = 0;
        std::optional<Outcome> out;
        (releaser.*(purgeOnly ? &MemoryReleaser::purge : &MemoryReleaser::release))(
            [this, before] {
                ++measurements;
                return before;
            },
            [this, after] {
                ++measurements;
                return after;
            },
            [&](Outcome o) { out = o; });
        releaser.waitUntilIdle();
        queue.drain();
        return out;
    }
};

// Freed memory is reported only when the purge ran and succeeded; memory in use that drops while nothing
// freed it is other programs' doing.
TEST(MemoryReleaser, outcomes) {
    ShellResult timedOut = ScriptedToolRunner::exited(0);
    timedOut.timedOut = true;
    struct Case {
        const char* what;
        std::optional<ShellResult> purge; // none: no purge tool on this system
        std::uint64_t before, after;
        Outcome expected;
        bool measured;
    };
    const Case cases[] = {
        {"no purge, memory in use drops", std::nullopt, 9'000, 6'500,
         Outcome::failed(L10n::tr("mem.releaseNeedsAdmin")), false},
        {"purge refused, memory in use drops", ScriptedToolRunner::exited(1), 9'000, 6'500,
         Outcome::failed(L10n::tr("mem.releaseNoEffect")), true},
        {"purge out of time", timedOut, 9'000, 6'500, Outcome::failed(L10n::tr("mem.releaseNoEffect")), true},
        {"purged, freed exactly the difference", ScriptedToolRunner::exited(0), 9'000, 6'500,
         Outcome::freed(2'500), true},
        {"purged, nothing measurable", ScriptedToolRunner::exited(0), 9'000, 9'100, Outcome::freed(0), true},
    };
    for (const auto& c : cases) {
        Releaser r;
        if (c.purge) r.installPurge(*c.purge);
        EXPECT_EQ(r.releaser.canFree(), c.purge.has_value()) << c.what;
        EXPECT_EQ(r.run(c.before, c.after), c.expected) << c.what;
        const auto calls = r.runner->calls();
        ASSERT_EQ(calls.size(), c.purge ? 1u : 0u) << c.what;
        if (c.purge) {
            EXPECT_EQ(calls[0].path, r.purge);
            EXPECT_TRUE(calls[0].args.empty());
            EXPECT_EQ(calls[0].timeout, 20);
        }
        // Only a purge that succeeded is followed by the pressure step, the pause and the second reading.
        const bool purged = c.expected.kind == Outcome::Kind::freed;
        EXPECT_EQ(r.memory->touches, purged ? 1 : 0) << c.what;
        EXPECT_DOUBLE_EQ(r.clock->sleptSeconds(), purged ? 0.8 : 0) << c.what;
        EXPECT_EQ(r.measurements, purged ? 2 : (c.measured ? 1 : 0)) << c.what;
        // A release that cannot happen here starts no cooldown.
        EXPECT_EQ(r.releaser.lastReleaseAt().has_value(), c.purge.has_value()) << c.what;
        if (!c.purge) {
            EXPECT_EQ(r.releaser.cooldownRemaining(), 0) << c.what;
        }
    }
}

// The optimize page's run: the purge tool once, whatever its exit status, then the drop of the caller's
// figure; no cooldown holds it back or starts, and no memory is touched.
TEST(MemoryReleaser, purgeRunsTheToolOnceWithoutTheCooldown) {
    ShellResult timedOut = ScriptedToolRunner::exited(0);
    timedOut.timedOut = true;
    const auto cannotStart = Expected<ShellResult, AppError>(unexpected(AppError::ioFailure("exec failed")));
    struct Case {
        const char* what;
        std::optional<Expected<ShellResult, AppError>> purge; // none: no purge tool on this system
        std::uint64_t before, after;
        Outcome expected;
        int measurements;
    };
    const Case cases[] = {
        {"no purge tool", std::nullopt, 9'000, 6'500, Outcome::failed(L10n::tr("mem.releaseNeedsAdmin")), 0},
        {"the tool cannot start", cannotStart, 9'000, 6'500,
         Outcome::failed(AppError::ioFailure("exec failed").errorDescription()), 1},
        {"purged", ScriptedToolRunner::exited(0), 9'000, 6'500, Outcome::freed(2'500), 2},
        {"ran with a failing status", ScriptedToolRunner::exited(1), 9'000, 6'500,
         Outcome::failed(L10n::tr("mem.releaseNoEffect")), 1},
        {"out of time", timedOut, 9'000, 6'500, Outcome::failed(L10n::tr("mem.releaseNoEffect")), 1},
        {"in use went up", ScriptedToolRunner::exited(0), 9'000, 9'100, Outcome::freed(0), 2},
    };
    for (const auto& c : cases) {
        Releaser r;
        if (c.purge) r.installPurge(*c.purge);
        EXPECT_EQ(r.run(c.before, c.after, true), c.expected) << c.what;
        EXPECT_EQ(r.measurements, c.measurements) << c.what;
        EXPECT_EQ(r.runner->calls().size(), c.purge ? 1u : 0u) << c.what;
        EXPECT_DOUBLE_EQ(r.clock->sleptSeconds(), c.measurements == 2 ? 0.8 : 0) << c.what;
        EXPECT_EQ(r.memory->touches, 0) << c.what;
        EXPECT_FALSE(r.releaser.lastReleaseAt()) << c.what;
    }

    // The memory page's cooldown does not hold the optimize page's run back.
    Releaser r;
    r.installPurge(ScriptedToolRunner::exited(0));
    ASSERT_TRUE(r.run(5, 1));
    EXPECT_GT(r.releaser.cooldownRemaining(), 0);
    EXPECT_EQ(r.run(7, 4, true), Outcome::freed(3));
    EXPECT_EQ(r.run(7, 6, true), Outcome::freed(1)); // and again at once
    EXPECT_EQ(r.runner->calls().size(), 3u);
}

TEST(MemoryReleaser, cooldownOfSixtySeconds) {
    Releaser r;
    r.installPurge(ScriptedToolRunner::exited(0));
    EXPECT_EQ(r.releaser.cooldownRemaining(), 0);
    EXPECT_FALSE(r.releaser.lastReleaseAt());
    int changes = 0;
    r.releaser.changed().connect([&] { ++changes; });
    ASSERT_TRUE(r.run(2, 1)); // the first attempt never waits
    EXPECT_EQ(r.releaser.lastReleaseAt(), r.clock->now() - std::chrono::milliseconds(800));
    EXPECT_EQ(changes, 1);

    r.clock->advance(59 - 0.8);
    EXPECT_NEAR(r.releaser.cooldownRemaining(), 1, 1e-9);
    EXPECT_EQ(r.run(1, 2), Outcome::failed(L10n::tr("mem.releaseCooldown")));
    EXPECT_EQ(r.measurements, 0);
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
        r.installPurge(ScriptedToolRunner::exited(0));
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
