// The software page's worker threads; see SoftwareWorkers.h.

#include "App/Software/SoftwareWorkers.h"

namespace nerul {

void SoftwareWorkers::run(std::function<void(std::stop_token)> work) {
    std::lock_guard g(m_);
    if (ended_) return;
    // Finished threads are dropped here, on the next run; erasing one joins it, which is brief
    // because setting done is the thread's last step.
    for (auto it = threads_.begin(); it != threads_.end();)
        it = it->done->load() ? threads_.erase(it) : std::next(it);
    auto& t = threads_.emplace_back();
    t.thread = std::jthread([work = std::move(work), done = t.done](std::stop_token stop) {
        work(stop);
        done->store(true);
    });
}

void SoftwareWorkers::end() {
    std::list<Thread> threads;
    {
        std::lock_guard g(m_);
        ended_ = true;
        // Joining happens outside the lock, so a worker that calls run meanwhile gets the mutex
        // and returns instead of deadlocking.
        threads.swap(threads_);
    }
    for (auto& t : threads)
        t.thread.request_stop();
    threads.clear(); // joins
}

} // namespace nerul
