/*
 * Checks the ring's two ends: order, behaviour when full or empty, bulk transfers that are cut
 * short, lifetime, and use from two threads. Except in the last test, both ends are used on one
 * thread, so the counts are exact.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "audio/ring.hpp"

namespace plat::audio {
namespace {

TEST(Ring, HoldsItsCapacityAndRefusesMore) {
    auto [in, out] = make_ring<int>(3);
    EXPECT_TRUE(in.push(1));
    EXPECT_TRUE(in.push(2));
    EXPECT_TRUE(in.push(3));
    EXPECT_FALSE(in.push(4)); // full: the newest is lost
    EXPECT_EQ(out.available(), 3u);
    EXPECT_EQ(out.pop(), 1);
    // Popping 1 freed one slot. The refused 4 was not kept anywhere, so 5 follows 3.
    EXPECT_TRUE(in.push(5));
    EXPECT_EQ(out.pop(), 2);
    EXPECT_EQ(out.pop(), 3);
    EXPECT_EQ(out.pop(), 5);
    EXPECT_EQ(out.pop(), std::nullopt);
}

// Seven samples pass through five slots, so the later ones must reuse room freed by the first pop.
TEST(Ring, BulkPushStopsAtFullAndBulkPopAtEmptyAcrossTheWrap) {
    auto [in, out] = make_ring<std::int16_t>(5);
    std::vector<std::int16_t> first{1, 2, 3, 4};
    EXPECT_EQ(in.push(std::span<const std::int16_t>(first)), 4u);
    std::int16_t two[2];
    EXPECT_EQ(out.pop(std::span(two)), 2u);
    std::vector<std::int16_t> second{5, 6, 7, 8, 9};
    EXPECT_EQ(in.push(std::span<const std::int16_t>(second)), 3u); // room for three: 5, 6, 7
    std::vector<std::int16_t> all(8, 0);
    // Eight are asked for, but only the two left over and the three just accepted are there.
    EXPECT_EQ(out.pop(std::span(all)), 5u);
    EXPECT_EQ(std::vector<std::int16_t>(all.begin(), all.begin() + 5), (std::vector<std::int16_t>{3, 4, 5, 6, 7}));
}

TEST(Ring, DiscardDropsTheOldest) {
    auto [in, out] = make_ring<int>(4);
    for (int i = 0; i < 4; ++i) in.push(i);
    EXPECT_EQ(out.discard(3), 3u);
    // Only the item 3 is left, so the count returned is what was dropped, not what was asked.
    EXPECT_EQ(out.discard(3), 1u);
    EXPECT_EQ(out.available(), 0u);
    EXPECT_EQ(in.free_slots(), 4u);
}

// The producer is destroyed at the end of the inner block, yet the item it pushed must still be
// readable.
TEST(Ring, AnEndOutlivesTheOther) {
    RingConsumer<int> out;
    {
        auto [in, consumer] = make_ring<int>(2);
        in.push(7);
        out = std::move(consumer);
    }
    EXPECT_EQ(out.pop(), 7);
}

TEST(Ring, OneProducerAndOneConsumerThreadSeeEveryItemInOrder) {
    constexpr int count = 200'000;
    // Far smaller than the item count, so the producer cannot run through without the consumer
    // making room.
    auto [in, out] = make_ring<int>(64);
    std::jthread producer([in = std::move(in)]() mutable {
        for (int i = 0; i < count;) {
            // The number advances only once it is accepted, so a full ring delays an item instead
            // of losing it.
            if (in.push(i)) ++i;
            else std::this_thread::yield();
        }
    });
    int expected = 0;
    while (expected < count) {
        if (auto v = out.pop()) {
            ASSERT_EQ(*v, expected);
            ++expected;
        } else {
            std::this_thread::yield();
        }
    }
}

} // namespace
} // namespace plat::audio
