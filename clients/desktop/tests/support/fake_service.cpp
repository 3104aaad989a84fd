/*
 * Answers HTTP requests and websocket connections on the local machine, through Qt's event loop,
 * so nothing moves unless events are processed, as pump and pump_until do. Incoming bytes gather
 * in a connection's buffer; serve cuts whole requests out of it, pick finds the answer and respond
 * writes it in the way its mode asks. A held or delayed answer stops that connection until release
 * or a timer sets it going again. Upgrades of "/gateway" and forwarded paths leave this path in
 * hand_over, before anything is read.
 */
#include "fake_service.hpp"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "test_ca.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QWebSocketServer>

#include <gtest/gtest.h>

namespace tegul::testing {

namespace {

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower takes no negative values, which a plain char above 127 may be, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Only the words are missing for other codes: a 400 goes out as "HTTP/1.1 400 Status".
    default: return "Status";
  }
}

}  // namespace

// With a header sent twice, the first one is given.
std::optional<std::string> FakeRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequal(k, name)) return v;
  }
  return std::nullopt;
}

struct FakeService::Impl {
  explicit Impl(bool secure) : secure(secure) {
    if (!secure) {
      server = std::make_unique<QTcpServer>();
      return;
    }
    // A QSslServer is a QTcpServer too, so everything after this constructor works the same with
    // and without TLS.
    auto tls = std::make_unique<QSslServer>();
    const TestCertificates& certs = test_certificates();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(certs.server_cert_pem)));
    conf.setPrivateKey(QSslKey(QByteArray::fromStdString(certs.server_key_pem), QSsl::Ec));
    // The client is not asked for a certificate of its own.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls->setSslConfiguration(conf);
    server = std::move(tls);
  }
  bool secure;
  std::unique_ptr<QTcpServer> server;
  std::map<std::pair<std::string, std::string>, FakeHandler> standing;
  // Kept in the order they were added, which is also the order they are tried in.
  std::vector<std::tuple<std::string, std::string, FakeHandler>> prefixed;  // method, path prefix
  std::function<std::optional<FakeResponse>(const FakeRequest&)> first;
  std::function<void(const FakeRequest&, FakeResponse&)> last;
  // Answers for one use each, by method and path.
  std::map<std::pair<std::string, std::string>, std::deque<FakeResponse>> queued;
  std::vector<FakeRequest> log;
  struct Conn {
    QTcpSocket* socket;
    QByteArray buffer;
    bool waiting = false;  // a request is held
    bool head_only = false;
    bool delayed = false;  // an answer waits for its delay
    // Numbers start at 1 and are not given out again, so a late answer cannot reach another
    // connection.
    std::uint64_t id = 0;
  };
  std::vector<std::shared_ptr<Conn>> conns;
  std::uint64_t next_conn = 0;
  std::size_t accepted = 0;  // connections ever opened, handed to the gateway too
  FakeGateway* gateway = nullptr;
  std::vector<std::pair<std::string, std::uint16_t>> forwards;  // path prefix, port
  quint16 port = 0;
  // Ends before the members above: a socket that reports its end while the
  // service goes away finds nothing to tell.
  QObject alive;

  // A first request that upgrades "/gateway" goes to the gateway unread,
  // and one on a forwarded path to its server.
  bool hand_over(const std::shared_ptr<Conn>& c) {
    // Bytes already taken into the buffer would be lost to the next owner, so a connection with
    // any there stays with the service.
    if (!c->buffer.isEmpty()) return false;
    // peek leaves the bytes in the socket: whoever takes it over reads the request from its start.
    const QByteArray head = c->socket->peek(4096);
    if (!head.contains("\r\n\r\n")) return false;
    const QByteArray target = head.mid(head.indexOf(' ') + 1);
    for (const auto& [prefix, to] : forwards) {
      if (!target.startsWith(QByteArray::fromStdString(prefix))) continue;
      // The service lets go of the socket before passing it on. Otherwise its own handlers would
      // read the bytes meant for the new owner and delete the socket when it ends.
      QObject::disconnect(c->socket, nullptr, nullptr, nullptr);
      std::erase(conns, c);
      tunnel(c->socket, to);
      return true;
    }
    if (!gateway) return false;
    // Both are needed: a plain GET of "/gateway" is answered like any other request.
    if (!head.startsWith("GET /gateway") || !head.toLower().contains("upgrade: websocket")) return false;
    QObject::disconnect(c->socket, nullptr, nullptr, nullptr);
    std::erase(conns, c);
    gateway->adopt(c->socket);
    return true;
  }

  // Both sockets end together; what one reads the other writes.
  static void tunnel(QTcpSocket* client, std::uint16_t to) {
    // A child of the client's socket, so deleting that one deletes this one too.
    auto* upstream = new QTcpSocket(client);
    const auto pass = [](QTcpSocket* from, QTcpSocket* into) {
      QObject::connect(from, &QTcpSocket::readyRead, into, [from, into] { into->write(from->readAll()); });
    };
    QObject::connect(upstream, &QTcpSocket::connected, client, [client, upstream, pass] {
      pass(client, upstream);
      pass(upstream, client);
      // What the client sent before the connection stood, its request included, has been waiting
      // in its socket. No new readyRead would come for it, so it is passed on here.
      upstream->write(client->readAll());
    });
    QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    QObject::connect(upstream, &QTcpSocket::errorOccurred, client, [client] { client->abort(); });
    QObject::connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
      upstream->disconnectFromHost();
      client->deleteLater();
    });
    upstream->connectToHost(QHostAddress::LocalHost, to);
  }

  void accept() {
    // One signal can stand for several connections, and the constructor ties two signals to this
    // method, so it takes whatever is waiting and may find nothing.
    while (QTcpSocket* s = server->nextPendingConnection()) {
      ++accepted;
      auto c = std::make_shared<Conn>(Conn{s, {}, false, false, false, ++next_conn});
      conns.push_back(c);
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, c] {
        if (hand_over(c)) return;
        c->buffer += c->socket->readAll();
        serve(*c);
      });
      // A connection that ended is no longer one of the service's.
      QObject::connect(s, &QTcpSocket::disconnected, &alive, [this, s] {
        std::erase_if(conns, [s](const std::shared_ptr<Conn>& c) { return c->socket == s; });
        // Deleted later, since this runs inside the socket's own signal.
        s->deleteLater();
      });
    }
  }

  // Parses and answers whole requests waiting in the buffer, one at a time.
  void serve(Conn& c) {
    while (!c.waiting && !c.delayed) {
      int end = c.buffer.indexOf("\r\n\r\n");
      // The head is not complete yet; the next bytes to arrive start this again.
      if (end < 0) return;
      std::string head = c.buffer.left(end).toStdString();
      FakeRequest r;
      std::size_t line_end = head.find("\r\n");
      std::string first = head.substr(0, line_end);
      std::size_t sp1 = first.find(' ');
      std::size_t sp2 = first.rfind(' ');
      r.method = first.substr(0, sp1);
      // The target lies between the first and the last space: in "GET /a HTTP/1.1" these are at 3
      // and 6, which leaves "/a".
      r.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
      std::size_t length = 0;
      // A request without headers has no line end here, and the loop below is skipped.
      std::size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
      while (at < head.size()) {
        std::size_t next = head.find("\r\n", at);
        if (next == std::string::npos) next = head.size();
        std::string line = head.substr(at, next - at);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
          std::string value = line.substr(colon + 1);
          while (!value.empty() && value.front() == ' ') value.erase(0, 1);
          r.headers.emplace_back(line.substr(0, colon), value);
          if (iequal(line.substr(0, colon), "Content-Length")) length = std::stoul(value);
        }
        at = next + 2;
      }
      // The body is still on its way. Nothing has been taken from the buffer or logged, so the
      // head is simply read again when more arrives.
      if (static_cast<std::size_t>(c.buffer.size()) < static_cast<std::size_t>(end) + 4 + length) return;
      r.body = c.buffer.mid(end + 4, static_cast<qsizetype>(length)).toStdString();
      // Removes just this request; any bytes left belong to the next one.
      c.buffer.remove(0, end + 4 + static_cast<qsizetype>(length));
      c.head_only = r.method == "HEAD";
      // Logged before the answer is chosen, so a handler that looks at requests() finds its own
      // request there, and a held one is listed too.
      log.push_back(r);
      respond(c, pick(r));
    }
  }

  FakeResponse pick(const FakeRequest& r) {
    FakeResponse answer = choose(r);
    // Sees every answer chosen, the intercepted, queued and 404 ones included, but not what
    // release sends.
    if (last) last(r, answer);
    return answer;
  }

  // The order of preference: the interceptor, a queued answer, the exact route, the first matching
  // prefix, and a 404 when none of them fits.
  FakeResponse choose(const FakeRequest& r) {
    if (first) {
      if (auto answer = first(r)) return std::move(*answer);
    }
    auto key = std::make_pair(r.method, r.path());
    // A queue that has run out counts as none: with two answers queued, the third request gets the
    // standing route.
    if (auto q = queued.find(key); q != queued.end() && !q->second.empty()) {
      FakeResponse resp = std::move(q->second.front());
      q->second.pop_front();
      return resp;
    }
    if (auto s = standing.find(key); s != standing.end()) return s->second(r);
    // The first prefix added wins, not the longest, so a narrower one must be added before a wider
    // one.
    for (const auto& [method, prefix, handler] : prefixed)
      if (method == r.method && r.path().starts_with(prefix)) return handler(r);
    return FakeResponse::json(404, R"({"error":"rota desconhecida"})");
  }

  void respond(Conn& c, const FakeResponse& resp) {
    using Mode = FakeResponse::Mode;
    if (resp.delay.count() > 0) {
      // The connection is found again by its number: it may have ended meanwhile.
      c.delayed = true;
      FakeResponse later = resp;
      // Without its delay the copy goes straight to its mode when it comes back here; with it, the
      // timer would start over for ever.
      later.delay = {};
      QTimer::singleShot(resp.delay, &alive, [this, id = c.id, later] {
        const auto found = std::find_if(conns.begin(), conns.end(),
                                        [id](const std::shared_ptr<Conn>& c) { return c->id == id; });
        if (found == conns.end()) return;
        const std::shared_ptr<Conn> conn = *found;
        conn->delayed = false;
        respond(*conn, later);
        // Requests that came in during the delay were left in the buffer and are taken up now.
        serve(*conn);
      });
      return;
    }
    if (resp.mode == Mode::hold) {
      // Nothing is written, and serve stops on this connection until release clears the mark.
      c.waiting = true;
      return;
    }
    if (resp.mode == Mode::drop) {
      // Ends the connection at once, without a byte of an answer.
      c.socket->abort();
      return;
    }
    if (resp.mode == Mode::endless) {
      // More goes out whenever the client has taken most of what was sent,
      // until it closes the connection.
      QTcpSocket* socket = c.socket;
      const std::string repeat = resp.repeat;
      // Holds copies, because it runs again after the answer itself is gone. Filling stops at 256
      // KiB unsent, which keeps memory bounded with a slow client, and an empty repeat would
      // otherwise never reach that limit.
      auto more = [socket, repeat] {
        while (!repeat.empty() && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024) {
          socket->write(repeat.data(), static_cast<qint64>(repeat.size()));
        }
      };
      QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
      // The body opens the stream exactly as given, with no status line or headers added, so it
      // has to bring its own.
      socket->write(resp.body.data(), static_cast<qint64>(resp.body.size()));
      more();
      return;
    }
    if (resp.mode == Mode::raw) {
      c.socket->write(resp.body.data(), static_cast<qint64>(resp.body.size()));
      // Closes only after the bytes above have been written, unlike abort.
      c.socket->disconnectFromHost();
      return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(resp.status) + " " + reason(resp.status) + "\r\n";
    for (const auto& [k, v] : resp.headers) out += k + ": " + v + "\r\n";
    if (resp.mode == Mode::chunked) {
      out += "Transfer-Encoding: chunked\r\n\r\n";
      // A body of 150000 bytes goes out as two pieces of 65536 and one of 18928, with the sizes in
      // hex: 10000, 10000 and 49f0.
      constexpr std::size_t piece = 65536;
      for (std::size_t at = 0; at < resp.body.size(); at += piece) {
        const std::string part = resp.body.substr(at, piece);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
      }
      out += "0\r\n\r\n";
      c.socket->write(out.data(), static_cast<qint64>(out.size()));
      c.socket->flush();
      return;
    }
    // Always the length of the whole body, even when less is sent. HEAD needs it so, and in the
    // half modes it makes the client wait: of 10 bytes promised, 5 arrive.
    out += "Content-Length: " + std::to_string(resp.body.size()) + "\r\n\r\n";
    if (!c.head_only) {
      const bool half = resp.mode == Mode::truncate_body || resp.mode == Mode::stall_body;
      out += half ? resp.body.substr(0, resp.body.size() / 2) : resp.body;
    }
    c.socket->write(out.data(), static_cast<qint64>(out.size()));
    c.socket->flush();
    // Truncating ends the connection after the half; stalling leaves it open, with the rest never
    // sent.
    if (resp.mode == Mode::truncate_body) c.socket->disconnectFromHost();
  }
};

FakeService::FakeService(bool secure) : impl_(std::make_unique<Impl>(secure)) {
  // Without the application the server has no event loop to be told of
  // connections on: every request would wait until the client gives up.
  if (!QCoreApplication::instance()) ADD_FAILURE() << "the fake service needs the application: create it first";
  QObject::connect(impl_->server.get(), &QTcpServer::newConnection, [this] { impl_->accept(); });
  // A TLS server hands its connections over once their handshake is done.
  QObject::connect(impl_->server.get(), &QTcpServer::pendingConnectionAvailable, [this] { impl_->accept(); });
  // Port 0 lets the system pick a free one. It is kept, so that set_down can come back on the same
  // port.
  if (!impl_->server->listen(QHostAddress::LocalHost, 0)) ADD_FAILURE() << "the fake service cannot listen";
  impl_->port = impl_->server->serverPort();
}

FakeService::~FakeService() = default;

std::uint16_t FakeService::port() const { return impl_->port; }
std::string FakeService::base_url() const {
  return std::string(impl_->secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

// Setting the same method and path again replaces the earlier handler, which lets a test override
// a route.
void FakeService::on(std::string method, std::string path, FakeHandler handler) {
  impl_->standing[{std::move(method), std::move(path)}] = std::move(handler);
}
void FakeService::on(std::string method, std::string path, FakeResponse response) {
  on(std::move(method), std::move(path), [response](const FakeRequest&) { return response; });
}
// Nothing is replaced here: a prefix added twice keeps its first handler in use.
void FakeService::on_prefix(std::string method, std::string prefix, FakeHandler handler) {
  impl_->prefixed.emplace_back(std::move(method), std::move(prefix), std::move(handler));
}
void FakeService::queue(std::string method, std::string path, FakeResponse response) {
  impl_->queued[{std::move(method), std::move(path)}].push_back(std::move(response));
}

void FakeService::intercept(std::function<std::optional<FakeResponse>(const FakeRequest&)> first) {
  impl_->first = std::move(first);
}

void FakeService::amend(std::function<void(const FakeRequest&, FakeResponse&)> last) { impl_->last = std::move(last); }

// This is the live log. It grows as requests arrive, so references to its items should not be kept
// while events are processed.
const std::vector<FakeRequest>& FakeService::requests() const { return impl_->log; }
std::size_t FakeService::connections() const { return impl_->accepted; }

std::vector<FakeRequest> FakeService::requests_to(std::string_view method, std::string_view path) const {
  std::vector<FakeRequest> out;
  for (const auto& r : impl_->log) {
    if (r.method == method && r.path() == path) out.push_back(r);
  }
  return out;
}

// Counts the answers on hold, not those waiting for a delay.
std::size_t FakeService::held() const {
  std::size_t n = 0;
  for (const auto& c : impl_->conns) n += c->waiting ? 1 : 0;
  return n;
}

void FakeService::release(FakeResponse response) {
  const auto conns = impl_->conns;  // an answer may end its connection
  for (const auto& c : conns) {
    if (!c->waiting) continue;
    // Cleared first, or serve would stop at once. serve may then meet another request to hold on
    // the same connection, and that one waits for the next release.
    c->waiting = false;
    impl_->respond(*c, response);
    impl_->serve(*c);
  }
}

// Only the address is kept, so the gateway must live as long as upgrades can arrive.
void FakeService::serve_gateway(FakeGateway& gateway) { impl_->gateway = &gateway; }
void FakeService::forward(std::string prefix, std::uint16_t port) { impl_->forwards.emplace_back(std::move(prefix), port); }

void FakeService::set_down(bool down) {
  if (!down) {
    // The same port as before, so base_url() stays true after a spell of being down.
    if (!impl_->server->isListening()) impl_->server->listen(QHostAddress::LocalHost, impl_->port);
    return;
  }
  impl_->server->close();
  // The list is emptied before the sockets are aborted, because each one reports its end and that
  // handler erases from the same list. Delayed answers then find no connection and are dropped.
  // Sockets handed over earlier are not in the list and stay as they are.
  const auto conns = std::exchange(impl_->conns, {});
  for (const auto& c : conns) c->socket->abort();
}

// ---- gateway ----

namespace {
// The socket outlives its connection (it is deleted later, and it may still
// report its end while the service that accepted it goes away), so what it
// tells reaches the connection through a context that dies with it.
class Connection final : public FakeGatewayConnection {
 public:
  // Takes the address of the gateway's handler and not a copy, so one set later also reaches
  // connections already open.
  Connection(QWebSocket* socket, QTcpSocket* raw, const FakeGateway::TextHandler* handler)
      : socket_(socket), raw_(raw) {
    QObject::connect(socket, &QWebSocket::textMessageReceived, &alive_, [this, handler](const QString& m) {
      // Kept before the handler is called, so received() already holds the message there.
      received_.push_back(m.toStdString());
      if (*handler) (*handler)(*this, received_.back());
    });
    QObject::connect(socket, &QWebSocket::disconnected, &alive_, [this] { open_ = false; });
  }
  ~Connection() override { socket_->deleteLater(); }
  const std::vector<std::string>& received() const override { return received_; }
  bool open() const override { return open_; }
  void send_text(std::string text) override { socket_->sendTextMessage(QString::fromStdString(text)); }
  void send_binary(std::string bytes) override { socket_->sendBinaryMessage(QByteArray::fromStdString(bytes)); }
  // Starts the closing handshake; open() turns false only when the socket reports its end, whereas
  // drop() sets it at once.
  void close(std::uint16_t code) override {
    socket_->close(static_cast<QWebSocketProtocol::CloseCode>(code));
  }
  void drop() override {
    open_ = false;
    socket_->abort();
  }
  bool send_raw(std::string bytes) override {
    // There is no raw socket for a client that reached the gateway on its own port, and the answer
    // is then false.
    if (!raw_ || raw_->state() != QAbstractSocket::ConnectedState) return false;
    // Written beneath the websocket, without framing, so a test can send bytes that are no valid
    // frame.
    raw_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    raw_->flush();
    return true;
  }

 private:
  QWebSocket* socket_;
  QPointer<QTcpSocket> raw_;  // the connection beneath the websocket, when known
  std::vector<std::string> received_;
  bool open_ = true;
  // Declared last so that it ends first, while the members its handlers use still exist.
  QObject alive_;
};
}  // namespace

struct FakeGateway::Impl {
  explicit Impl(bool secure)
      : server(QStringLiteral("fake-gateway"), secure ? QWebSocketServer::SecureMode : QWebSocketServer::NonSecureMode),
        secure(secure) {}
  QWebSocketServer server;
  bool secure;
  // Sent to each connection as it opens; when empty, nothing is sent. A change counts for
  // connections opened afterwards.
  std::optional<std::string> hello = R"({"op":4,"d":{"heartbeat_interval":41250}})";
  quint16 port = 0;
  TextHandler on_text;  // outlives the connections that call it
  // Connections handed over by a service port, found again by the client's
  // port once the upgrade made a websocket of them.
  std::vector<QPointer<QTcpSocket>> adopted;
  // Held by pointer, so a reference from connection() stays good while the list grows.
  std::vector<std::unique_ptr<Connection>> conns;
};

FakeGateway::FakeGateway(bool secure) : impl_(std::make_unique<Impl>(secure)) {
  if (secure) {
    const TestCertificates& certs = test_certificates();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(certs.server_cert_pem)));
    conf.setPrivateKey(QSslKey(QByteArray::fromStdString(certs.server_key_pem), QSsl::Ec));
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    impl_->server.setSslConfiguration(conf);
  }
  QObject::connect(&impl_->server, &QWebSocketServer::newConnection, [this] {
    while (QWebSocket* s = impl_->server.nextPendingConnection()) {
      QTcpSocket* raw = nullptr;
      // Ended sockets go first, because the system can give their port to a later client and the
      // match below would then find the wrong one.
      std::erase_if(impl_->adopted, [](const QPointer<QTcpSocket>& t) {
        return t.isNull() || t->state() != QAbstractSocket::ConnectedState;
      });
      for (const auto& t : impl_->adopted) {
        // The websocket runs on the adopted socket, so both name the same client port.
        if (t->peerPort() == s->peerPort()) raw = t.data();
      }
      impl_->conns.push_back(std::make_unique<Connection>(s, raw, &impl_->on_text));
      if (impl_->hello) impl_->conns.back()->send_text(*impl_->hello);
    }
  });
  if (!impl_->server.listen(QHostAddress::LocalHost, 0)) ADD_FAILURE() << "the fake gateway cannot listen";
  impl_->port = impl_->server.serverPort();
}

FakeGateway::~FakeGateway() = default;

std::string FakeGateway::url() const {
  return std::string(impl_->secure ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(impl_->port) + "/gateway";
}
void FakeGateway::set_hello(std::optional<std::string> frame) { impl_->hello = std::move(frame); }
void FakeGateway::on_text(TextHandler handler) { impl_->on_text = std::move(handler); }
void FakeGateway::adopt(void* tcp_socket) {
  auto* socket = static_cast<QTcpSocket*>(tcp_socket);
  // Noted before the upgrade starts, as the new connection is matched against this list.
  impl_->adopted.emplace_back(socket);
  impl_->server.handleConnection(socket);
}
// Listening again takes the old port, so url() stays true; doing it while already listening is
// skipped.
void FakeGateway::set_refuse(bool refuse) {
  if (refuse) {
    impl_->server.close();
  } else if (!impl_->server.isListening()) {
    impl_->server.listen(QHostAddress::LocalHost, impl_->port);
  }
}
// Ended connections stay in the list, so this counts all that were opened and an index keeps its
// meaning.
std::size_t FakeGateway::connections() const { return impl_->conns.size(); }
// An index past the end throws, while last() needs at least one connection to exist.
FakeGatewayConnection& FakeGateway::connection(std::size_t index) { return *impl_->conns.at(index); }
const FakeGatewayConnection& FakeGateway::connection(std::size_t index) const { return *impl_->conns.at(index); }
FakeGatewayConnection& FakeGateway::last() { return *impl_->conns.back(); }

void pump() {
  // Several rounds, because handling one event often posts another. It does not wait for anything
  // to arrive; pump_until does.
  for (int i = 0; i < 32; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void pump_until(const std::function<bool()>& done, const char* what) {
  QElapsedTimer guard;
  guard.start();
  while (!done()) {
    // After ten seconds the test is marked as failed but goes on from here, so what follows cannot
    // take the condition for granted.
    if (guard.elapsed() > 10000) {
      ADD_FAILURE() << "never happened: " << what;
      return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

}  // namespace tegul::testing
