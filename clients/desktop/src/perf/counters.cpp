/*
 * Collects timing and cache figures in atomics that several threads can feed at once. View and
 * update times share one recorder, frame ticks become gaps between neighbouring ticks, and cache
 * activity is drained into snapshots. The counters, gauges and cache statistics each have one
 * process-wide object, built on first use.
 */
#include "perf/counters.hpp"

#include <limits>

#include "perf/log.hpp"

namespace tegul::perf {
namespace {

void raise_max(std::atomic<std::uint64_t>& max, std::uint64_t value) {
  std::uint64_t seen = max.load();
  // A failed exchange reloads seen, so the loop ends once value is stored or another thread has
  // stored one at least as large.
  while (value > seen && !max.compare_exchange_weak(seen, value)) {
  }
}

void record(std::atomic<std::uint64_t>& total, std::atomic<std::uint64_t>& max,
            std::atomic<std::uint32_t>& count, Duration took) {
  const std::uint64_t ns = duration_ns(took);
  total.fetch_add(ns);
  count.fetch_add(1);
  raise_max(max, ns);
}

constexpr std::uint64_t ns_per_ms = 1'000'000;

}  // namespace

PerfCounters& perf_counters() {
  static PerfCounters counters;
  return counters;
}

PerfGauges& perf_gauges() {
  static PerfGauges gauges;
  return gauges;
}

// Unclamped, a negative count would turn into a huge unsigned value and stick as a maximum.
std::uint64_t duration_ns(Duration d) { return d.count() < 0 ? 0 : static_cast<std::uint64_t>(d.count()); }

void perf_record_view(Duration took, PerfCounters& c) { record(c.view_total, c.view_max, c.view_count, took); }

void perf_record_update(Duration took, PerfCounters& c) {
  record(c.update_total, c.update_max, c.update_count, took);
}

void perf_frame_tick(Instant tick) {
  if (auto started = perf_started_at()) perf_frame_tick_at(perf_counters(), *started, tick);
}

void perf_frame_tick_at(PerfCounters& c, Instant started, Instant tick) {
  std::uint64_t t = tick < started ? 0 : duration_ns(tick.since_start - started.since_start);
  if (t == 0) t = 1;  // 0 means that there was no tick yet
  const std::uint64_t previous = c.last_frame.exchange(t);
  c.frames.fetch_add(1);
  if (previous == 0) return;  // the first tick has no gap
  // last_frame already holds t, so the gap after a pause is measured from the tick that ended it.
  // Gaps of 16, 30 and 300 ms count as normal, slow and skipped.
  const std::uint64_t gap = t > previous ? t - previous : 0;
  if (gap > 250 * ns_per_ms) return;  // a pause, not a slow frame
  c.gap_sum.fetch_add(gap);
  raise_max(c.gap_max, gap);
  if (gap > 25 * ns_per_ms) c.slow_frames.fetch_add(1);
}

std::string_view cache_name(Cache cache) {
  // Must keep the order of the enumerators, whose value is the index.
  static constexpr std::string_view names[cache_count] = {"anexo_disco", "foto", "miniatura",
                                                          "gif",         "historico", "arte"};
  return names[static_cast<std::size_t>(cache)];
}

std::vector<CacheStats::Snapshot> CacheStats::snapshot() {
  std::vector<Snapshot> active;
  for (std::size_t i = 0; i < cache_count; ++i) {
    CacheCounters& c = caches_[i];
    Snapshot s{static_cast<Cache>(i), c.hits.exchange(0), c.misses.exchange(0), c.evictions.exchange(0),
               c.merges.exchange(0), c.bytes.load()};
    // A cache that only shrinks to zero bytes is still reported once.
    if (s.hits == 0 && s.misses == 0 && s.evictions == 0 && s.merges == 0 && s.bytes == reported_bytes_[i]) {
      continue;
    }
    reported_bytes_[i] = s.bytes;
    active.push_back(s);
  }
  return active;
}

CacheStats& cache_stats() {
  static CacheStats stats;
  return stats;
}

}  // namespace tegul::perf
