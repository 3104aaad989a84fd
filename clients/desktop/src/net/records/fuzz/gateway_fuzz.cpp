// Gateway frames and the events they carry: a frame that reads writes back
// as text that reads as the same frame and writes the same bytes, and its
// event and READY mutes are read as the dispatcher reads them.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "net/gateway/frame.hpp"
#include "net/records/gateway.hpp"

namespace net = tegul::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  auto frame = net::read_gateway_frame(text);
  if (!frame) return 0;
  const std::string written = net::gateway_frame_text(*frame);
  if (fuzz::utf8(text)) FUZZ_CHECK(fuzz::utf8(written));
  auto back = net::read_gateway_frame(written);
  FUZZ_CHECK(back && back->op == frame->op && back->d == frame->d && back->s == frame->s && back->t == frame->t);
  FUZZ_CHECK(net::gateway_frame_text(*back) == written);
  (void)tegul::records::gateway_payload_parse(frame->op, frame->t, frame->d);
  (void)tegul::records::ready_mutes_parse(frame->t, frame->d);
  return 0;
}
