/*
 * Hands out the process's main queue and implements the queue that is drained by hand. The
 * installed pointer is atomic, so shared() takes no lock; ManualMainQueue guards its items and
 * last delay with one mutex.
 */
#include "Core/MainQueue.h"

#include <atomic>

namespace nerul {

namespace {
ImmediateMainQueue immediateQueue;
std::atomic<MainQueue*> installed{nullptr};
} // namespace

MainQueue& MainQueue::shared() {
    MainQueue* q = installed.load(std::memory_order_acquire);
    return q ? *q : immediateQueue;
}

void MainQueue::setShared(MainQueue* queue) { installed.store(queue, std::memory_order_release); }

void ManualMainQueue::post(std::function<void()> work) {
    std::lock_guard g(m_);
    work_.push_back(std::move(work));
}

void ManualMainQueue::postAfter(double seconds, std::function<void()> work) {
    std::lock_guard g(m_);
    lastDelay_ = seconds;
    work_.push_back(std::move(work));
}

int ManualMainQueue::drain() {
    int ran = 0;
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard g(m_);
            if (work_.empty()) return ran;
            // The item is moved out under the lock but run after it is released, so it may post
            // again: one item posting another makes drain() return 2.
            next = std::move(work_.front());
            work_.pop_front();
        }
        next();
        ++ran;
    }
}

std::size_t ManualMainQueue::pending() const {
    std::lock_guard g(m_);
    return work_.size();
}

double ManualMainQueue::lastDelay() const {
    std::lock_guard g(m_);
    return lastDelay_;
}

} // namespace nerul
