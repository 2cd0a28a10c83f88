#pragma once
// Work that must run on the GUI thread. The Qt layer installs a queue that posts to the application's
// event loop; tests install a ManualMainQueue and drain it themselves. Until one is installed, work
// runs at once on the calling thread.

#include <deque>
#include <functional>
#include <mutex>

namespace nerul {

class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void post(std::function<void()> work) = 0;
    virtual void postAfter(double seconds, std::function<void()> work) = 0;

    static MainQueue& shared();
    /// Installs the process's main queue; the caller keeps it alive. nullptr restores the default.
    static void setShared(MainQueue* queue);
};

/// Runs posted work at once, on the posting thread.
class ImmediateMainQueue final : public MainQueue {
public:
    void post(std::function<void()> work) override { work(); }
    void postAfter(double, std::function<void()> work) override { work(); }
};

/// Collects posted work until `drain()` runs it (tests). Delays are recorded, not waited for.
class ManualMainQueue final : public MainQueue {
public:
    void post(std::function<void()> work) override;
    void postAfter(double seconds, std::function<void()> work) override;
    /// Runs queued work, including work queued while draining. Returns how many items ran.
    int drain();
    std::size_t pending() const;
    double lastDelay() const;

private:
    mutable std::mutex m_;
    std::deque<std::function<void()>> work_;
    double lastDelay_ = 0;
};

} // namespace nerul
