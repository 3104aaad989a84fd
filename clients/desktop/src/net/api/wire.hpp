#pragma once
// One HTTP/1.1 exchange on one connection: the request bytes are written once
// and the answer is read whole. Connections are kept per thread and reused for
// the same origin. Nothing here ever writes a request a second time: when the
// connection closes before the answer, the exchange fails and the caller
// decides. Qt stays behind this header.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/api/answer_reader.hpp"
#include "net/api/http.hpp"
#include "runtime/waker.hpp"

namespace tegul::net {

struct HttpOrigin {
  bool tls = false;
  std::string host;  // as for connecting: IPv6 without brackets
  std::uint16_t port = 0;
  friend bool operator==(const HttpOrigin&, const HttpOrigin&) = default;
};

struct WireRequest {
  HttpOrigin origin;
  std::string bytes;          // the request line, the headers and the body
  bool head = false;          // a HEAD request: the answer has no body
  bool reuse = true;          // take a kept connection, and keep this one after
  AnswerLimits limits;         // what the answer may bring
  BodySink body_sink;          // where a successful answer's body goes, when set
};

class WireExchange {
 public:
  // Starts at once on the calling thread's event loop.
  explicit WireExchange(WireRequest request);
  ~WireExchange();  // an exchange still running is abandoned: its connection closes
  WireExchange(const WireExchange&) = delete;
  WireExchange& operator=(const WireExchange&) = delete;

  // The source of the exchange's end (see runtime/source.hpp).
  class Done {
   public:
    using value_type = bool;
    explicit Done(WireExchange& exchange) : exchange_(&exchange) {}
    Done(Done&& other) noexcept : exchange_(other.exchange_) { other.exchange_ = nullptr; }
    Done& operator=(Done&&) = delete;
    ~Done() { disarm(); }
    std::optional<bool> poll();
    std::optional<bool> poll_or_arm(const plat::rt::WakerPtr& waker);
    void disarm();

   private:
    WireExchange* exchange_;
  };
  Done done() { return Done(*this); }

  // The outcome, once done: the answer (whose body may have broken off), or
  // the transport's reason when no answer came.
  HttpResult take();
  // Grows whenever data moves: the connection made, bytes written or read.
  std::uint64_t activity() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tegul::net
