#pragma once
// The lock-free figures that the interface feeds and the performance log's
// writer reads once a second: update, view and frame counters, the phase
// gauges and the cache statistics. Every feeding path is a few atomic
// operations, with no lock and no allocation.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/clock.hpp"

namespace tegul::perf {

using plat::rt::Duration;
using plat::rt::Instant;

// Swapped back to zero by every sample, except the last frame time.
struct PerfCounters {
  std::atomic<std::uint64_t> view_total{0};  // nanoseconds
  std::atomic<std::uint64_t> view_max{0};
  std::atomic<std::uint32_t> view_count{0};
  std::atomic<std::uint64_t> update_total{0};
  std::atomic<std::uint64_t> update_max{0};
  std::atomic<std::uint32_t> update_count{0};
  std::atomic<std::uint64_t> last_frame{0};  // from the start instant; 0 = no tick yet
  std::atomic<std::uint64_t> gap_sum{0};
  std::atomic<std::uint64_t> gap_max{0};
  std::atomic<std::uint32_t> frames{0};
  std::atomic<std::uint32_t> slow_frames{0};
};

// Set after every update, read without reset.
struct PerfGauges {
  std::atomic<std::uint8_t> screen_phase{0};   // 0 boot, 1 login, 2 chat
  std::atomic<std::uint8_t> gateway_state{0};  // 0 n/a, 1 connecting, 2 connected, 3 reconnecting
  std::atomic<std::uint64_t> messages_in_memory{0};
};

PerfCounters& perf_counters();
PerfGauges& perf_gauges();

// A duration as whole nanoseconds, 0 when negative.
std::uint64_t duration_ns(Duration d);

// One view build or one application update: total, count and maximum.
void perf_record_view(Duration took, PerfCounters& counters = perf_counters());
void perf_record_update(Duration took, PerfCounters& counters = perf_counters());

// One animation frame tick. Does nothing while the log is off.
void perf_frame_tick(Instant tick);
// The same against a given start instant and counters.
void perf_frame_tick_at(PerfCounters& counters, Instant started, Instant tick);

// The caches whose activity the log reports.
enum class Cache : std::uint8_t { anexo_disco, foto, miniatura, gif, historico, arte };
inline constexpr std::size_t cache_count = 6;
std::string_view cache_name(Cache cache);

struct CacheCounters {
  std::atomic<std::uint64_t> hits{0};
  std::atomic<std::uint64_t> misses{0};
  std::atomic<std::uint64_t> evictions{0};
  std::atomic<std::uint64_t> merges{0};
  std::atomic<std::uint64_t> bytes{0};  // current size, a gauge
};

class CacheStats {
 public:
  CacheCounters& operator[](Cache cache) { return caches_[static_cast<std::size_t>(cache)]; }

  struct Snapshot {
    Cache cache;
    std::uint64_t hits, misses, evictions, merges, bytes;
  };
  // The caches with activity since the previous snapshot, in their fixed
  // order: any counter above zero (each is swapped back to zero) or a size
  // other than the one last reported. Called by the log's writer only.
  std::vector<Snapshot> snapshot();

 private:
  std::array<CacheCounters, cache_count> caches_;
  std::array<std::uint64_t, cache_count> reported_bytes_{};
};

CacheStats& cache_stats();

}  // namespace tegul::perf
