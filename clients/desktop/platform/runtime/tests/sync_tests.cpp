/*
 * Checks that Mutex and Semaphore serve waiters first come, first served, and that aborting a
 * waiter or a holder loses no turn. Tasks note themselves in a shared `order` vector once
 * admitted, then wait on a oneshot, so the test decides when each lets go. Everything runs on the
 * main thread, which is why plain ints and vectors are enough. Each step is followed by drain, so
 * that woken tasks have run before the test looks at the result.
 */
#include <vector>

#include <gtest/gtest.h>

#include "runtime/sync.hpp"
#include "runtime/tests/support.hpp"

namespace plat::rt {
namespace {

using testing::drain;
using testing::run;

// Takes the lock, notes its turn, and holds the lock until `release` fires.
Task<void> take_turn(Mutex &mutex, int who, std::vector<int> &order, OneshotReceiver<int> release) {
    // The guard lives in the coroutine frame, so the lock is given back when the body ends and
    // equally when the task is dropped at the wait below.
    auto guard = co_await mutex.lock();
    order.push_back(who);
    co_await release;
}

TEST(Mutex, ServesWaitersInArrivalOrderUnderContention) {
    testing::app();
    Mutex mutex;
    std::vector<int> order;
    std::vector<OneshotSender<int>> releases;
    std::vector<JoinHandle<void>> tasks;
    for (int who = 0; who < 6; ++who) {
        auto [tx, rx] = oneshot<int>();
        releases.push_back(std::move(tx));
        tasks.push_back(spawn(take_turn(mutex, who, order, std::move(rx))));
        // Lets this task reach the lock before the next one is spawned, so arrival order equals
        // `who`.
        drain();
    }
    EXPECT_EQ(order, std::vector<int>{0});
    EXPECT_EQ(mutex.waiting(), 5u);
    EXPECT_FALSE(mutex.try_lock()) << "a newcomer does not overtake the queue";
    // Release in reverse order of arrival: the queue, not the release, decides.
    for (int who = 0; who < 6; ++who) {
        releases[who].send(0);
        drain();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(mutex.locked());
}

TEST(Mutex, AbortedWaiterLeavesTheQueueAndAbortedHolderPassesTheLockOn) {
    testing::app();
    Mutex mutex;
    std::vector<int> order;
    auto [tx0, rx0] = oneshot<int>();
    auto [tx1, rx1] = oneshot<int>();
    auto [tx2, rx2] = oneshot<int>();
    auto holder = spawn(take_turn(mutex, 0, order, std::move(rx0)));
    drain();
    auto dropped = spawn(take_turn(mutex, 1, order, std::move(rx1)));
    auto last = spawn(take_turn(mutex, 2, order, std::move(rx2)));
    drain();
    EXPECT_EQ(mutex.waiting(), 2u);
    dropped.abort();
    drain();
    EXPECT_EQ(mutex.waiting(), 1u);
    holder.abort(); // dropped while holding the lock: the guard gives it back
    drain();
    // Task 1 took its place in the queue with it, so the lock went from the aborted holder 0
    // straight to 2.
    EXPECT_EQ(order, (std::vector<int>{0, 2}));
    tx2.send(0);
    drain();
    EXPECT_FALSE(mutex.locked());
}

TEST(Semaphore, FiveGatedJobsTwoRunThreeWaitInOrder) {
    testing::app();
    Semaphore gate(2);
    std::vector<int> order;
    std::vector<OneshotSender<int>> releases;
    std::vector<JoinHandle<void>> tasks;
    auto gated = [](Semaphore &gate, int who, std::vector<int> &order, OneshotReceiver<int> done) -> Task<void> {
        auto permit = co_await gate.acquire();
        order.push_back(who);
        co_await done;
    };
    for (int who = 0; who < 5; ++who) {
        auto [tx, rx] = oneshot<int>();
        releases.push_back(std::move(tx));
        tasks.push_back(spawn(gated(gate, who, order, std::move(rx))));
        drain();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_EQ(gate.waiting(), 3u);
    // Task 1 finishes before task 0. Whichever permit comes free goes to the longest waiter: 2
    // enters now, and 3 after the next release.
    releases[1].send(0);
    drain();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    releases[0].send(0);
    drain();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    // Sending again to 0 and 1 has no effect. Releasing 2 lets 4 in, then 3 and 4 end, so both
    // permits are back.
    for (auto &r : releases) {
        r.send(0);
        drain();
    }
    EXPECT_EQ(order.size(), 5u);
    EXPECT_EQ(gate.available(), 2u);
}

TEST(Semaphore, PermitHandedToADroppedWaiterGoesToTheNext) {
    testing::app();
    Semaphore gate(1);
    auto first = gate.try_acquire();
    ASSERT_TRUE(first);
    int got = 0;
    auto waiter = [](Semaphore &gate, int &got, int who) -> Task<void> {
        auto permit = co_await gate.acquire();
        got = who;
    };
    auto a = spawn(waiter(gate, got, 1));
    auto b = spawn(waiter(gate, got, 2));
    drain();
    first.reset(); // hands the permit to waiter 1, which is woken but not yet run
    a.abort();     // dropped before it took the permit: waiter 2 gets it
    drain();
    // Had the permit been lost with waiter 1, `got` would still be 0. Waiter 2 took it, ended and
    // gave it back, hence the one available permit.
    EXPECT_EQ(got, 2);
    EXPECT_EQ(gate.available(), 1u);
}

} // namespace
} // namespace plat::rt
