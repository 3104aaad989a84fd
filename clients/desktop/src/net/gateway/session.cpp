/*
 * Turns a close code into a session outcome, a hello's interval into a tick period and a count of
 * attempts into a wait, touching no state but the caller's resume state.
 */
#include "net/gateway/session.hpp"

namespace tegul::net {

GatewaySessionEnd gateway_close_outcome(std::optional<std::uint16_t> code, GatewayResumeState& resume,
                                        const std::optional<std::string>& token_sent) {
  using Kind = GatewaySessionEnd::Kind;
  if (!code) return {Kind::Reconnect, std::nullopt};
  switch (*code) {
    case 4003:
    case 4007:
    case 4008:
      resume = GatewayResumeState{};
      // Only 4007 skips the supervisor's back-off; all three start a fresh identify.
      return {*code == 4007 ? Kind::ReconnectNow : Kind::Reconnect, std::nullopt};
    case 4004: return {Kind::AuthFailed, token_sent};
    default: return {Kind::Reconnect, std::nullopt};
  }
}

plat::rt::Duration gateway_heartbeat_period(std::uint64_t interval_ms) {
  // Periods past a century are held there: the first tick must stay representable.
  constexpr std::uint64_t longest_ms = 100ull * 365 * 24 * 3600 * 1000;
  std::uint64_t ms = std::clamp<std::uint64_t>(interval_ms, 1000, longest_ms);
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

plat::rt::Duration gateway_backoff(std::uint32_t attempts, plat::rt::WallTime now) {
  // The shift stops at 6, so a large count cannot overflow it; the 64 it gives is then cut to 60.
  std::int64_t base = std::min<std::int64_t>(std::int64_t{1} << std::min<std::uint32_t>(attempts, 6), 60);
  double jitter = 0.0;
  auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  if (since_epoch >= 0) {
    // With 3 attempts and a remainder of 500, jitter is 0.125 and the wait 8 s + 1 s.
    jitter = static_cast<double>((since_epoch % 1'000'000'000) % 1000) / 1000.0 * 0.25;
  }
  auto extra = std::chrono::nanoseconds(static_cast<std::int64_t>(static_cast<double>(base) * jitter * 1e9));
  return std::chrono::seconds(base) + extra;
}

}  // namespace tegul::net
