/*
 * Turns a seed and a run length into a timed list of faults, and that list into text. chaos_plan
 * fixes the outage's time first, then walks forward from the start, laying other faults with a
 * drawn gap after each and stepping over the outage. A single Draw supplies every random choice,
 * so adding, removing or reordering a draw changes what each seed yields from there on.
 */
#include "chaos.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

namespace tegul::e2e {

namespace {

using namespace std::chrono_literals;

constexpr Millis full_length = 240s;
constexpr Millis full_outage = 20s;
constexpr Millis shortest_outage = 5s;
constexpr Millis longest_switch = 6s;

// Draws that read the same on every standard library (the distributions of
// <random> may not).
struct Draw {
  explicit Draw(std::uint32_t seed) : engine(seed) {}
  // Both ends are included: between(20, 40) spans 21 values, so an engine output of 50 gives 50 %
  // 21 = 8 and returns 28. A low above high breaks the span.
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(engine() % static_cast<std::uint64_t>(high - low + 1));
  }
  Millis between(Millis low, Millis high) { return Millis(between(low.count(), high.count())); }
  // The result refers into choices. Callers here pass a temporary array, so they must use the
  // result within the same statement.
  template <class T, std::size_t N>
  const T& one_of(const std::array<T, N>& choices) {
    return choices[static_cast<std::size_t>(between(0, static_cast<std::int64_t>(N) - 1))];
  }
  std::mt19937 engine;
};

Millis scaled(Millis full, double scale) { return Millis(static_cast<std::int64_t>(static_cast<double>(full.count()) * scale)); }

Fault draw_fault(Draw& draw, FaultKind kind, double scale) {
  Fault f;
  f.kind = kind;
  f.order = fault_name(kind);
  // The floor keeps switches long enough to be met: a 36 s run has scale 0.15 but draws 1.2 to 2.4
  // s here, not 0.45 to 0.9 s.
  const double switch_scale = std::max(scale, 0.4);
  switch (kind) {
    case FaultKind::gateway_close:
      f.value = std::to_string(draw.one_of(std::array<int, 5>{1000, 1001, 1011, 4000, 4007}));
      break;
    case FaultKind::gateway_reset: break;
    case FaultKind::malformed:
      f.value = draw.one_of(std::array<const char*, 4>{"junk", "oversize", "bad-utf8", "reserved-bits"});
      break;
    case FaultKind::slow:
      // Past the client's idle limit of 10 s now and then.
      f.value = std::to_string(draw.between(1500, 12000));
      f.lasts = std::min(draw.between(scaled(3s, switch_scale), scaled(6s, switch_scale)), longest_switch);
      break;
    case FaultKind::lost:
      f.value = std::to_string(draw.between(20, 40));
      f.lasts = std::min(draw.between(scaled(3s, switch_scale), scaled(6s, switch_scale)), longest_switch);
      break;
    case FaultKind::server_errors:
      f.value = std::to_string(draw.between(30, 60));
      f.lasts = std::min(draw.between(scaled(3s, switch_scale), scaled(6s, switch_scale)), longest_switch);
      break;
    // chaos_plan fills in the outage itself, since its length and time are not drawn like the
    // others.
    case FaultKind::outage: break;
  }
  return f;
}

}  // namespace

// inject appends these names to "/_fake/" to reach the fake's controls, so they must match what it
// accepts.
const char* fault_name(FaultKind kind) {
  switch (kind) {
    case FaultKind::gateway_close: return "gateway-close";
    case FaultKind::gateway_reset: return "gateway-reset";
    case FaultKind::malformed: return "gateway-malformed";
    case FaultKind::slow: return "slow";
    case FaultKind::lost: return "lose";
    case FaultKind::server_errors: return "server-errors";
    case FaultKind::outage: return "outage";
  }
  return "?";
}

ChaosPlan chaos_plan(std::uint32_t seed, Millis length) {
  Draw draw(seed);
  // Capped at 1, so a run beyond 240 s gets more faults, not longer ones.
  const double scale = std::min(1.0, static_cast<double>(length.count()) / static_cast<double>(full_length.count()));
  ChaosPlan plan{seed, length, std::max(scaled(2s, scale), Millis(1s)), {}};
  const double gap_scale = std::max(scale, 0.35);

  Fault outage;
  outage.kind = FaultKind::outage;
  outage.order = fault_name(FaultKind::outage);
  outage.lasts = std::max(scaled(full_outage, scale), shortest_outage);
  outage.value = std::to_string(outage.lasts.count());
  // Drawn before any other fault, because the loop below has to keep clear of it. For 36 s it
  // falls between 10.8 and 19.8 s.
  outage.at = draw.between(scaled(length, 0.3), scaled(length, 0.55));

  // The other kinds come in turns, each turn in a drawn order, so that a
  // short run meets every one of them.
  std::vector<FaultKind> turn;
  bool outage_placed = false;
  for (Millis at = draw.between(scaled(4s, gap_scale), scaled(9s, gap_scale));;) {
    // A fault starting now could last the full 6 s and run into the outage, so the outage goes in
    // instead. With the outage at 15 s, a fault due at 9.5 s is dropped, since 9.5 + 6 passes 15.
    if (!outage_placed && at + longest_switch >= outage.at) {
      plan.faults.push_back(outage);
      outage_placed = true;
      // The service needs a moment to listen again before the next fault.
      at = outage.at + outage.lasts + 2s + draw.between(scaled(4s, gap_scale), scaled(9s, gap_scale));
      continue;
    }
    if (turn.empty()) {
      turn = {FaultKind::gateway_close, FaultKind::gateway_reset, FaultKind::malformed,
              FaultKind::slow, FaultKind::lost, FaultKind::server_errors};
      // A hand-written shuffle, because std::shuffle may order the same engine's output
      // differently between libraries.
      for (std::size_t i = turn.size(); i > 1; --i) {
        std::swap(turn[i - 1], turn[static_cast<std::size_t>(draw.between(0, static_cast<std::int64_t>(i) - 1))]);
      }
    }
    Fault f = draw_fault(draw, turn.back(), scale);
    f.at = at;
    // The loop's only way out: the first fault that would end after the run is discarded.
    if (f.at + f.lasts > length) break;
    turn.pop_back();
    plan.faults.push_back(f);
    at = f.at + f.lasts + draw.between(scaled(4s, gap_scale), scaled(9s, gap_scale));
  }
  if (!outage_placed && outage.at + outage.lasts <= length) plan.faults.push_back(outage);
  return plan;
}

std::string describe(const ChaosPlan& plan) {
  char line[160];
  std::snprintf(line, sizeof line, "chaos: seed %u, %.1f s, a message every %.1f s, %zu faults\n", plan.seed,
                static_cast<double>(plan.length.count()) / 1000.0,
                static_cast<double>(plan.typing_pace.count()) / 1000.0, plan.faults.size());
  std::string out = line;
  for (const Fault& f : plan.faults) {
    // The buffer is reused for each piece, so it must be appended to out before the next snprintf.
    // A gateway reset has no value, and its separating space is left out too.
    std::snprintf(line, sizeof line, "  %6.1f s  %s%s%s", static_cast<double>(f.at.count()) / 1000.0, f.order.c_str(),
                  f.value.empty() ? "" : " ", f.value.c_str());
    out += line;
    if (f.lasts.count() > 0) {
      std::snprintf(line, sizeof line, " for %.1f s", static_cast<double>(f.lasts.count()) / 1000.0);
      out += line;
    }
    out += "\n";
  }
  return out;
}

}  // namespace tegul::e2e
