/*
 * Checks intervals, sleeps, clocks and select, mostly on a VirtualClock that the tests move with
 * advance, so due times can be compared exactly. Some tests poll try_tick without any task. Others
 * leave a task waiting, advance the clock and then drain, because the woken task runs only when
 * the main loop turns. Two tests use the system clock, and they allow for real time passing.
 */
#include <vector>

#include <gtest/gtest.h>

#include "runtime/clock.hpp"
#include "runtime/select.hpp"
#include "runtime/tests/support.hpp"

namespace plat::rt {
namespace {

using namespace std::chrono_literals;
using testing::drain;
using testing::run;

// Takes ticks until none is due and notes when each was due, not when it was taken: at 35 s, a
// catch_up interval of 10 s gives 10, 20 and 30.
std::vector<Duration> ticks_now(Interval &interval) {
    std::vector<Duration> due;
    while (auto tick = interval.try_tick()) {
        due.push_back(tick->since_start);
    }
    return due;
}

TEST(Interval, SkipAndCatchUpDifferWhenTheClockJumps) {
    VirtualClock clock;
    auto catch_up = Interval::after_period(clock, 10s, MissedTicks::catch_up);
    auto skip = Interval::after_period(clock, 10s, MissedTicks::skip);
    EXPECT_TRUE(ticks_now(catch_up).empty()) << "the first tick waits a full period";

    clock.advance(35s);
    EXPECT_EQ(ticks_now(catch_up), (std::vector<Duration>{10s, 20s, 30s}));
    EXPECT_EQ(ticks_now(skip), (std::vector<Duration>{10s}));
    EXPECT_EQ(catch_up.next_due().since_start, 40s);
    // After the late 10 s tick, skip passes over 20 and 30 but keeps to the multiples of its
    // period. The next tick is due at 40 s, not at 35 + 10 = 45 s.
    EXPECT_EQ(skip.next_due().since_start, 40s);

    clock.advance(5s);
    EXPECT_EQ(ticks_now(catch_up), (std::vector<Duration>{40s}));
    EXPECT_EQ(ticks_now(skip), (std::vector<Duration>{40s}));
}

TEST(Interval, ImmediateTimerFiresAtOnce) {
    VirtualClock clock;
    auto interval = Interval::immediate(clock, 100ms, MissedTicks::catch_up);
    // The first tick is due at 0 and the next at 100 ms. The clock has not moved, so the loop
    // stops after one.
    EXPECT_EQ(ticks_now(interval), (std::vector<Duration>{0ms}));
}

TEST(Interval, HugePeriodDoesNotOverflow) {
    VirtualClock clock;
    auto interval = Interval::after_period(clock, Duration::max(), MissedTicks::catch_up);
    EXPECT_EQ(interval.next_due().since_start, Duration::max());
    clock.advance(1000h);
    // A due time that had wrapped around would lie in the past and fire here.
    EXPECT_FALSE(interval.try_tick());
}

TEST(Interval, WaitingTaskWakesWhenVirtualTimeAdvances) {
    testing::app();
    VirtualClock clock;
    auto interval = Interval::after_period(clock, 1s, MissedTicks::skip);
    std::vector<Duration> seen;
    // Ends after three ticks, which is what lets the join at the end of the test finish.
    auto ticker = [](Interval &interval, std::vector<Duration> &seen) -> Task<void> {
        for (int i = 0; i < 3; ++i) {
            seen.push_back((co_await interval.tick()).since_start);
        }
    };
    auto handle = spawn(ticker(interval, seen));
    drain();
    EXPECT_TRUE(seen.empty());
    // One millisecond short of the period, to show that the wake-up is not early.
    clock.advance(999ms);
    drain();
    EXPECT_TRUE(seen.empty());
    clock.advance(1ms);
    drain();
    EXPECT_EQ(seen, (std::vector<Duration>{1s}));
    clock.advance(5s); // skip: one tick now, the rest of the missed ones dropped
    drain();
    EXPECT_EQ(seen, (std::vector<Duration>{1s, 2s}));
    // The clock stood at 6 s after the jump: the tick due at 2 s was delivered and those of 3 to 6
    // s were dropped, so the next one is 7 s.
    clock.advance(1s);
    drain();
    EXPECT_EQ(seen, (std::vector<Duration>{1s, 2s, 7s}));
    run(std::move(handle).join());
}

TEST(Sleep, DroppedSleeperLeavesNoAlarm) {
    testing::app();
    VirtualClock clock;
    auto handle = spawn([](Clock &clock) -> Task<void> { co_await sleep_for(clock, 10s); }(clock));
    drain();
    EXPECT_EQ(clock.pending_alarms(), 1u);
    handle.abort();
    drain();
    // The clock never moved, so the alarm was removed by the drop and not by going off.
    EXPECT_EQ(clock.pending_alarms(), 0u);
}

TEST(Sleep, SystemClockWakesASleeper) {
    testing::app();
    // The shortest real wait there is: this checks the wake-up path, not time.
    auto slept = [](Instant from) -> Task<bool> {
        auto woke = co_await sleep_for(system_clock(), Duration(1));
        // sleep_for gives the instant of waking, which must lie after the one read before the task
        // was started.
        co_return woke > from;
    };
    EXPECT_TRUE(run(slept(system_clock().now())));
}

TEST(Clock, WallTimeMovesWithVirtualTime) {
    VirtualClock clock(WallTime{} + 100s);
    clock.advance(1500ms);
    // The wall clock starts at 100 s and one advance of 1.5 s moves it along: 101.5 s.
    EXPECT_EQ(clock.wall_now(), WallTime{} + 101500ms);
}

TEST(Clock, TheSystemClockFollowsTheMachinesClocks) {
    Clock &clock = system_clock();
    const auto wall_gap = clock.wall_now() - std::chrono::system_clock::now();
    // The gap may have either sign because the two clocks are read one after the other, so its
    // absolute value is compared.
    EXPECT_LT(wall_gap < Duration::zero() ? -wall_gap : wall_gap, 1s);
    // A millisecond of the steady clock, spent without sleeping, is at least
    // a millisecond of the system clock.
    const Instant before = clock.now();
    // `before` is read ahead of this and the last now() after the loop, so the measured span
    // encloses the whole spin.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 1ms) {
    }
    EXPECT_GE(clock.now().since_start - before.since_start, 1ms);
}

TEST(Select, TakesOnlyTheReadySourceAndLeavesTheOthers) {
    testing::app();
    VirtualClock clock;
    auto [tx, rx] = channel<int>(4);
    auto heartbeat = Interval::after_period(clock, 1s, MissedTicks::catch_up);
    auto one_pass = [](Receiver<int> &rx, Interval &beat) -> Task<std::size_t> {
        auto got = co_await select(rx.recv_source(), beat.tick_source());
        // The index is the place in the select call: 0 for the channel, 1 for the heartbeat.
        co_return got.index();
    };
    ASSERT_TRUE(tx.try_send(1));
    EXPECT_EQ(run(one_pass(rx, heartbeat)), 0u);

    // Nothing ready: the select waits until the clock moves.
    auto waiting = spawn(one_pass(rx, heartbeat));
    drain();
    clock.advance(1s);
    EXPECT_EQ(run(std::move(waiting).value()), 1u);
    EXPECT_EQ(clock.pending_alarms(), 0u) << "the losing branch was disarmed";

    // Both ready: exactly one is taken per pass, the other stays ready.
    ASSERT_TRUE(tx.try_send(2));
    // The tick of 1 s was taken above; moving to 2 s makes the next one due while item 2 waits in
    // the channel.
    clock.advance(1s);
    auto first = run(one_pass(rx, heartbeat));
    auto second = run(one_pass(rx, heartbeat));
    // Which source goes first is left to chance, but the second pass must find the one the first
    // left alone.
    EXPECT_NE(first, second);
    EXPECT_EQ(rx.size(), 0u);
}

TEST(Select, PicksAtRandomAmongReadySources) {
    testing::app();
    auto [tx_a, rx_a] = channel<int>(64);
    auto [tx_b, rx_b] = channel<int>(64);
    std::array<int, 2> wins{0, 0};
    // Both channels have an item at every pass, and one is taken each time. Even a side that never
    // won would hold 40 items, below its 64, so no try_send is refused.
    for (int i = 0; i < 40; ++i) {
        tx_a.try_send(i);
        tx_b.try_send(i);
        auto index = run([](Receiver<int> &a, Receiver<int> &b) -> Task<std::size_t> {
            co_return (co_await select(a.recv_source(), b.recv_source())).index();
        }(rx_a, rx_b));
        ++wins[index];
    }
    // With an even pick, the odds of one side losing all 40 passes are about 2 in 2^40.
    EXPECT_GT(wins[0], 0);
    EXPECT_GT(wins[1], 0);
}

} // namespace
} // namespace plat::rt
