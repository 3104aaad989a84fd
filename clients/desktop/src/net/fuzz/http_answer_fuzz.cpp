// The HTTP answer reader on any bytes, cut anywhere: it never takes more body
// than its cap, and reading the bytes in pieces ends exactly as reading them
// at once does (the cut of a body over its cap aside).
//
// The first byte chooses the case: a HEAD request or not, a sink for the
// body or not, small limits or the real ones, and the size of the pieces.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "net/api/answer_reader.hpp"

namespace net = tegul::net;

namespace {

struct Outcome {
  net::AnswerReader::Status status;
  std::string error;
  std::uint16_t answer_status = 0;
  std::string body;
  bool over = false;
  bool broken = false;
  bool keep = false;
};

Outcome read(std::uint8_t flags, std::string_view bytes, std::size_t piece) {
  const bool head = (flags & 1) != 0;
  const bool with_sink = (flags & 2) != 0;
  net::AnswerLimits limits;
  if ((flags & 4) != 0) limits = {64, 16, 256, 2, 3};
  std::string sunk;
  net::BodySink sink;
  if (with_sink) sink = [&sunk](std::string_view p) { return sunk.size() < 4096 && (sunk.append(p), true); };
  net::AnswerReader reader(head, limits, sink);
  for (std::size_t at = 0; at < bytes.size() && reader.status() == net::AnswerReader::Status::more; at += piece) {
    reader.feed(bytes.substr(at, piece));
  }
  reader.close();
  Outcome out{reader.status(), reader.error()};
  FUZZ_CHECK(out.status != net::AnswerReader::Status::more);
  if (out.status == net::AnswerReader::Status::failed) {
    FUZZ_CHECK(!out.error.empty());
    return out;
  }
  const net::HttpAnswer& a = reader.answer();
  out.answer_status = a.status;
  out.body = a.body + sunk;
  out.over = a.body_over_limit;
  out.broken = a.body_error.has_value();
  out.keep = reader.keep_alive();
  const bool success = a.status >= 200 && a.status <= 299;
  FUZZ_CHECK(a.status >= 101 && a.status <= 999);
  FUZZ_CHECK(out.body.size() <= (success ? limits.body : std::min(limits.body, limits.other_body)));
  // Only a successful answer's body goes to the sink.
  if (with_sink && success) FUZZ_CHECK(a.body.empty());
  if (!with_sink || !success) FUZZ_CHECK(sunk.empty());
  if (head) FUZZ_CHECK(out.body.empty() && !out.over);
  if (out.over || out.broken) FUZZ_CHECK(!out.keep);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view bytes = fuzz::text_of(data + 1, size - 1);
  const std::size_t piece = 1 + (flags >> 3);
  const Outcome whole = read(flags, bytes, bytes.size() + 1);
  const Outcome pieces = read(flags, bytes, piece);
  FUZZ_CHECK(whole.status == pieces.status);
  FUZZ_CHECK(whole.error == pieces.error);
  FUZZ_CHECK(whole.answer_status == pieces.answer_status);
  FUZZ_CHECK(whole.over == pieces.over);
  FUZZ_CHECK(whole.broken == pieces.broken);
  FUZZ_CHECK(whole.keep == pieces.keep);
  if (!whole.over) FUZZ_CHECK(whole.body == pieces.body);
  return 0;
}
