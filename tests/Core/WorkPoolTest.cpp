// The measuring pool: pieces run on workers and on the waiting thread, groups nest, failures reach the
// waiter, and a pool without workers runs everything in order on the waiter.

#include "Core/WorkPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <stdexcept>

using namespace nerul;

TEST(WorkPool, NestedGroupsEndWithEveryPieceRun) {
    for (const std::size_t workers : {0, 1, 4}) {
        WorkPool pool(workers);
        EXPECT_EQ(pool.workers(), workers);
        // Every outer piece starts a group of its own and waits for it, as a measurement split into
        // sub-folders does: with one worker, only the waiters' own help lets this end.
        std::vector<std::vector<int>> results(20);
        WorkPool::Group outer(&pool);
        for (std::size_t i = 0; i < results.size(); ++i)
            outer.add([&, i] {
                results[i].assign(30, 0);
                WorkPool::Group inner(&pool);
                for (std::size_t j = 0; j < results[i].size(); ++j)
                    inner.add([&, i, j] { results[i][j] = static_cast<int>(i * 100 + j); });
                inner.wait();
            });
        outer.wait();
        for (std::size_t i = 0; i < results.size(); ++i)
            for (std::size_t j = 0; j < results[i].size(); ++j)
                ASSERT_EQ(results[i][j], static_cast<int>(i * 100 + j)) << workers;
    }
}

TEST(WorkPool, WithoutWorkersThePiecesRunInOrderOnTheWaiter) {
    WorkPool pool(0);
    std::vector<int> order;
    const auto waiter = std::this_thread::get_id();
    bool elsewhere = false;
    WorkPool::Group group(&pool);
    for (int i = 0; i < 5; ++i)
        group.add([&, i] {
            order.push_back(i);
            elsewhere = elsewhere || std::this_thread::get_id() != waiter;
        });
    EXPECT_TRUE(order.empty());
    group.wait();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(elsewhere);
}

TEST(WorkPool, AFailingPieceReachesTheWaiterAfterTheOthersEnded) {
    WorkPool pool(3);
    std::atomic<int> ran{0};
    WorkPool::Group group(&pool);
    for (int i = 0; i < 50; ++i)
        group.add([&, i] {
            ++ran;
            if (i == 7) throw std::runtime_error("piece 7");
        });
    EXPECT_THROW(group.wait(), std::runtime_error);
    EXPECT_EQ(ran.load(), 50);
}
