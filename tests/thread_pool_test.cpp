#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "thread_pool.h"

using platform::ThreadPool;

TEST(ThreadPool, ThreadCounts) {
    struct Case {
        const char* text;
        std::optional<int> count;
    } cases[] = {{"1", 1}, {"8", 8}, {"1024", 1024}, {"0", std::nullopt}, {"-3", std::nullopt},
                 {"1025", std::nullopt}, {"4x", std::nullopt}, {"", std::nullopt}, {" 4", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(platform::parseThreadCount(c.text), c.count) << c.text;

    const int cores = platform::defaultThreadCount(nullptr);
    EXPECT_GE(cores, 1);
    EXPECT_EQ(platform::defaultThreadCount("3"), 3);
    EXPECT_EQ(platform::defaultThreadCount("none"), cores);
    EXPECT_EQ(platform::threadCountOr(5), 5);
    EXPECT_GE(platform::threadCountOr(0), 1);
}

namespace {

// Work that takes longer for the early items, so that later ones finish first.
std::uint64_t busy(std::size_t i, std::size_t count) {
    std::uint64_t x = i + 1;
    for (std::size_t k = 0; k < (count - i) * 2000; ++k) x = x * 6364136223846793005ull + 1442695040888963407ull;
    return x;
}

}  // namespace

// Results come in order and are the ones of their items, whatever the thread count;
// the items started and not yet taken never cost more than the budget (or one item).
TEST(ThreadPool, ResultsComeInOrderWithinTheBudget) {
    constexpr std::size_t count = 300;
    std::vector<std::uint64_t> expected;
    for (std::size_t i = 0; i < count; ++i) expected.push_back(busy(i, count));
    for (int threads : {1, 2, 8}) {
        ThreadPool pool(threads);
        std::atomic<std::int64_t> held{0}, most{0};
        std::vector<std::uint64_t> got;
        auto cost = [](std::size_t i) { return static_cast<std::int64_t>(i % 7 == 0 ? 5000 : 100); };
        platform::forEachInOrder<std::uint64_t>(
            pool, count, 1000, cost,
            [&](std::size_t i) {
                const std::int64_t now = held += cost(i);
                for (std::int64_t m = most; now > m && !most.compare_exchange_weak(m, now);) {
                }
                return busy(i, count);
            },
            [&](std::size_t i, std::uint64_t v) {
                EXPECT_EQ(i, got.size());
                got.push_back(v);
                held -= cost(i);
            });
        EXPECT_EQ(got, expected) << threads << " threads";
        EXPECT_LE(most.load(), 5000) << threads << " threads";
    }
}

// A failing item ends the run at its turn: every item before it was taken, none after
// it, and nothing still runs when the call returns.
TEST(ThreadPool, AFailureStopsTheRunAtItsTurn) {
    for (int threads : {1, 4}) {
        for (bool failInConsume : {false, true}) {
            ThreadPool pool(threads);
            std::atomic<int> running{0};
            std::vector<std::size_t> taken;
            auto run = [&] {
                platform::forEachInOrder<int>(
                    pool, 100, 1 << 20, [](std::size_t) { return 1; },
                    [&](std::size_t i) {
                        ++running;
                        busy(i, 100);
                        --running;
                        if (!failInConsume && i == 40) throw std::runtime_error("item 40");
                        return static_cast<int>(i);
                    },
                    [&](std::size_t i, int) {
                        if (failInConsume && i == 40) throw std::runtime_error("item 40");
                        taken.push_back(i);
                    });
            };
            EXPECT_THROW(run(), std::runtime_error);
            EXPECT_EQ(running.load(), 0);
            ASSERT_EQ(taken.size(), 40u) << threads << " threads";
            for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
        }
    }
}

// A slow item at the head does not keep the threads from the items after it: here the
// first one waits until a thousand later ones are done, far more than four a thread.
TEST(ThreadPool, ASlowFirstItemLetsTheOthersRun) {
    constexpr std::size_t count = 1500, awaited = 1000;
    ThreadPool pool(2);
    std::mutex mutex;
    std::condition_variable doneOne;
    std::size_t done = 0;
    bool reached = false;
    std::vector<std::size_t> taken;
    platform::forEachInOrder<std::size_t>(
        pool, count, 1 << 20, [](std::size_t) { return 1; },
        [&](std::size_t i) {
            std::unique_lock lock(mutex);
            if (i == 0) {
                // Bounded, so that a pool that cannot get there fails instead of hanging.
                reached = doneOne.wait_for(lock, std::chrono::seconds(60), [&] { return done >= awaited; });
            } else {
                ++done;
                doneOne.notify_all();
            }
            return i;
        },
        [&](std::size_t i, std::size_t v) {
            EXPECT_EQ(v, i);
            taken.push_back(i);
        });
    EXPECT_TRUE(reached);
    EXPECT_EQ(taken.size(), count);
}

// Of the items started, the threads take the costliest first, then in order: here one
// thread is held on the first item (the costliest, so whichever thread comes first
// takes it) while the other works through the rest, all started by then.
TEST(ThreadPool, TheCostliestStartedItemIsTakenFirst) {
    constexpr std::size_t count = 40;
    auto cost = [](std::size_t i) { return static_cast<std::int64_t>(i == 0 ? 1000 : i % 5 == 2 ? 100 + i % 3 : 1); };
    ThreadPool pool(2);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t started = 0, produced = 0;
    std::vector<std::size_t> order;  // the items as their work began, the first aside
    platform::forEachInOrder<std::size_t>(
        pool, count, 1 << 20, platform::InOrderWindow{}, cost,
        [&](std::size_t) {
            std::lock_guard lock(mutex);
            ++started;
            changed.notify_all();
        },
        [&](std::size_t i) {
            std::unique_lock lock(mutex);
            // Bounded, so that a pool that cannot get there fails instead of hanging.
            const auto limit = std::chrono::seconds(60);
            if (i == 0) {
                changed.wait_for(lock, limit, [&] { return produced == count - 1; });
            } else {
                order.push_back(i);
                changed.wait_for(lock, limit, [&] { return started == count; });
                ++produced;
                changed.notify_all();
            }
            return i;
        },
        [](std::size_t, std::size_t) {});
    ASSERT_EQ(order.size(), count - 1);
    // The other thread's first item was taken before everything had started.
    for (std::size_t k = 2; k < order.size(); ++k) {
        const std::size_t a = order[k - 1], b = order[k];
        EXPECT_TRUE(cost(a) > cost(b) || (cost(a) == cost(b) && a < b)) << a << " before " << b;
    }
}
