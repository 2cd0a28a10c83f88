#pragma once
// The software page's worker threads: each engine call runs on a thread of its own, and every thread is
// stopped and joined when the page's work ends. Results come back to the GUI thread with `deliver`.

#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace nerul {

class SoftwareWorkers {
public:
    ~SoftwareWorkers() { end(); }

    /// Runs `work` on a worker thread of its own; nothing once the work has ended. Any thread may call it.
    void run(std::function<void(std::stop_token)> work);
    /// Asks every thread to stop and joins them; no work starts after.
    void end();

private:
    struct Thread {
        std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
        std::jthread thread;
    };
    std::mutex m_;
    std::list<Thread> threads_;
    bool ended_ = false;
};

/// Queues `apply` on `target`'s thread unless `target` is gone by then.
template <class T> void deliver(T* target, std::function<void(T&)> apply) {
    QMetaObject::invokeMethod(
        target,
        [self = QPointer<T>(target), apply = std::move(apply)] {
            if (self) apply(*self);
        },
        Qt::QueuedConnection);
}

} // namespace nerul
