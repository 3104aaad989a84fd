#pragma once
// Reads one HTTP/1.1 answer from the bytes of a connection as they come:
// interim answers, the status line and headers, and the body in any of its
// framings (a declared length, chunks with their trailers, or up to the end
// of the connection). Every part is bounded, so a peer that never stops
// sending costs at most the limits below. No sockets here: the connection
// feeds it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/api/http.hpp"

namespace tegul::net {

struct AnswerLimits {
  // The body of a successful (2xx) answer.
  std::uint64_t body = default_body_limit;
  // The body of any other answer: redirects and errors, whose body is at
  // most a short text. The smaller of this and `body` applies.
  std::uint64_t other_body = 64 * 1024;
  // The status line and headers of one answer; the trailers together.
  std::size_t head = 64 * 1024;
  // Interim answers (100 Continue and its kind) before the real one.
  std::uint32_t interim = 8;
  // Trailer lines after the last chunk.
  std::uint32_t trailer_lines = 64;
};

class AnswerReader {
 public:
  enum class Status : std::uint8_t { more, done, failed };

  // `head_request`: the answer to a HEAD request, which never has a body.
  // With a sink, a successful answer's body goes there piece by piece instead
  // of into the answer; a sink that answers false ends the body there, as
  // broken.
  AnswerReader(bool head_request, AnswerLimits limits, BodySink sink = {});

  // Takes the next bytes of the connection.
  Status feed(std::string_view bytes);
  // The connection ended: a body that runs to the end is complete, any other
  // one is broken off, and no answer at all is a failure.
  Status close();

  Status status() const { return status_; }
  // Once done: the answer, and whether the connection may carry another request.
  HttpAnswer& answer() { return answer_; }
  bool keep_alive() const { return keep_; }
  // Once failed: why no answer could be read.
  const std::string& error() const { return error_; }

 private:
  enum class Phase : std::uint8_t { head, length, chunk_size, chunk_data, chunk_end, trailers, to_close, done };

  void parse();
  bool step();  // false: waits for more bytes
  bool read_head();
  bool take_body(std::size_t n);
  std::uint64_t cap() const;
  bool over(std::uint64_t more) const;
  void over_limit();
  void finish();
  void fail(std::string reason);

  bool head_request_;
  AnswerLimits limits_;
  BodySink sink_;
  Phase phase_ = Phase::head;
  Status status_ = Status::more;
  std::string buffer_;
  std::size_t at_ = 0;  // where the unread part of the buffer begins
  HttpAnswer answer_;
  std::uint64_t body_seen_ = 0;  // body bytes taken, sink or not
  std::uint64_t remaining_ = 0;
  std::uint32_t interim_seen_ = 0;
  std::uint32_t trailer_lines_ = 0;
  std::size_t trailer_bytes_ = 0;
  bool keep_ = false;
  std::string error_;
};

}  // namespace tegul::net
