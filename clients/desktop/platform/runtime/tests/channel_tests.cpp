/*
 * Exercises the bounded channel and the oneshot: refusal when full or closed, order of delivery,
 * waiting senders, and what losing one end means to the other. Tests that need no waiting call
 * try_send and try_recv directly; the others start tasks with spawn or spawn_on and turn the main
 * loop with drain and run. An end is closed by moving it into a local of a small block, whose
 * closing brace destroys it.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/channel.hpp"
#include "runtime/tests/support.hpp"
#include "runtime/worker.hpp"

namespace plat::rt {
namespace {

using testing::drain;
using testing::run;

TEST(Channel, TrySendOnFullChannelFailsAtOnceAndGivesTheItemBack) {
    auto [tx, rx] = channel<std::string>(2);
    ASSERT_TRUE(tx.try_send("a"));
    ASSERT_TRUE(tx.try_send("b"));
    // The error carries the refused item, so a caller that gave its string away gets it back for
    // another try.
    auto refused = tx.try_send("c");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().reason, SendFailure::full);
    EXPECT_EQ(refused.error().item, "c");

    // Receiving "a" frees one of the two slots, so the "c" that was refused now fits.
    EXPECT_EQ(rx.try_recv().value(), "a");
    EXPECT_TRUE(tx.try_send("c"));
}

TEST(Channel, TrySendAfterTheReceiverIsGoneReportsClosed) {
    auto [tx, rx] = channel<int>(1);
    { auto gone = std::move(rx); }
    // The one slot is still free, so this refusal can only come from the lost receiver.
    auto refused = tx.try_send(7);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().reason, SendFailure::closed);
    EXPECT_EQ(refused.error().item, 7);
    EXPECT_TRUE(tx.is_closed());
}

TEST(Channel, ZeroCapacityHoldsOneItem) {
    auto [tx, rx] = channel<int>(0);
    EXPECT_TRUE(tx.try_send(1));
    EXPECT_FALSE(tx.try_send(2));
}

TEST(Channel, ReceiverSeesEveryItemInOrderAndThenTheEnd) {
    testing::app();
    auto [tx, rx] = channel<int>(1);
    Worker producer("test-producer");
    // A capacity of 1 makes the producer wait for room on nearly every item.
    auto produce = [](Sender<int> out) -> Task<int> {
        int delivered = 0;
        for (int i = 0; i < 500; ++i) {
            // co_await binds tighter than the conditional: each send that reports success adds 1,
            // a refused one adds 0.
            delivered += co_await out.send(i) ? 1 : 0;
        }
        co_return delivered;
    };
    // The only Sender moves into the coroutine's by-value parameter and dies with that frame. This
    // is what ends the receive loop below; a sender kept here would leave the last recv waiting.
    auto sent = spawn_on(producer.executor(), [&produce, out = std::move(tx)]() mutable { return produce(std::move(out)); });
    auto received = run([](Receiver<int> &rx) -> Task<std::vector<int>> {
        std::vector<int> got;
        while (auto item = co_await rx.recv()) {
            got.push_back(*item);
        }
        co_return got;
    }(rx));
    ASSERT_EQ(received.size(), 500u);
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(received[i], i);
    }
    EXPECT_EQ(run(std::move(sent).value()), 500);
}

TEST(Channel, ItemsOfEachOfSeveralProducersArriveInTheirOrder) {
    testing::app();
    auto [tx, rx] = channel<std::pair<int, int>>(4);
    Worker first("test-first");
    Worker second("test-second");
    auto produce = [](Sender<std::pair<int, int>> out, int who) -> Task<void> {
        for (int i = 0; i < 300; ++i) {
            co_await out.send({who, i});
        }
    };
    // Each closure owns a copy of the sender. The original is dropped below, so the loop ends once
    // both producers are through.
    auto a = spawn_on(first.executor(), [=, tx = tx] { return produce(tx, 0); });
    auto b = spawn_on(second.executor(), [=, tx = tx] { return produce(tx, 1); });
    { auto dropped = std::move(tx); }
    auto counts = run([](Receiver<std::pair<int, int>> &rx) -> Task<std::array<int, 2>> {
        std::array<int, 2> next{0, 0};
        while (auto item = co_await rx.recv()) {
            // The two producers may interleave freely; only the order within one is fixed. (0,0),
            // (1,0), (0,1) passes, while (0,1) before (0,0) fails.
            EXPECT_EQ(item->second, next[item->first]);
            ++next[item->first];
        }
        co_return next;
    }(rx));
    EXPECT_EQ(counts[0], 300);
    EXPECT_EQ(counts[1], 300);
}

TEST(Channel, WaitingSendersAreServedInArrivalOrder) {
    testing::app();
    auto [tx, rx] = channel<int>(1);
    ASSERT_TRUE(tx.try_send(0));
    std::vector<JoinHandle<bool>> senders;
    for (int i = 1; i <= 3; ++i) {
        // The lambda is a temporary that is gone before the lazy coroutine runs. That is fine
        // because it captures nothing: the sender and the value are parameters, kept in the frame.
        senders.push_back(spawn([](Sender<int> out, int v) -> Task<bool> { co_return co_await out.send(v); }(tx, i)));
        drain(); // each sender is queued before the next one starts
    }
    EXPECT_FALSE(tx.try_send(99)) << "waiting senders keep the channel full";
    std::vector<int> got;
    // Item 0 comes from the buffer. Each receive then makes room for the longest waiting sender,
    // which gives 1, 2 and 3.
    for (int i = 0; i < 4; ++i) {
        got.push_back(run([](Receiver<int> &r) -> Task<int> { co_return *co_await r.recv(); }(rx)));
    }
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3}));
    for (auto &s : senders) {
        EXPECT_TRUE(run(std::move(s).value()));
    }
}

TEST(Channel, WaitingSenderLearnsThatTheReceiverWentAway) {
    testing::app();
    auto [tx, rx] = channel<int>(1);
    ASSERT_TRUE(tx.try_send(1));
    auto waiting = spawn([](Sender<int> out) -> Task<bool> { co_return co_await out.send(2); }(tx));
    drain();
    { auto gone = std::move(rx); }
    // The send was already queued when the receiver went; it ends with false instead of waiting
    // on.
    EXPECT_FALSE(run(std::move(waiting).value()));
}

TEST(Channel, DroppedWaitingSenderLeavesNoItemBehind) {
    testing::app();
    auto [tx, rx] = channel<int>(1);
    ASSERT_TRUE(tx.try_send(1));
    auto waiting = spawn([](Sender<int> out) -> Task<bool> { co_return co_await out.send(2); }(tx));
    drain();
    waiting.abort();
    drain();
    EXPECT_EQ(rx.try_recv().value(), 1);
    EXPECT_EQ(rx.try_recv().error(), RecvFailure::empty) << "the dropped send put nothing in";
    // The slot is free again, so no place stayed reserved for the dropped sender.
    EXPECT_TRUE(tx.try_send(3));
}

TEST(Oneshot, GivesTheValueOrTheEndWhenTheSenderWentAway) {
    testing::app();
    auto [tx, rx] = oneshot<std::string>();
    EXPECT_TRUE(tx.send("done"));
    // A oneshot takes one value; the second send is refused and the receiver still gets "done".
    EXPECT_FALSE(tx.send("again"));
    EXPECT_EQ(run([](OneshotReceiver<std::string> r) -> Task<std::optional<std::string>> {
                  co_return co_await r;
              }(std::move(rx))),
              "done");

    auto [tx2, rx2] = oneshot<int>();
    auto waiting = spawn([](OneshotReceiver<int> r) -> Task<std::optional<int>> { co_return co_await r; }(std::move(rx2)));
    drain();
    { auto gone = std::move(tx2); }
    EXPECT_EQ(run(std::move(waiting).value()), std::nullopt);
}

} // namespace
} // namespace plat::rt
