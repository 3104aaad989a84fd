#pragma once
// The call's connection figures from the statistics of its connections:
// round-trip time, received-voice loss and jitter, bit rates, relay use and a
// quality grade.

#include <optional>
#include <vector>

#include "calls/media_room.hpp"
#include "calls/records.hpp"
#include "runtime/clock.hpp"

namespace tegul::calls {

// The totals of the previous measurement.
struct StatsSample {
  plat::rt::Instant at;
  std::uint64_t packets_received = 0;
  std::uint64_t packets_lost = 0;
  std::uint64_t bytes_sent = 0;
  std::uint64_t bytes_received = 0;
};

struct StatsResult {
  CallStats stats;
  StatsSample sample;
};

StatsResult measure_stats(const std::vector<StatsEntry>& entries, const std::optional<StatsSample>& previous,
                          plat::rt::Instant now);

}  // namespace tegul::calls
