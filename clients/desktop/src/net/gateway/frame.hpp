#pragma once
// The frames of the gateway: one JSON value per websocket text message.
//
//   op 0 dispatch (service), 1 heartbeat (client), 2 identify (client),
//   3 resume (client), 4 hello (service), 5 heartbeat acknowledgement (service)

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "config/version.hpp"
#include "json/value.hpp"

namespace tegul::net {

struct GatewayPayload {
  std::uint8_t op = 0;
  std::optional<json::Value> d;
  std::optional<std::uint64_t> s;
  std::optional<std::string> t;
};

struct ClientProperties {
  std::string os = tegul::system_word;
  std::string device = "Tegul";
  std::string client_version = tegul::version;
};

struct IdentifyPayload {
  std::string token;
  ClientProperties properties;
};

struct ResumePayload {
  std::string token;
  std::string session_id;
  std::uint64_t sequence = 0;
};

// What a session keeps for resuming: the last READY's session id and the
// highest sequence number seen since.
struct GatewayResumeState {
  std::optional<std::string> session_id;
  std::uint64_t sequence = 0;
};

// Compact JSON, keys "op", "d", "s", "t"; "d" always, "s" and "t" only when set.
void write_gateway_frame(const GatewayPayload& frame, std::string& out);
std::string gateway_frame_text(const GatewayPayload& frame);

json::Value client_properties_to_value(const ClientProperties& properties);
json::Value identify_payload_to_value(const IdentifyPayload& payload);
json::Value resume_payload_to_value(const ResumePayload& payload);

// Identify without a kept session id, resume with it.
GatewayPayload gateway_auth_frame(const GatewayResumeState& resume, std::string access_token);

// One frame read from a whole text (object or four-element array form).
tl::expected<GatewayPayload, std::string> read_gateway_frame(std::string_view text);

}  // namespace tegul::net
