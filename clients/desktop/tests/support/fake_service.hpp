#pragma once
// The fake Tegul service for tests: an HTTP/1.1 server and a websocket
// gateway on loopback, on the thread that creates them. Each test scripts its
// answers (per method and path, queued or standing, or computed from the
// request), and reads back what was asked.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tegul::testing {

struct FakeRequest {
  std::string method;
  std::string target;  // the path with its query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::optional<std::string> header(std::string_view name) const;
  std::string path() const { return target.substr(0, target.find('?')); }
};

struct FakeResponse {
  enum class Mode : std::uint8_t {
    answer,          // the whole answer
    hold,            // no answer until release()
    drop,            // close the connection without an answer
    truncate_body,   // the head, half the body, then close
    chunked,         // the body in chunks, with no declared length
    stall_body,      // the head, half the body, then nothing more
    raw,             // the body's bytes as the whole answer, then close
    endless,         // the body's bytes, then `repeat` again and again while the client reads
  };
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  Mode mode = Mode::answer;
  std::string repeat;  // endless: what follows the body for ever
  // A slow service: the answer goes out this long after the request came,
  // and the connection reads nothing more meanwhile.
  std::chrono::milliseconds delay{0};

  static FakeResponse json(int status, std::string body) {
    return {status, {{"Content-Type", "application/json"}}, std::move(body), Mode::answer};
  }
  static FakeResponse held() { return {200, {}, {}, Mode::hold}; }
  static FakeResponse raw_bytes(std::string bytes) { return {0, {}, std::move(bytes), Mode::raw}; }
  static FakeResponse endless(std::string start, std::string repeat) {
    return {0, {}, std::move(start), Mode::endless, std::move(repeat)};
  }
};

using FakeHandler = std::function<FakeResponse(const FakeRequest&)>;

class FakeGateway;

class FakeService {
 public:
  // secure: "https" with a certificate of the test authority (test_ca.hpp).
  explicit FakeService(bool secure = false);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  std::string base_url() const;  // "http://127.0.0.1:{port}", or "https://..."
  std::uint16_t port() const;

  // A standing answer for a method and path (the query is ignored).
  void on(std::string method, std::string path, FakeHandler handler);
  void on(std::string method, std::string path, FakeResponse response);
  // A standing answer for every path under a prefix that has none of its own.
  void on_prefix(std::string method, std::string prefix, FakeHandler handler);
  // Answers given once each, in order, before the standing one.
  void queue(std::string method, std::string path, FakeResponse response);
  // Asked first about every request: an answer it gives goes out instead of
  // the queued and standing ones (none: ask no more).
  void intercept(std::function<std::optional<FakeResponse>(const FakeRequest&)> first);
  // Asked last about every answer, once the handler has run: it may delay
  // the answer or lose it (a request handled whose answer never arrives).
  void amend(std::function<void(const FakeRequest&, FakeResponse&)> last);

  // Every request that arrived, in order: a request sent twice shows twice.
  const std::vector<FakeRequest>& requests() const;
  // How many connections the client opened.
  std::size_t connections() const;
  std::vector<FakeRequest> requests_to(std::string_view method, std::string_view path) const;
  std::size_t held() const;
  // Answers every held request with the given answer.
  void release(FakeResponse response);

  // Hands websocket upgrades of "/gateway" on this port to the gateway, so
  // one port serves both.
  void serve_gateway(FakeGateway& gateway);
  // Passes connections whose first request's path starts with `prefix` to
  // another server on loopback, byte for byte both ways, as a proxy in front
  // of a service would.
  void forward(std::string prefix, std::uint16_t port);
  // Stops answering: open connections are cut and new ones refused, as a
  // service that is down; false listens again on the same port.
  void set_down(bool down);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One websocket connection of the fake gateway.
class FakeGatewayConnection {
 public:
  virtual ~FakeGatewayConnection() = default;
  virtual const std::vector<std::string>& received() const = 0;  // text messages from the client
  virtual bool open() const = 0;
  virtual void send_text(std::string text) = 0;
  virtual void send_binary(std::string bytes) = 0;
  virtual void close(std::uint16_t code) = 0;  // a close message with that code
  virtual void drop() = 0;                     // the connection goes without a close message
  // Bytes written as they are, outside the websocket framing: frames no
  // websocket library writes. Only on connections that came through a
  // FakeService port (serve_gateway); false on others.
  virtual bool send_raw(std::string bytes) = 0;
};

class FakeGateway {
 public:
  using TextHandler = std::function<void(FakeGatewayConnection&, const std::string&)>;

  // secure: "wss" with a certificate of the test authority (test_ca.hpp).
  explicit FakeGateway(bool secure = false);
  ~FakeGateway();
  FakeGateway(const FakeGateway&) = delete;
  FakeGateway& operator=(const FakeGateway&) = delete;

  std::string url() const;  // "ws://127.0.0.1:{port}/gateway", or "wss://..."
  // The hello sent on every new connection; none sends no hello.
  void set_hello(std::optional<std::string> frame);
  // Refuses every new connection (closed at once, before the upgrade).
  void set_refuse(bool refuse);
  // Called with every text message a client sends, after it is recorded.
  void on_text(TextHandler handler);
  // Takes over a connection whose upgrade request has not been read yet.
  void adopt(void* tcp_socket);

  std::size_t connections() const;
  FakeGatewayConnection& connection(std::size_t index);
  const FakeGatewayConnection& connection(std::size_t index) const;
  FakeGatewayConnection& last();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Processes events until `done` holds; fails the test when it never does
// (a hung test, not a timing check).
void pump_until(const std::function<bool()>& done, const char* what);
// Processes what is ready right now.
void pump();

}  // namespace tegul::testing
