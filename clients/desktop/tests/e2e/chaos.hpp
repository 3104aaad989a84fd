#pragma once
// A chaos run's plan: the faults a fake service in trouble goes through while
// a person types, drawn from a seed so that a run can be played again. Every
// few seconds one fault, never two at once: the gateway closed or cut,
// malformed gateway messages, answers slow, lost or failing with 5xx for a
// few seconds, and once a long outage. The refused refresh that ends a run is
// not in the plan: it comes once everything typed has been stored.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tegul::e2e {

using Millis = std::chrono::milliseconds;

enum class FaultKind : std::uint8_t { gateway_close, gateway_reset, malformed, slow, lost, server_errors, outage };
inline constexpr std::size_t fault_kinds = 7;

struct Fault {
  Millis at{0};             // from the start of the run
  FaultKind kind = FaultKind::gateway_close;
  std::string order;        // the fake's control: "/_fake/" + order
  std::string value;        // its body
  Millis lasts{0};          // a switch is turned off (a body of "0") after this; an outage ends by itself
};

struct ChaosPlan {
  std::uint32_t seed = 0;
  Millis length{0};
  Millis typing_pace{0};      // from one typed message to the next, at least
  std::vector<Fault> faults;  // in order of `at`, none past `length`
};

// The plan of a run of that length. Four minutes hold a 20 s outage and a
// message typed every 2 s; a shorter run the same faults compressed, its
// outage shortened in step (never under 5 s) and its typing quicker (every
// second). A switch lasts at most 6 s, so that a message whose every attempt
// meets it still has its fourth attempt after it (1, 2 and 4 s apart).
ChaosPlan chaos_plan(std::uint32_t seed, Millis length);

const char* fault_name(FaultKind kind);
// One line a fault: "  12.3 s  lost 30 for 4.1 s".
std::string describe(const ChaosPlan& plan);

}  // namespace tegul::e2e
