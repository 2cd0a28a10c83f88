/*
 * Runs the purge tool on a detached thread, compares memory in use before and after, and posts the
 * outcome to the main queue. Both entry points share the same attempt; release() adds the check
 * for the tool and the cooldown in front of it, while purge() goes straight to the thread. Threads
 * work on a shared state block that counts running attempts, and the destructor waits for that
 * count to reach zero.
 */
#include "Monitor/MemoryReleaser.h"

#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/SharedInstance.h"

#include <thread>
#include <unistd.h>

namespace nerul {

// Owned jointly by the releaser and its threads. A thread still has to unlock the mutex after it
// has reported itself idle, when the releaser may already be gone, so the mutex must not live in
// the releaser.
struct MemoryReleaser::Shared {
    std::shared_ptr<CommandRunner> runner;
    std::shared_ptr<MemoryPressure> memory;
    std::shared_ptr<Clock> clock;
    std::string purgePath;
    std::mutex m;
    std::condition_variable idle;
    int running = 0;
};

MemoryReleaser::MemoryReleaser(std::shared_ptr<CommandRunner> runner, std::shared_ptr<MemoryPressure> memory,
                               std::shared_ptr<Clock> clock, std::string purgePath)
    : shared_(std::make_shared<Shared>()) {
    shared_->runner = std::move(runner);
    shared_->memory = std::move(memory);
    shared_->clock = std::move(clock);
    shared_->purgePath = std::move(purgePath);
}

MemoryReleaser::~MemoryReleaser() {
    waitUntilIdle();
}

namespace {
SharedInstance<MemoryReleaser>& sharedReleaser() {
    static SharedInstance<MemoryReleaser> instance(SharedInstance<MemoryReleaser>::Replaced::keptAlive);
    return instance;
}
} // namespace

MemoryReleaser& MemoryReleaser::shared() {
    return *sharedReleaser().installed("MemoryReleaser::shared()");
}

void MemoryReleaser::setShared(std::shared_ptr<MemoryReleaser> releaser) {
    sharedReleaser().set(std::move(releaser));
}

std::optional<Date> MemoryReleaser::lastReleaseAt() const {
    std::lock_guard lock(m_);
    return lastReleaseAt_;
}

double MemoryReleaser::cooldownRemaining() const {
    const auto last = lastReleaseAt();
    if (!last) return 0;
    // An attempt started 45 seconds ago leaves 15; after 60 or more the result is 0.
    const double remaining = cooldownSeconds - secondsBetween(shared_->clock->now(), *last);
    return remaining > 0 ? remaining : 0;
}

bool MemoryReleaser::canFree() const {
    return FSUtil::isExecutableFile(shared_->purgePath);
}

void MemoryReleaser::waitUntilIdle() {
    std::unique_lock lock(shared_->m);
    // The count is read under the mutex that guards its changes, so a thread finishing just now
    // cannot be missed.
    shared_->idle.wait(lock, [&] { return shared_->running == 0; });
}

// Static, so a worker can run it without touching the releaser. It blocks for the purge and the
// settling pause and therefore does not belong on the GUI thread.
MemoryReleaser::ReleaseOutcome MemoryReleaser::attempt(Shared& s, const Measurement& before,
                                                       const Measurement& after, Caller caller) {
    // Without the purge tool nothing here can free memory: dropping the system's caches takes
    // administrator rights. Whatever memory in use does meanwhile is not a release.
    if (!FSUtil::isExecutableFile(s.purgePath))
        return ReleaseOutcome::failed(L10n::tr("mem.releaseNeedsAdmin"));

    // Taken right before the purge, so earlier changes are not credited to it. Without a `before`
    // function the start counts as 0 and the outcome can show no drop.
    const std::uint64_t atStart = before ? before() : 0;
    const auto purge = s.runner->execute(s.purgePath, {}, purgeTimeoutSeconds);
    // The optimize page names why the tool could not start; the memory page says only that nothing went.
    if (!purge && caller == Caller::optimizePage)
        return ReleaseOutcome::failed(purge.error().errorDescription());
    // A purge that failed or ran out of time freed nothing, whatever memory in use did meanwhile.
    const bool purged = purge && !purge->timedOut && purge->exitStatus && *purge->exitStatus == 0;
    if (!purged) return ReleaseOutcome::failed(L10n::tr("mem.releaseNoEffect"));

    // Touching the block only helps when the system can spare it; with less than twice the block
    // available it would push the user's own work out to swap instead.
    if (caller == Caller::memoryPage)
        if (const auto available = s.memory->availableBytes(); available && *available >= 2 * blockBytes)
            (void)s.memory->touchAnonymous(blockBytes);

    (void)s.clock->sleepFor(settleSeconds);
    // Measured only after the pause, once the system has had time to settle.
    const std::uint64_t atEnd = after ? after() : 0;
    // Going from 9 GB to 7 GB reports 2 GB; a rise reports 0, since the unsigned difference would
    // wrap.
    return ReleaseOutcome::freed(atEnd < atStart ? atStart - atEnd : 0);
}

namespace {
void deliverOnMainQueue(const std::function<void(MemoryReleaser::ReleaseOutcome)>& completion,
                        MemoryReleaser::ReleaseOutcome outcome) {
    // An empty completion is allowed and the outcome is then dropped.
    if (completion) MainQueue::shared().post([completion, outcome] { completion(outcome); });
}
} // namespace

void MemoryReleaser::runDetached(std::function<ReleaseOutcome()> work,
                                 std::function<void(ReleaseOutcome)> completion) {
    auto s = shared_;
    {
        std::lock_guard lock(s->m);
        // Counted before the thread exists; counting inside it would let waitUntilIdle() return
        // before the work had begun.
        ++s->running;
    }
    std::thread([s, work = std::move(work), completion = std::move(completion)] {
        // Posted before the count drops, so once waitUntilIdle() returns the completion is queued,
        // though it need not have run yet.
        deliverOnMainQueue(completion, work());
        std::lock_guard lock(s->m);
        --s->running;
        s->idle.notify_all();
    }).detach();
}

void MemoryReleaser::release(Measurement before, Measurement after,
                             std::function<void(ReleaseOutcome)> completion) {
    // Tested before the cooldown so that a missing tool is reported as such and starts none.
    if (!canFree()) {
        deliverOnMainQueue(completion, ReleaseOutcome::failed(L10n::tr("mem.releaseNeedsAdmin")));
        return;
    }
    if (cooldownRemaining() > 0) {
        deliverOnMainQueue(completion, ReleaseOutcome::failed(L10n::tr("mem.releaseCooldown")));
        return;
    }
    {
        std::lock_guard lock(m_);
        lastReleaseAt_ = shared_->clock->now();
    }
    // Emitted after m_ is released, because a listener that calls lastReleaseAt() during the
    // signal would otherwise block on it.
    changed_.emit();
    runDetached([s = shared_, before = std::move(before),
                 after = std::move(after)] { return attempt(*s, before, after, Caller::memoryPage); },
                std::move(completion));
}

void MemoryReleaser::purge(Measurement before, Measurement after,
                           std::function<void(ReleaseOutcome)> completion) {
    // No check for the tool is needed here, as attempt() begins with one.
    runDetached([s = shared_, before = std::move(before),
                 after = std::move(after)] { return attempt(*s, before, after, Caller::optimizePage); },
                std::move(completion));
}

} // namespace nerul
