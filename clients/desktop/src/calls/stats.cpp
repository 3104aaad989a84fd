/*
 * Reduces the statistics entries of one moment to a CallStats, using the totals of the previous
 * measurement for loss and bit rates. The caller keeps the returned sample and passes it to the
 * next call; without one, loss and rates stay unset and the grade rests on round-trip time alone.
 */
#include "calls/stats.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace tegul::calls {

namespace {

// Negative values become 0 and values too large become the maximum, so the cast stays in range.
std::uint32_t to_u32(double v) {
  v = std::round(v);
  return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

}  // namespace

StatsResult measure_stats(const std::vector<StatsEntry>& entries, const std::optional<StatsSample>& previous,
                          plat::rt::Instant now) {
  std::uint64_t received = 0, lost = 0, sent_bytes = 0, received_bytes = 0;
  bool inbound_audio = false;
  double jitter = 0;
  std::optional<double> rtt;
  std::set<std::string> local_ids;
  for (const auto& e : entries) {
    if (e.type == StatsEntry::Type::inbound_rtp && e.kind == "audio") {
      inbound_audio = true;
      received += e.packets_received;
      lost += e.packets_lost > 0 ? static_cast<std::uint64_t>(e.packets_lost) : 0;
      jitter = std::max(jitter, e.jitter);
    } else if (e.type == StatsEntry::Type::candidate_pair && e.nominated && e.state == "succeeded") {
      // A time of zero counts as not measured and leaves rtt unset, which later gives grade 0.
      if (e.current_round_trip_time > 0) rtt = std::max(rtt.value_or(0.0), e.current_round_trip_time);
      sent_bytes += e.bytes_sent;
      received_bytes += e.bytes_received;
      local_ids.insert(e.local_candidate_id);
    }
  }
  CallStats s;
  // A second pass, because a local candidate may be listed before the pair that names it.
  for (const auto& e : entries) {
    if (e.type == StatsEntry::Type::local_candidate && local_ids.contains(e.id) && e.candidate_type == "relay") {
      s.relayed = true;
    }
  }
  if (rtt) s.rtt_ms = to_u32(*rtt * 1000);
  if (inbound_audio) s.jitter_ms = to_u32(jitter * 1000);

  double dt = previous ? std::chrono::duration<double>(now.since_start - previous->at.since_start).count() : 0;
  if (previous && dt > 0) {
    // A total that shrank counts as no change; the unsigned subtraction would otherwise wrap to a
    // huge number. With 3 lost and 97 received since the last sample, the loss is 30 permille.
    std::uint64_t lost_now = lost > previous->packets_lost ? lost - previous->packets_lost : 0;
    std::uint64_t received_now = received > previous->packets_received ? received - previous->packets_received : 0;
    if (lost_now + received_now > 0) s.loss_permille = static_cast<std::uint32_t>(lost_now * 1000 / (lost_now + received_now));
    auto kbps = [dt](std::uint64_t now_total, std::uint64_t before) {
      std::uint64_t delta = now_total > before ? now_total - before : 0;
      return to_u32(static_cast<double>(delta) * 8 / 1000 / dt);
    };
    s.send_kbps = kbps(sent_bytes, previous->bytes_sent);
    s.receive_kbps = kbps(received_bytes, previous->bytes_received);
    if (!s.rtt_ms) {
      s.quality = 0;
    } else if (*s.rtt_ms >= 301 || s.loss_permille.value_or(0) >= 51) {
      // The worse of the two figures decides: 100 ms with 20 permille lost gives 2.
      s.quality = 3;
    } else if (*s.rtt_ms >= 151 || s.loss_permille.value_or(0) >= 11) {
      s.quality = 2;
    } else {
      s.quality = 1;
    }
  } else {
    s.quality = !s.rtt_ms ? 0 : *s.rtt_ms > 300 ? 3 : *s.rtt_ms < 151 ? 1 : 2;
  }
  return {s, StatsSample{now, received, lost, sent_bytes, received_bytes}};
}

}  // namespace tegul::calls
