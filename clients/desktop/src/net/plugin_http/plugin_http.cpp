/*
 * Carries a plug-in's HTTPS POST from name lookup to parsed answer. The post coroutine looks the
 * name up on the blocking pool, tests the addresses found, and opens a TLS socket to the first
 * one. It then loops: send the request once the connection is encrypted, feed arrived bytes to
 * HttpAnswerReader, act on the reader's state, and sleep until the socket reports something or the
 * deadline passes. The reader knows nothing of sockets; it keeps unread bytes and its position
 * between calls, so an answer may be cut at any byte. One deadline covers both the lookup and the
 * exchange.
 */
#include "net/plugin_http/plugin_http.hpp"

#include <algorithm>
#include <memory>

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>

#include "models/unicode.hpp"
#include "net/api/http.hpp"
#include "runtime/blocking.hpp"
#include "runtime/channel.hpp"
#include "runtime/select.hpp"
#include "runtime/spawn.hpp"

namespace tegul::net {

namespace {

using Bytes = std::array<std::uint8_t, 16>;

// An IPv4 address in its four bytes: within `prefix` bits of `net`.
bool in_v4(const std::uint8_t* a, std::uint32_t net, int prefix) {
  const std::uint32_t v = std::uint32_t(a[0]) << 24 | std::uint32_t(a[1]) << 16 | std::uint32_t(a[2]) << 8 | a[3];
  // A prefix of 0 is handled apart because shifting a 32-bit value by 32 is undefined. A prefix of
  // 12 gives 0xfff00000, which cuts 0xac140102 down to 0xac100000, a match for that net.
  const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t(0) << (32 - prefix);
  return (v & mask) == (net & mask);
}

// Takes a bare pointer to four bytes so that an IPv4 address embedded in an IPv6 one can be tested
// in place.
bool public_v4(const std::uint8_t* a) {
  constexpr struct {
    std::uint32_t net;
    int prefix;
  } closed[] = {
      {0x00000000, 8},   // this network
      {0x0a000000, 8},   // private
      {0x64400000, 10},  // shared address space
      {0x7f000000, 8},   // loopback
      {0xa9fe0000, 16},  // link-local
      {0xac100000, 12},  // private
      {0xc0000000, 24},  // protocol assignments
      {0xc0000200, 24},  // documentation
      {0xc0a80000, 16},  // private
      {0xc6120000, 15},  // benchmarking
      {0xc6336400, 24},  // documentation
      {0xcb007100, 24},  // documentation
      {0xe0000000, 4},   // multicast
      {0xf0000000, 4},   // reserved and broadcast
  };
  return std::none_of(std::begin(closed), std::end(closed), [&](const auto& r) { return in_v4(a, r.net, r.prefix); });
}

// The prefix must not be longer than 16 bytes, since as many bytes are read from the address as
// the prefix has.
bool starts_with(const Bytes& b, std::initializer_list<std::uint8_t> prefix) {
  return std::equal(prefix.begin(), prefix.end(), b.begin());
}

IpAddress from_qt(const QHostAddress& address) {
  IpAddress out;
  bool v4 = false;
  const quint32 four = address.toIPv4Address(&v4);
  if (v4) {
    // Qt's number has the first byte highest: 0xcb007109 becomes 203, 0, 113, 9. The other twelve
    // bytes become zero, which the comparison of two addresses relies on, as it covers all
    // sixteen.
    out.bytes = {std::uint8_t(four >> 24), std::uint8_t(four >> 16), std::uint8_t(four >> 8), std::uint8_t(four)};
    return out;
  }
  out.v6 = true;
  // Only the sixteen bytes are kept; a scope such as the one in fe80::1%eth0 is dropped.
  const Q_IPV6ADDR six = address.toIPv6Address();
  std::copy(std::begin(six.c), std::end(six.c), out.bytes.begin());
  return out;
}

QHostAddress to_qt(const IpAddress& address) {
  if (!address.v6) {
    const auto& b = address.bytes;
    return QHostAddress(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3]);
  }
  Q_IPV6ADDR six;
  std::copy(address.bytes.begin(), address.bytes.end(), std::begin(six.c));
  return QHostAddress(six);
}

// Blocks until the system answers, so it must stay off the event loop's thread; post runs it
// through resolve_on_pool. An empty list is passed on as a success and turned into an error by
// post.
tl::expected<std::vector<IpAddress>, std::string> system_resolve(const std::string& host) {
  const QHostInfo info = QHostInfo::fromName(QString::fromStdString(host));
  if (info.error() != QHostInfo::NoError) return tl::unexpected(info.errorString().toStdString());
  std::vector<IpAddress> out;
  for (const QHostAddress& a : info.addresses()) out.push_back(from_qt(a));
  return out;
}

// Signals are cut first so that abort() cannot call back into a waiter that is going away.
// deleteLater() keeps the object alive until the event loop runs again, which matters if the
// release happens inside one of the socket's own signals.
struct SocketDeleter {
  void operator()(QSslSocket* s) const {
    s->disconnect();
    s->abort();
    s->deleteLater();
  }
};

// Wakes on anything the socket reports; what changed is read from the socket.
class SocketActivity {
 public:
  using value_type = bool;
  // The flag lives on the heap because the signal handlers share it. They hold the flag and not
  // this object, so the object can be moved after arming without leaving them a dangling pointer.
  explicit SocketActivity(QSslSocket* socket) : socket_(socket), fired_(std::make_shared<bool>(false)) {}
  SocketActivity(SocketActivity&&) noexcept = default;
  SocketActivity& operator=(SocketActivity&&) = delete;
  ~SocketActivity() { disarm(); }

  std::optional<bool> poll() { return *fired_ ? std::optional<bool>(true) : std::nullopt; }
  // The flag is never cleared, so one object serves one wait; post makes a fresh one for each
  // round.
  std::optional<bool> poll_or_arm(const plat::rt::WakerPtr& waker) {
    if (*fired_) return true;
    // Arming again replaces the earlier connections. Otherwise the old waker would still be
    // called, and each signal would run several handlers.
    disarm();
    auto wake = [fired = fired_, waker] {
      *fired = true;
      waker->wake();
    };
    // Progress, handshake, closing and failure all lead to the same wake-up. The handler does not
    // record which one it was, because post examines the socket from scratch each round.
    connections_ = {QObject::connect(socket_, &QSslSocket::readyRead, wake),
                    QObject::connect(socket_, &QSslSocket::encrypted, wake),
                    QObject::connect(socket_, &QSslSocket::disconnected, wake),
                    QObject::connect(socket_, &QSslSocket::errorOccurred, wake)};
    return std::nullopt;
  }
  // Clearing the list makes a second call harmless; the destructor may run after an explicit
  // disarm.
  void disarm() {
    for (const auto& c : connections_) QObject::disconnect(c);
    connections_.clear();
  }

 private:
  // Not owned: the socket must outlive this object. In post the socket is declared outside the
  // loop and the waiter inside it.
  QSslSocket* socket_;
  std::shared_ptr<bool> fired_;
  std::vector<QMetaObject::Connection> connections_;
};

// The defaults for the user agent and the encoding are written only if the request has no such
// header in any letter case, so a plug-in's own value replaces them instead of appearing beside
// them.
std::string request_text(const PluginHttpRequest& request, const PluginHttpSettings& settings) {
  const auto has = [&](std::string_view name) {
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [&](const auto& h) { return models::equals_ignoring_ascii_case(h.first, name); });
  };
  std::string out = "POST " + request.target + " HTTP/1.1\r\nHost: " + request.host + "\r\n";
  if (!has("user-agent")) out += "User-Agent: " + settings.user_agent + "\r\n";
  // Asks for an uncompressed answer, because the reader undoes chunking but no content encoding.
  if (!has("accept-encoding")) out += "Accept-Encoding: identity\r\n";
  // The socket serves one request, so the server is asked to close after answering; that close
  // also ends an answer that declares no length. The body's length is counted in bytes.
  out += "Connection: close\r\nContent-Length: " + std::to_string(request.body.size()) + "\r\n";
  for (const auto& [name, value] : request.headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  out += request.body;
  return out;
}

using Outcome = tl::expected<PluginHttpAnswer, PluginHttpError>;
using Lookup = tl::expected<std::vector<IpAddress>, std::string>;

// Runs as a task of its own, so post can give up at the deadline while the lookup is still
// blocking a pool thread. The resolver and host are taken by value because they may have to
// outlive post.
plat::rt::Task<void> resolve_on_pool(PluginResolver resolve, std::string host,
                                     plat::rt::OneshotSender<plat::rt::JobResult<Lookup>> done) {
  auto job = [resolve = std::move(resolve), host = std::move(host)] { return resolve(host); };
  done.send(co_await plat::rt::blocking(std::move(job)));
}

Outcome failure(PluginHttpError::Kind kind, std::string detail) {
  return tl::unexpected(PluginHttpError{kind, std::move(detail)});
}

}  // namespace

std::string IpAddress::text() const { return to_qt(*this).toString().toStdString(); }

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  QHostAddress address;
  // The length is passed along because a string_view need not end in a zero byte. Host names are
  // not addresses and give none.
  if (!address.setAddress(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))) return std::nullopt;
  return from_qt(address);
}

bool is_public_address(const IpAddress& address) {
  const Bytes& b = address.bytes;
  if (!address.v6) return public_v4(b.data());
  constexpr std::uint8_t zeros[10] = {};
  if (std::equal(std::begin(zeros), std::end(zeros), b.begin())) {
    // IPv4-mapped (::ffff:a.b.c.d) carries an IPv4 address; the rest of
    // ::/80 (unspecified, loopback, IPv4-compatible) is closed.
    return b[10] == 0xff && b[11] == 0xff && public_v4(b.data() + 12);
  }
  // The IPv4 address sits in the last four bytes: 64:ff9b::a00:1 is judged as 10.0.0.1. This must
  // come before the global unicast test, which would refuse the prefix outright.
  if (starts_with(b, {0x00, 0x64, 0xff, 0x9b})) return public_v4(b.data() + 12);  // NAT64
  // Here the IPv4 address follows the two prefix bytes: 2002:c0a8:101:: is judged as 192.168.1.1.
  if (starts_with(b, {0x20, 0x02})) return public_v4(b.data() + 2);              // 6to4
  // The mask keeps the top three bits, so first bytes 0x20 to 0x3f go on. 0x2a gives 0x20 and
  // passes; 0xfd gives 0xe0 and is refused.
  if ((b[0] & 0xe0) != 0x20) return false;  // outside global unicast: ULA, link-local, multicast, ...
  if (starts_with(b, {0x20, 0x01, 0x0d, 0xb8})) return false;  // documentation
  if (starts_with(b, {0x20, 0x01, 0x00, 0x00})) return false;  // Teredo
  return true;
}

PluginHttpClient::PluginHttpClient(PluginHttpSettings settings) : settings_(std::move(settings)) {}

// Fails early when Qt finds no usable TLS library, so that the cause shows at start-up and not as
// a failed request.
tl::expected<PluginHttpClient, std::string> plugin_http_client_build() {
  tls_provider_init();
  if (!QSslSocket::supportsSsl())
    return tl::unexpected("cliente HTTP dos plugins: " + QSslSocket::sslLibraryVersionString().toStdString());
  return PluginHttpClient(PluginHttpSettings{});
}

plat::rt::Task<Outcome> PluginHttpClient::post(PluginHttpRequest request) const {
  using Kind = PluginHttpError::Kind;
  // Copied into the coroutine's frame, so the steps after a suspension do not reach back into the
  // client.
  const PluginHttpSettings s = settings_;
  plat::rt::Clock& clock = s.clock ? *s.clock : plat::rt::system_clock();
  // Fixed once, before the lookup: if the name takes 4 of 10 seconds, 6 remain for the rest. The
  // addition saturates, so a huge limit does not wrap into the past.
  const plat::rt::Instant deadline = plat::rt::saturating_add(clock.now(), s.time_limit);

  // The name is resolved once; every address it gives must pass.
  auto [resolved_tx, resolved_rx] = plat::rt::oneshot<plat::rt::JobResult<Lookup>>();
  plat::rt::spawn(resolve_on_pool(s.resolve ? s.resolve : PluginResolver(system_resolve), request.host,
                                  std::move(resolved_tx)));
  auto resolving = plat::rt::select(resolved_rx.source(), plat::rt::Sleep(clock, deadline));
  auto resolved = co_await std::move(resolving);
  if (resolved.index() == 1) co_return failure(Kind::no_answer, "tempo esgotado ao resolver o nome");
  auto& lookup = std::get<0>(resolved);
  // Three layers can fail: the channel may close without a value, the pool job may not finish, and
  // the lookup itself may report an error, which is handled on the next line.
  if (!lookup || !*lookup) co_return failure(Kind::no_answer, "a resolução do nome não terminou");
  if (!**lookup) co_return failure(Kind::no_answer, (**lookup).error());
  const std::vector<IpAddress>& addresses = ***lookup;
  // Needed before front() below, and because the loop over the addresses would accept an empty
  // list.
  if (addresses.empty()) co_return failure(Kind::no_answer, "o nome não tem endereço");
  const auto allowed = s.address_allowed ? s.address_allowed : std::function<bool(const IpAddress&)>(is_public_address);
  // Every address is tested although only the first is used: a name with one public and one
  // private address is refused whole.
  for (const IpAddress& a : addresses)
    if (!allowed(a)) co_return failure(Kind::refused_address, a.text());

  // Repeated here because a client can also be constructed directly, without
  // plugin_http_client_build.
  tls_provider_init();
  std::unique_ptr<QSslSocket, SocketDeleter> socket(new QSslSocket);
  // Overrides any application-wide proxy, so the connection goes to the tested address itself.
  socket->setProxy(QNetworkProxy::NoProxy);
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  QList<QSslCertificate> roots;
  // The list replaces the default authorities. With only_extra_roots it starts empty, so the
  // system's certificates do not count.
  if (!s.only_extra_roots) roots = QSslConfiguration::systemCaCertificates();
  for (const auto& pem : s.extra_roots_pem) roots += QSslCertificate::fromData(QByteArray::fromStdString(pem));
  conf.setCaCertificates(roots);
  socket->setSslConfiguration(conf);
  // Connects to the address as text, while the certificate is still checked against the host name
  // given last.
  socket->connectToHostEncrypted(to_qt(addresses.front()).toString(), s.port, QString::fromStdString(request.host));

  HttpAnswerReader reader(s.body_limit);
  bool sent = false;
  for (;;) {
    // The request waits for the end of the handshake, and the flag keeps later rounds from sending
    // it again.
    if (!sent && socket->isEncrypted()) {
      const std::string text = request_text(request, s);
      socket->write(text.data(), static_cast<qint64>(text.size()));
      sent = true;
    }
    if (socket->bytesAvailable() > 0) {
      const QByteArray got = socket->readAll();
      reader.feed(std::string_view(got.constData(), static_cast<std::size_t>(got.size())));
    }
    // Looked at after the pending bytes have been fed. In the other order, the last bytes of an
    // answer ended by closing would be lost.
    const bool closed = socket->state() == QAbstractSocket::UnconnectedState;
    // Only a body can be ended by closing. If the head is still unfinished, the code below reports
    // the socket's own reason instead of a malformed answer.
    if (closed && reader.state() == HttpAnswerReader::State::body) reader.end();
    switch (reader.state()) {
      case HttpAnswerReader::State::done: co_return PluginHttpAnswer{reader.status(), reader.take_body()};
      case HttpAnswerReader::State::too_large: co_return failure(Kind::too_large, "resposta grande demais");
      case HttpAnswerReader::State::broken:
        // A status of 0 means no final head was accepted, so nothing counts as an answer;
        // otherwise the body broke off.
        co_return failure(reader.status() == 0 ? Kind::no_answer : Kind::interrupted, "resposta malformada");
      case HttpAnswerReader::State::body:
      case HttpAnswerReader::State::head: break;
    }
    if (closed) {
      // UnknownSocketError is also what Qt reports when no error has occurred, so an orderly close
      // gets its own text.
      const std::string why = socket->error() == QAbstractSocket::UnknownSocketError
                                  ? std::string("conexão encerrada")
                                  : socket->errorString().toStdString();
      co_return failure(reader.state() == HttpAnswerReader::State::head ? Kind::no_answer : Kind::interrupted, why);
    }
    auto waiting = plat::rt::select(SocketActivity(socket.get()), plat::rt::Sleep(clock, deadline));
    auto woke = co_await std::move(waiting);
    if (woke.index() == 1) {
      co_return failure(reader.state() == HttpAnswerReader::State::head ? Kind::no_answer : Kind::interrupted,
                        "tempo esgotado");
    }
  }
}

// ---- reading the answer ----

HttpAnswerReader::HttpAnswerReader(std::size_t body_limit, std::size_t head_limit)
    : body_limit_(body_limit), head_limit_(head_limit) {}

HttpAnswerReader::State HttpAnswerReader::feed(std::string_view bytes) {
  // Once finished or failed, the reader ignores further bytes and keeps its state.
  if (state_ != State::head && state_ != State::body) return state_;
  buffer_.append(bytes);
  // Each round reads one head (an informational one may come first) or
  // what there is of the body, until nothing more can be read.
  for (;;) {
    const State before = state_;
    const std::size_t left = buffer_.size();
    if (state_ == State::head) read_head();
    if (state_ == State::body) read_body();
    // Stops when a round neither changed the state nor consumed bytes. After a 100 answer the
    // state is still head but the buffer has shrunk, so another round reads the 200 that may
    // follow in the same bytes.
    if (state_ == before && buffer_.size() == left) return state_;
  }
}

// Closing completes only a body without declared framing. A Content-Length still short of bytes,
// or chunks without their closing line, count as broken.
HttpAnswerReader::State HttpAnswerReader::end() {
  if (state_ == State::body && framing_ == Framing::until_close) return state_ = State::done;
  if (state_ == State::head || state_ == State::body) return fail(State::broken);
  return state_;
}

HttpAnswerReader::State HttpAnswerReader::read_head() {
  const std::size_t end = buffer_.find("\r\n\r\n");
  // Without the blank line there is nothing to parse yet; the limit stops the buffer from growing
  // for ever.
  if (end == std::string::npos) return buffer_.size() > head_limit_ ? fail(State::broken) : state_;
  // A view into buffer_, as are the names and values cut from it, so none of them may be used
  // after the erase below.
  const std::string_view head = std::string_view(buffer_).substr(0, end);
  // "HTTP/1.x NNN reason"
  if (head.size() < 12 || head.substr(0, 7) != "HTTP/1." || head[8] != ' ') return fail(State::broken);
  std::uint16_t status = 0;
  for (std::size_t i = 9; i < 12; ++i) {
    if (head[i] < '0' || head[i] > '9') return fail(State::broken);
    status = static_cast<std::uint16_t>(status * 10 + (head[i] - '0'));
  }
  // The reason may be absent, as in "HTTP/1.1 200", but a fourth digit is refused.
  if (head.size() > 12 && head[12] != ' ' && head[12] != '\r') return fail(State::broken);

  std::optional<std::uint64_t> length;
  bool chunked = false;
  // Starts at the line end after the status line. The head was cut before its blank line, so the
  // last header has no line end and runs to the end of the view.
  for (std::size_t at = head.find("\r\n"); at != std::string_view::npos;) {
    const std::size_t next = head.find("\r\n", at + 2);
    const std::string_view line = head.substr(at + 2, next == std::string_view::npos ? std::string_view::npos : next - at - 2);
    at = next;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return fail(State::broken);
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = models::trim_white_space(line.substr(colon + 1));
    if (models::equals_ignoring_ascii_case(name, "transfer-encoding")) {
      // Looks at the end of the value, so "gzip, chunked" counts as chunked too.
      chunked = models::ascii_lower(value).ends_with("chunked");
    } else if (models::equals_ignoring_ascii_case(name, "content-length")) {
      std::uint64_t n = 0;
      // Eighteen digits at most keep the number below 10^18, so the sum cannot overflow 64 bits.
      if (value.empty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fail(State::broken);
      for (char c : value) n = n * 10 + static_cast<std::uint64_t>(c - '0');
      // A repeated length is accepted only if it says the same number.
      if (length && *length != n) return fail(State::broken);
      length = n;
    }
  }
  buffer_.erase(0, end + 4);
  // status_ stays 0 here, so a connection lost after a 100 still counts as no answer.
  if (status >= 100 && status < 200) return state_;  // an informational answer: the real one follows
  status_ = status;
  // These two statuses have no body, whatever their headers declare.
  if (status == 204 || status == 304) return state_ = State::done;
  // Chunking wins over a declared length. The length put in remaining_ is then overwritten by the
  // first chunk's size before it is used.
  framing_ = chunked ? Framing::chunked : length ? Framing::length : Framing::until_close;
  remaining_ = length.value_or(0);
  state_ = State::body;
  if (framing_ == Framing::length && remaining_ == 0) state_ = State::done;
  return state_;
}

HttpAnswerReader::State HttpAnswerReader::read_body() {
  // Moves all n bytes or none. A body of exactly the limit passes; one byte more fails.
  const auto take = [&](std::size_t n) {
    if (body_.size() + n > body_limit_) return false;
    body_.append(buffer_, 0, n);
    buffer_.erase(0, n);
    return true;
  };
  switch (framing_) {
    case Framing::until_close:
      if (!take(buffer_.size())) return fail(State::too_large);
      return state_;
    case Framing::length: {
      // Bytes beyond the declared length stay in the buffer and do not reach the body.
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_.size()));
      if (!take(n)) return fail(State::too_large);
      remaining_ -= n;
      if (remaining_ == 0) state_ = State::done;
      return state_;
    }
    case Framing::chunked:
      for (;;) {
        if (in_chunk_) {
          const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_.size()));
          if (!take(n)) return fail(State::too_large);
          remaining_ -= n;
          // The chunk may be complete while its closing line end has yet to arrive. in_chunk_
          // stays true with nothing remaining, so the next call takes zero bytes and comes back to
          // this test.
          if (remaining_ > 0 || buffer_.size() < 2) return state_;
          if (buffer_.compare(0, 2, "\r\n") != 0) return fail(State::broken);
          buffer_.erase(0, 2);
          in_chunk_ = false;
          continue;
        }
        const std::size_t line_end = buffer_.find("\r\n");
        if (line_end == std::string::npos) return buffer_.size() > head_limit_ ? fail(State::broken) : state_;
        const std::string line = buffer_.substr(0, line_end);
        buffer_.erase(0, line_end + 2);
        // After the zero chunk, lines are dropped until an empty one ends the answer.
        if (trailers_) {
          if (line.empty()) return state_ = State::done;
          continue;
        }
        // Anything after a semicolon is cut off: "1a;x=y" leaves "1a", which the loop below turns
        // into 1 * 16 + 10 = 26.
        const std::string_view size = models::trim_white_space(std::string_view(line).substr(0, line.find(';')));
        // Fifteen hex digits stay below 2^60, so the size cannot overflow.
        if (size.empty() || size.size() > 15) return fail(State::broken);
        std::uint64_t n = 0;
        for (char c : size) {
          const int d = models::hex_digit_value(c);
          if (d < 0) return fail(State::broken);
          n = n * 16 + static_cast<std::uint64_t>(d);
        }
        if (n == 0) {
          trailers_ = true;
        } else {
          remaining_ = n;
          in_chunk_ = true;
        }
      }
  }
  return state_;
}

}  // namespace tegul::net
