#include "Core/WorkPool.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace nerul {

struct WorkPool::Group::State {
    std::mutex m;
    std::condition_variable ended;
    std::deque<std::function<void()>> pending; ///< not taken by anyone yet, in the order added
    std::size_t running = 0;                   ///< taken and not ended
    std::exception_ptr failure;                ///< the first piece that threw

    // Takes the oldest pending piece and runs it; false when there was none.
    bool runOne() {
        std::function<void()> piece;
        {
            std::lock_guard g(m);
            if (pending.empty()) return false;
            piece = std::move(pending.front());
            pending.pop_front();
            ++running;
        }
        std::exception_ptr thrown;
        try {
            piece();
        } catch (...) {
            thrown = std::current_exception();
        }
        piece = nullptr; // whatever it captured goes before the waiter hears of the end
        bool last = false;
        {
            std::lock_guard g(m);
            if (thrown && !failure) failure = thrown;
            --running;
            last = running == 0 && pending.empty();
        }
        if (last) ended.notify_all();
        return true;
    }
};

struct WorkPool::Queue {
    std::mutex m;
    std::condition_variable ready;
    std::deque<std::shared_ptr<Group::State>> entries; ///< one per piece handed over
    bool closing = false;
};

std::size_t WorkPool::defaultWorkers(std::size_t cap) {
    const std::size_t cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores, 1, std::max<std::size_t>(cap, 1));
}

WorkPool::WorkPool(std::size_t workers) : queue_(std::make_shared<Queue>()) {
    threads_.reserve(workers);
    try {
        for (std::size_t i = 0; i < workers; ++i)
            threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the pool goes on with those it has (none: the waiters work).
    }
}

WorkPool::~WorkPool() {
    {
        std::lock_guard g(queue_->m);
        queue_->closing = true;
    }
    queue_->ready.notify_all();
    for (auto& t : threads_)
        t.join();
}

void WorkPool::work() {
    for (;;) {
        std::shared_ptr<Group::State> group;
        {
            std::unique_lock g(queue_->m);
            queue_->ready.wait(g, [&] { return queue_->closing || !queue_->entries.empty(); });
            if (queue_->entries.empty()) return; // closing, and nothing left
            group = std::move(queue_->entries.front());
            queue_->entries.pop_front();
        }
        group->runOne(); // nothing when the group's waiter took the piece itself
    }
}

WorkPool::Group::Group(WorkPool* pool)
    : pool_(pool && pool->workers() > 0 ? pool : nullptr), state_(std::make_shared<State>()) {}

WorkPool::Group::~Group() {
    try {
        wait();
    } catch (...) {
        // The failure was the waiter's to hear; a group left without waiting drops it.
    }
}

void WorkPool::Group::add(std::function<void()> piece) {
    {
        std::lock_guard g(state_->m);
        state_->pending.push_back(std::move(piece));
    }
    if (!pool_) return;
    {
        std::lock_guard g(pool_->queue_->m);
        pool_->queue_->entries.push_back(state_);
    }
    pool_->queue_->ready.notify_one();
}

void WorkPool::Group::wait() {
    while (state_->runOne()) {
    }
    std::unique_lock g(state_->m);
    state_->ended.wait(g, [&] { return state_->running == 0 && state_->pending.empty(); });
    if (state_->failure) std::rethrow_exception(std::exchange(state_->failure, nullptr));
}

} // namespace nerul
