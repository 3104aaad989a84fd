#pragma once
// The gateway client: one session is one websocket connection from the
// connect to its end (hello, identify or resume, heartbeat, events); the
// supervisor runs sessions one after another, with back-off, resume and one
// token renewal after a refusal, for as long as the application listens.
//
// Both are generic over the application's event type through a traits type
// E that offers:
//   using Event = ...;
//   static std::optional<Event> parse(const GatewayPayload&);        // op 0 with a known event
//   static std::optional<Event> ready_mutes(const GatewayPayload&);  // sent right after READY
//   static const std::string* ready_session_id(const Event&);        // READY: its session id
//   static bool is_resumed(const Event&);
//   static Event reconnecting();
//   static Event session_expired();
//   static Event too_large();
//
// Neither writes a log: they report through their events, their outcome and
// the "gateway_connect" measure. Time comes from the clock they are given.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "net/api/decode.hpp"
#include "net/api/send.hpp"
#include "net/gateway/frame.hpp"
#include "net/gateway/socket.hpp"
#include "net/records/gateway.hpp"
#include "runtime/channel.hpp"
#include "runtime/clock.hpp"
#include "runtime/select.hpp"

namespace tegul::net {

struct GatewaySessionEnd {
  // TooLarge: the service sent a message above the 1 MiB limit.
  enum class Kind : std::uint8_t { AuthFailed, Reconnect, ReconnectNow, Stop, TooLarge };
  Kind kind = Kind::Reconnect;
  std::optional<std::string> token;  // AuthFailed: the access token the session sent

  friend bool operator==(const GatewaySessionEnd&, const GatewaySessionEnd&) = default;
};

struct GatewayOptions {
  plat::rt::Clock* clock = nullptr;  // the system clock when null
  GatewayTls tls;
};

// The outcome of a close message from the service; clears the resume state
// for 4003, 4007 and 4008.
GatewaySessionEnd gateway_close_outcome(std::optional<std::uint16_t> code, GatewayResumeState& resume,
                                        const std::optional<std::string>& token_sent);

// The heartbeat period of a hello: at least one second.
plat::rt::Duration gateway_heartbeat_period(std::uint64_t interval_ms);

// The back-off wait after `attempts` failed connects: min(2^min(k,6), 60) s,
// plus up to a quarter more taken from the wall clock's nanoseconds.
plat::rt::Duration gateway_backoff(std::uint32_t attempts, plat::rt::WallTime now);

namespace detail {
inline GatewaySessionEnd end_with(GatewaySessionEnd::Kind k) { return {k, std::nullopt}; }
}  // namespace detail

template <class E>
plat::rt::Task<GatewaySessionEnd> gateway_session(const std::string& url, const ApiClient& client,
                                                  plat::rt::Sender<typename E::Event>& events, std::uint32_t& attempts,
                                                  GatewayResumeState& resume, const GatewayOptions& options) {
  using Kind = GatewaySessionEnd::Kind;
  using MsgKind = SocketMessage::Kind;
  using detail::end_with;
  plat::rt::Clock& clock = options.clock ? *options.clock : plat::rt::system_clock();
  const plat::rt::Instant started = clock.now();

  auto socket = co_await GatewaySocket::connect(url, options.tls);
  if (!socket) co_return end_with(Kind::Reconnect);

  // The hello, within 10 seconds.
  std::optional<records::HelloPayload> hello;
  {
    plat::rt::Sleep limit(clock, plat::rt::saturating_add(clock.now(), std::chrono::seconds(10)));
    auto waiting = plat::rt::select(socket->incoming(), std::move(limit));
    auto first = co_await std::move(waiting);
    if (first.index() != 0) co_return end_with(Kind::Reconnect);
    auto& message = std::get<0>(first);
    if (message && message->kind == MsgKind::too_large) co_return end_with(Kind::TooLarge);
    if (!message || message->kind != MsgKind::text) co_return end_with(Kind::Reconnect);
    auto frame = read_gateway_frame(message->text);
    if (!frame || frame->op != 4 || !frame->d) co_return end_with(Kind::Reconnect);
    auto read = records::hello_payload_from_value(std::move(*frame->d));
    if (!read) co_return end_with(Kind::Reconnect);
    hello = *read;
  }

  const std::optional<std::string> token = api_token_get(client);
  if (!token) co_return GatewaySessionEnd{Kind::AuthFailed, std::nullopt};
  if (!socket->send_text(gateway_frame_text(gateway_auth_frame(resume, *token)))) co_return end_with(Kind::Reconnect);

  plat::rt::Interval heartbeat = plat::rt::Interval::after_period(
      clock, gateway_heartbeat_period(hello->heartbeat_interval), plat::rt::MissedTicks::catch_up);
  bool awaiting_ack = false;
  for (;;) {
    auto waiting = plat::rt::select(heartbeat.tick_source(), socket->incoming());
    auto next = co_await std::move(waiting);
    if (next.index() == 0) {
      if (awaiting_ack) co_return end_with(Kind::Reconnect);
      if (!socket->send_text(R"({"op":1,"d":null})")) co_return end_with(Kind::Reconnect);
      awaiting_ack = true;
      continue;
    }
    auto& message = std::get<1>(next);
    if (!message) co_return end_with(Kind::Reconnect);
    switch (message->kind) {
      case MsgKind::end:
      case MsgKind::error: co_return end_with(Kind::Reconnect);
      case MsgKind::too_large: co_return end_with(Kind::TooLarge);
      case MsgKind::close: co_return gateway_close_outcome(message->close_code, resume, token);
      case MsgKind::binary:
      case MsgKind::pong: continue;
      case MsgKind::text: break;
    }
    auto frame = read_gateway_frame(message->text);
    if (!frame) continue;
    if (frame->s) resume.sequence = std::max(resume.sequence, *frame->s);
    if (frame->op == 5) {
      awaiting_ack = false;
      continue;
    }
    auto event = E::parse(*frame);
    if (!event) continue;
    const std::string* session_id = E::ready_session_id(*event);
    const bool ready = session_id != nullptr;
    if (ready) {
      resume.session_id = *session_id;
      resume.sequence = 0;
    }
    if (ready || E::is_resumed(*event)) {
      auto elapsed = clock.now().since_start - started.since_start;
      record_measure("gateway_connect", static_cast<double>(elapsed.count()) / 1'000'000.0, {});
      attempts = 0;
    }
    if (!co_await events.send(std::move(*event))) co_return end_with(Kind::Stop);
    if (ready) {
      if (auto mutes = E::ready_mutes(*frame)) {
        if (!co_await events.send(std::move(*mutes))) co_return end_with(Kind::Stop);
      }
    }
  }
}

// Runs until the application stops listening, the session cannot be
// authenticated again, or the service sends more than a message may hold
// (the same message would come again on every connection, so it says so
// with too_large and ends instead of reconnecting for ever). A refresh that
// fails for a passing reason (no answer, a rate limit, a server fault) does
// not spend the one renewal: the supervisor backs off and tries again, so
// such a failure never signs the user out.
template <class E>
plat::rt::Task<void> gateway_supervisor(std::string url, ApiClient client, plat::rt::Sender<typename E::Event> events,
                                        GatewayOptions options = {}) {
  using Kind = GatewaySessionEnd::Kind;
  plat::rt::Clock& clock = options.clock ? *options.clock : plat::rt::system_clock();
  std::uint32_t attempts = 0;
  bool refresh_tried = false;
  GatewayResumeState resume;
  for (;;) {
    GatewaySessionEnd end = co_await gateway_session<E>(url, client, events, attempts, resume, options);
    bool back_off = false;
    switch (end.kind) {
      case Kind::Stop: co_return;
      case Kind::TooLarge:
        co_await events.send(E::too_large());
        co_return;
      case Kind::ReconnectNow: continue;
      case Kind::Reconnect:
        refresh_tried = false;
        back_off = true;
        break;
      case Kind::AuthFailed: {
        if (refresh_tried) {
          co_await events.send(E::session_expired());
          co_return;
        }
        auto refreshed = co_await api_refresh_session(client, end.token);
        if (!refreshed && refreshed.error().is(ServiceError::Kind::SessionExpired)) {
          co_await events.send(E::session_expired());
          co_return;
        }
        if (!refreshed && refreshed.error().is_passing()) {
          back_off = true;
        } else {
          refresh_tried = true;
        }
        break;
      }
    }
    if (!back_off) continue;
    if (!co_await events.send(E::reconnecting())) co_return;
    co_await plat::rt::sleep_for(clock, gateway_backoff(attempts, clock.wall_now()));
    if (attempts != std::numeric_limits<std::uint32_t>::max()) ++attempts;
  }
}

}  // namespace tegul::net
