#pragma once
// A small fixed set of worker threads for independent pieces of one long job (the measurements of a
// cleaning scan), and the group by which a caller hands pieces to it and waits for them.
//
// A group's waiter runs its own group's pieces that no worker has taken yet, so a piece may itself
// start a group and wait for it, and a pool without workers runs every piece on the waiting thread, in
// the order given. Pieces must not block on one another except through groups.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nerul {

class WorkPool {
public:
    /// Workers for a machine of this many cores: as many, at least 1 and at most `cap`.
    static std::size_t defaultWorkers(std::size_t cap = 8);

    /// Starts `workers` threads (none: the waiters do all the work). Fewer start when the system
    /// refuses more.
    explicit WorkPool(std::size_t workers);
    /// Lets the workers finish the pieces handed over and joins them.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    std::size_t workers() const { return threads_.size(); }

    class Group;

private:
    struct Queue;
    void work();

    std::shared_ptr<Queue> queue_;
    std::vector<std::thread> threads_;
};

/// Pieces handed to a pool (or, without one, run by `wait`). Not itself shared between threads: one
/// thread adds and waits.
class WorkPool::Group {
public:
    explicit Group(WorkPool* pool);
    /// Waits for the pieces still running.
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    void add(std::function<void()> piece);
    /// Runs the pieces no worker took yet, then waits until every piece has ended.
    void wait();

private:
    friend class WorkPool;
    struct State;
    WorkPool* pool_;
    std::shared_ptr<State> state_;
};

} // namespace nerul
