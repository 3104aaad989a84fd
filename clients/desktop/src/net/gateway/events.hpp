#pragma once
// The gateway client over the application's own events: the frames' events
// come from the record layer's dispatch, and the client adds Reconnecting,
// SessionExpired and TooLarge.

#include <string>

#include "net/api/client.hpp"
#include "net/gateway/session.hpp"
#include "net/records/gateway.hpp"
#include "runtime/channel.hpp"

namespace tegul::net {

struct RecordEvents {
  using Event = records::GatewayEvent;
  static std::optional<Event> parse(const GatewayPayload& frame) {
    return records::gateway_payload_parse(frame.op, frame.t, frame.d);
  }
  static std::optional<Event> ready_mutes(const GatewayPayload& frame) {
    auto mutes = records::ready_mutes_parse(frame.t, frame.d);
    if (!mutes) return std::nullopt;
    return Event(records::event::ReadyMutes{std::move(*mutes)});
  }
  static const std::string* ready_session_id(const Event& e) {
    const auto* ready = std::get_if<records::event::Ready>(&e);
    return ready && ready->payload ? &ready->payload->session_id : nullptr;
  }
  static bool is_resumed(const Event& e) { return std::holds_alternative<records::event::Resumed>(e); }
  static Event reconnecting() { return records::event::Reconnecting{}; }
  static Event session_expired() { return records::event::SessionExpired{}; }
  static Event too_large() { return records::event::TooLarge{}; }
};

// The application's gateway: what its gateway subscription runs with the
// sending end of its channel of 64 events.
plat::rt::Task<void> gateway_supervisor(std::string url, ApiClient client,
                                        plat::rt::Sender<records::GatewayEvent> events, GatewayOptions options = {});

}  // namespace tegul::net
