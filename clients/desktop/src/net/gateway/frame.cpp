/*
 * Converts gateway frames between GatewayPayload and JSON text, and builds the frame that opens or
 * resumes a session. One field description serves both directions, so a change to it alters what
 * is sent and what is accepted. The token payloads become JSON values first and travel in the
 * frame's "d".
 */
#include "net/gateway/frame.hpp"

#include "json/json.hpp"

namespace tegul::net {

// "d" has no omit_when_none(), so a frame without data still writes the key, while unset "s" and
// "t" leave theirs out.
inline auto json_description(json::tag<GatewayPayload>) {
  using namespace json;
  return record<GatewayPayload>("GatewayPayload", required("op", &GatewayPayload::op),
                                optional("d", &GatewayPayload::d), optional("s", &GatewayPayload::s).omit_when_none(),
                                optional("t", &GatewayPayload::t).omit_when_none());
}


void write_gateway_frame(const GatewayPayload& frame, std::string& out) { json::write_to(out, frame); }

std::string gateway_frame_text(const GatewayPayload& frame) {
  std::string out;
  out.reserve(128);
  write_gateway_frame(frame, out);
  return out;
}

json::Value client_properties_to_value(const ClientProperties& p) {
  json::Object o;
  o.insert("os", p.os);
  o.insert("device", p.device);
  o.insert("client_version", p.client_version);
  return o;
}

json::Value identify_payload_to_value(const IdentifyPayload& p) {
  json::Object o;
  o.insert("token", p.token);
  o.insert("properties", client_properties_to_value(p.properties));
  return o;
}

json::Value resume_payload_to_value(const ResumePayload& p) {
  json::Object o;
  o.insert("token", p.token);
  o.insert("session_id", p.session_id);
  o.insert("sequence", p.sequence);
  return o;
}

// The session id alone decides: without one the result is op 2 and any kept sequence is ignored;
// with id "abc" and sequence 41 it is op 3 carrying both.
GatewayPayload gateway_auth_frame(const GatewayResumeState& resume, std::string access_token) {
  GatewayPayload frame;
  if (!resume.session_id) {
    frame.op = 2;
    frame.d = identify_payload_to_value(IdentifyPayload{std::move(access_token), ClientProperties{}});
  } else {
    frame.op = 3;
    frame.d = resume_payload_to_value(ResumePayload{std::move(access_token), *resume.session_id, resume.sequence});
  }
  return frame;
}

// Text that does not read as a frame comes back as the reader's error text, not as an exception or
// an empty frame.
tl::expected<GatewayPayload, std::string> read_gateway_frame(std::string_view text) {
  auto frame = json::read_document<GatewayPayload>(text);
  if (!frame) return tl::unexpected(frame.error().text());
  return std::move(*frame);
}

}  // namespace tegul::net
