#pragma once
// Frees memory on request: asks the system to purge its caches, briefly puts memory under pressure so
// inactive pages are reclaimed, waits a moment and reports how far the caller's memory-in-use figure
// went down. Sixty seconds separate two attempts. The work runs on its own thread; the outcome is
// delivered on the main queue.
//
// Only the system's purge tool frees memory here. Where it is missing (on Linux dropping the kernel's
// caches needs administrator rights, and there is no such tool for an ordinary user) or does not succeed,
// nothing is measured and the outcome says why nothing was freed: memory in use may well drop meanwhile,
// but that is other programs' doing, not a release.

#include "Core/Clock.h"
#include "Core/Date.h"
#include "Core/MainQueue.h"
#include "Core/Shell.h"
#include "Monitor/ChangeSignal.h"
#include "Platform/MemoryPressure.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace nerul {

class MemoryReleaser {
public:
    struct ReleaseOutcome {
        enum class Kind { freed, failed };
        Kind kind = Kind::freed;
        std::uint64_t bytes = 0; ///< for freed
        std::string message;     ///< for failed: a text to show

        static ReleaseOutcome freed(std::uint64_t b) { return {Kind::freed, b, {}}; }
        static ReleaseOutcome failed(std::string m) { return {Kind::failed, 0, std::move(m)}; }
        friend bool operator==(const ReleaseOutcome&, const ReleaseOutcome&) = default;
    };
    /// Measures the memory in use, in bytes.
    using Measurement = std::function<std::uint64_t()>;

    static constexpr double cooldownSeconds = 60;
    static constexpr std::size_t blockBytes = 256ULL * 1024 * 1024;
    static constexpr double settleSeconds = 0.8;
    static constexpr double purgeTimeoutSeconds = 20;
    static constexpr const char* purgeTool = "/usr/sbin/purge";

    /// `purgePath`: where the purge tool is; only an executable file at exactly that place is run (a
    /// program of the same name elsewhere is not the system's purge).
    MemoryReleaser(std::shared_ptr<CommandRunner> runner, std::shared_ptr<MemoryPressure> memory,
                   std::shared_ptr<Clock> clock, std::string purgePath = purgeTool);
    /// Waits for an attempt in progress.
    ~MemoryReleaser();
    MemoryReleaser(const MemoryReleaser&) = delete;
    MemoryReleaser& operator=(const MemoryReleaser&) = delete;

    /// The application's releaser, as the application installed it; throws std::logic_error before that.
    static MemoryReleaser& shared();
    /// Installs the application's releaser (kept alive to the end of the process).
    static void setShared(std::shared_ptr<MemoryReleaser> releaser);

    /// Start of the latest attempt; `changed` fires when it is set.
    std::optional<Date> lastReleaseAt() const;
    ChangeSignal& changed() { return changed_; }
    /// Seconds until the next attempt is allowed, never below 0.
    double cooldownRemaining() const;
    /// Whether a release can free anything on this system: the purge tool is at hand.
    bool canFree() const;

    /// Called on the GUI thread. Where no release can run here, `completion` gets the reason and nothing
    /// else happens (no cooldown starts for a release that cannot happen); during the cooldown it gets the
    /// cooldown message; otherwise the attempt starts a new cooldown and runs on its own thread, where both
    /// measurements are taken. `completion` runs on the main queue.
    void release(Measurement before, Measurement after, std::function<void(ReleaseOutcome)> completion);

    /// One run of the purge tool on its own thread, as the optimize page's free button asks for it: the
    /// cooldown neither holds it back nor starts. Where the tool is missing the outcome is the reason no
    /// release can run; where it cannot be started, that error; where it fails or runs out of time, that it
    /// freed nothing; otherwise the drop of the caller's figure after the settling pause (0 when it did not
    /// drop). `completion` runs on
    /// the main queue.
    void purge(Measurement before, Measurement after, std::function<void(ReleaseOutcome)> completion);

    /// Blocks until no attempt is running (tests, shutdown).
    void waitUntilIdle();

private:
    struct Shared;
    /// Who asked: the memory page's release also touches a block of memory before measuring.
    enum class Caller { memoryPage, optimizePage };
    /// One purge and its measurement.
    static ReleaseOutcome attempt(Shared& s, const Measurement& before, const Measurement& after,
                                  Caller caller);
    /// Runs `work` on its own thread and hands its outcome to `completion` on the main queue.
    void runDetached(std::function<ReleaseOutcome()> work, std::function<void(ReleaseOutcome)> completion);

    std::shared_ptr<Shared> shared_;
    mutable std::mutex m_;
    std::optional<Date> lastReleaseAt_;
    ChangeSignal changed_;
};

} // namespace nerul
