/*
 * Checks three calculations that need no running call: connection quality from statistics, the
 * video level asked for each track, and the layout of the tile grid. measure_stats returns a
 * sample along with its result, and the next call takes that sample to turn growing counters into
 * rates. The other two work from their arguments alone.
 */
#include <gtest/gtest.h>

#include "calls/stats.hpp"
#include "calls/subscriptions.hpp"

namespace tegul::calls {
namespace {

using namespace std::chrono_literals;

// The default local id matches the relay candidate used further down. Round trip and jitter are in
// seconds, byte counts are running totals.
StatsEntry pair_entry(double rtt, std::uint64_t sent = 0, std::uint64_t received = 0, std::string local = "l1") {
  StatsEntry e;
  e.type = StatsEntry::Type::candidate_pair;
  e.nominated = true;
  e.state = "succeeded";
  e.current_round_trip_time = rtt;
  e.bytes_sent = sent;
  e.bytes_received = received;
  e.local_candidate_id = std::move(local);
  return e;
}

StatsEntry inbound(std::uint64_t received, std::int64_t lost, double jitter = 0.01) {
  StatsEntry e;
  e.type = StatsEntry::Type::inbound_rtp;
  e.kind = "audio";
  e.packets_received = received;
  e.packets_lost = lost;
  e.jitter = jitter;
  return e;
}

TEST(CallStats, QualityFollowsRoundTripAndLoss) {
  struct Case {
    double rtt;
    std::uint64_t lost;  // of 1000 in the interval
    std::uint8_t quality;
  };
  // Quality 1 is the best. Over 150 ms or over 10 lost per 1000 gives 2; over 300 ms or over 50
  // gives 3. The limits themselves still belong to the better step.
  for (auto c : {Case{0.150, 0, 1}, Case{0.151, 0, 2}, Case{0.301, 0, 3}, Case{0.1, 10, 1}, Case{0.1, 11, 2},
                 Case{0.1, 51, 3}}) {
    // Loss is taken between two measures, so the first one only sets the starting point. With 51
    // lost and 949 received, the interval has 1000 packets and a loss of 51 permille.
    auto first = measure_stats({pair_entry(c.rtt), inbound(0, 0)}, std::nullopt, plat::rt::Instant{0s});
    auto second = measure_stats({pair_entry(c.rtt), inbound(1000 - c.lost, static_cast<std::int64_t>(c.lost))},
                                first.sample, plat::rt::Instant{2s});
    EXPECT_EQ(second.stats.quality, c.quality) << c.rtt << " " << c.lost;
    EXPECT_EQ(second.stats.loss_permille, c.lost);
  }
}

TEST(CallStats, TheFirstMeasureHasNoRatesAndCountersGoingBackCountAsZero) {
  auto first = measure_stats({pair_entry(0.2, 100'000, 50'000), inbound(500, 5)}, std::nullopt, plat::rt::Instant{0s});
  EXPECT_EQ(first.stats.rtt_ms, 200u);
  EXPECT_EQ(first.stats.jitter_ms, 10u);
  EXPECT_FALSE(first.stats.send_kbps.has_value());
  EXPECT_FALSE(first.stats.loss_permille.has_value());
  EXPECT_EQ(first.stats.quality, 2);
  // 350,000 - 100,000 bytes over 2 s is 2,000,000 bits in 2 s, or 1000 kbit/s. The received bytes
  // went down and count as 0.
  auto second = measure_stats({pair_entry(0.2, 350'000, 10'000), inbound(100, 0)}, first.sample, plat::rt::Instant{2s});
  EXPECT_EQ(second.stats.send_kbps, 1000u);
  EXPECT_EQ(second.stats.receive_kbps, 0u) << "a restarted connection";
  EXPECT_FALSE(second.stats.loss_permille.has_value()) << "nothing received in the interval";
}

TEST(CallStats, NoVoiceNoJitterAndARelayIsNoticed) {
  StatsEntry relay;
  relay.type = StatsEntry::Type::local_candidate;
  relay.id = "l1";
  relay.candidate_type = "relay";
  // The relay is noticed because its id is the local candidate of the nominated pair.
  auto got = measure_stats({pair_entry(0.05), relay}, std::nullopt, plat::rt::Instant{0s});
  EXPECT_FALSE(got.stats.jitter_ms.has_value());
  EXPECT_TRUE(got.stats.relayed);
  EXPECT_EQ(got.stats.quality, 1);
  EXPECT_EQ(measure_stats({}, std::nullopt, plat::rt::Instant{0s}).stats, CallStats{});
}

TEST(SubscriptionPlan, ScreensFirstUpToTheLimitWithoutFocus) {
  std::vector<SubscriptionCandidate> c{{"a", false}, {"b", true}, {"c", false}, {"d", false},
                                       {"e", true},  {"f", false}, {"g", false}, {"h", false}};
  // The screens b and e get level 3, then a, c, d and f get 2 in list order until six are used.
  // The result keeps the order of the candidates, with 0 for those left out.
  EXPECT_EQ(plan_subscriptions(c, std::nullopt, 6), (std::vector<SubscriptionLevel>{2, 3, 2, 2, 3, 2, 0, 0}));
}

TEST(SubscriptionPlan, FocusedTilesComeFirstAndOthersShareWhatIsLeft) {
  std::vector<SubscriptionCandidate> six{{"A", false}, {"B", false}, {"C", false},
                                         {"D", false}, {"E", false}, {"F", false}};
  // The flag lets the tiles out of focus have video too: five others get level 1 each, three
  // others get 2.
  SubscriptionFocus focus{{{"A", false}}, true};
  EXPECT_EQ(plan_subscriptions(six, focus, 6), (std::vector<SubscriptionLevel>{3, 1, 1, 1, 1, 1}));
  std::vector<SubscriptionCandidate> four(six.begin(), six.begin() + 4);
  EXPECT_EQ(plan_subscriptions(four, focus, 6), (std::vector<SubscriptionLevel>{3, 2, 2, 2}));
  // No candidate is A's screen, and without the flag nobody else gets video.
  SubscriptionFocus screen_only{{{"A", true}, {"A", true}}, false};
  EXPECT_EQ(plan_subscriptions(four, screen_only, 6), (std::vector<SubscriptionLevel>{0, 0, 0, 0}));
  // With a limit of 2, the repeated B must not use up the place of C.
  SubscriptionFocus twice{{{"B", false}, {"B", false}, {"C", false}}, false};
  EXPECT_EQ(plan_subscriptions(four, twice, 2), (std::vector<SubscriptionLevel>{0, 3, 3, 0}))
      << "a pair already given counts once";
}

TEST(TileGrid, BestFillOfTheArea) {
  // Square tiles with gaps of 12. Five fit best in two rows, each (600 - 12) / 2 = 294 high, with
  // the shorter row first; nine in three rows get (600 - 24) / 3 = 192.
  EXPECT_EQ(tile_row_lengths(5, 1000, 600, 1, 12), (std::vector<std::uint32_t>{2, 3}));
  TileGrid five = tile_grid_fit(5, 1000, 600, 1, 12);
  EXPECT_EQ(five.columns, 3u);
  EXPECT_FLOAT_EQ(five.tile_width, 294);
  EXPECT_EQ(tile_row_lengths(9, 1000, 600, 1, 12), (std::vector<std::uint32_t>{3, 3, 3}));
  EXPECT_FLOAT_EQ(tile_grid_fit(9, 1000, 600, 1, 12).tile_width, 192);
  EXPECT_EQ(tile_row_lengths(1, 1000, 600, 1, 12), (std::vector<std::uint32_t>{1}));
  EXPECT_TRUE(tile_row_lengths(0, 1000, 600, 1, 12).empty());
  // The gaps alone are larger than this area; the width stops at 0 and does not go negative.
  TileGrid tiny = tile_grid_fit(3, 0.2f, 0.2f, 1, 12);
  EXPECT_EQ(tiny.columns, 1u);
  EXPECT_EQ(tiny.rows, 3u);
  EXPECT_EQ(tiny.tile_width, 0);
}

}  // namespace
}  // namespace tegul::calls
