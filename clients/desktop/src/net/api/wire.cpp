#include "net/api/wire.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QSslSocket>
#include <QTcpSocket>

namespace tegul::net {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A kept connection goes after this long without use: servers close idle
// connections on their own, and a request must not race that close.
constexpr auto idle_limit = std::chrono::seconds(30);
constexpr std::size_t max_kept = 16;
// The status line and the headers of one answer together.
constexpr qsizetype max_head = 64 * 1024;

constexpr std::string_view closed_early = "conexão encerrada antes do fim da resposta";
constexpr std::string_view closed_before = "conexão encerrada antes da resposta";
constexpr std::string_view unreadable = "resposta HTTP ilegível";

struct SocketDeleter {
  void operator()(QTcpSocket* s) const {
    if (s == nullptr) return;
    s->disconnect();
    s->abort();
    // After the application object is gone (the main thread's kept sockets
    // at exit) the socket is left to the end of the process.
    if (QCoreApplication::instance() != nullptr) delete s;
  }
};
using SocketPtr = std::unique_ptr<QTcpSocket, SocketDeleter>;

// Whether a kept connection can carry a request: still open, nothing unasked
// waiting on it, and no end of stream that the event loop has not seen yet.
bool alive(QTcpSocket& s) {
  if (s.state() != QAbstractSocket::ConnectedState || s.bytesAvailable() > 0) return false;
  s.waitForReadyRead(0);
  return s.state() == QAbstractSocket::ConnectedState && s.bytesAvailable() == 0;
}

// The connections of one thread that answered in full and may be used again.
class Pool {
 public:
  SocketPtr take(const HttpOrigin& origin) {
    const auto now = SteadyClock::now();
    std::erase_if(kept_, [&](const Kept& k) { return now - k.since > idle_limit; });
    while (true) {
      auto it = std::find_if(kept_.rbegin(), kept_.rend(), [&](const Kept& k) { return k.origin == origin; });
      if (it == kept_.rend()) return nullptr;
      SocketPtr socket = std::move(it->socket);
      kept_.erase(std::next(it).base());
      if (alive(*socket)) return socket;
    }
  }

  void keep(const HttpOrigin& origin, SocketPtr socket) {
    kept_.push_back({origin, std::move(socket), SteadyClock::now()});
    if (kept_.size() > max_kept) kept_.erase(kept_.begin());
  }

 private:
  struct Kept {
    HttpOrigin origin;
    SocketPtr socket;
    SteadyClock::time_point since;
  };
  std::vector<Kept> kept_;
};

Pool& pool() {
  thread_local Pool per_thread;
  return per_thread;
}

bool iequal(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Whether a comma-separated header value lists the token (without case).
bool lists_token(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    std::size_t comma = value.find(',');
    if (iequal(trim_ows(value.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

// The last coding of a Transfer-Encoding value.
std::string_view last_token(std::string_view value) {
  std::size_t comma = value.rfind(',');
  return trim_ows(comma == std::string_view::npos ? value : value.substr(comma + 1));
}

}  // namespace

struct WireExchange::Impl {
  enum class Phase : std::uint8_t { connecting, head, length, chunk_size, chunk_data, chunk_end, trailers, to_close, done };

  WireRequest request;
  SocketPtr socket;
  Phase phase = Phase::connecting;
  QByteArray buffer;
  HttpAnswer answer;
  std::uint64_t remaining = 0;
  bool http11 = true;
  bool keep = false;
  std::optional<HttpResult> result;
  plat::rt::WakerPtr waker;
  std::uint64_t activity = 0;

  explicit Impl(WireRequest r) : request(std::move(r)) {}

  void start() {
    if (request.reuse) socket = pool().take(request.origin);
    const bool reused = socket != nullptr;
    if (!reused) socket.reset(request.origin.tls ? new QSslSocket : new QTcpSocket);
    QTcpSocket* s = socket.get();
    QObject::connect(s, &QIODevice::readyRead, [this] { on_data(); });
    QObject::connect(s, &QAbstractSocket::disconnected, [this] { on_closed(); });
    QObject::connect(s, &QAbstractSocket::errorOccurred, [this](QAbstractSocket::SocketError e) { on_error(e); });
    QObject::connect(s, &QIODevice::bytesWritten, [this] { ++activity; });
    if (reused) {
      send();
      return;
    }
    const QString host = QString::fromStdString(request.origin.host);
    if (auto* tls = qobject_cast<QSslSocket*>(s)) {
      // The system's trusted roots check the server's certificate for its name.
      QObject::connect(tls, &QSslSocket::encrypted, [this] { send(); });
      tls->connectToHostEncrypted(host, request.origin.port);
    } else {
      QObject::connect(s, &QAbstractSocket::connected, [this] { send(); });
      s->connectToHost(host, request.origin.port);
    }
  }

  void send() {
    ++activity;
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    phase = Phase::head;
    socket->write(request.bytes.data(), static_cast<qint64>(request.bytes.size()));
  }

  void on_data() {
    ++activity;
    if (phase == Phase::done) return;
    buffer += socket->readAll();
    parse();
  }

  void on_error(QAbstractSocket::SocketError e) {
    if (phase == Phase::done) return;
    // A close by the server ends the answer where it stands; see on_closed.
    if (e == QAbstractSocket::RemoteHostClosedError) return on_closed();
    fail(socket->errorString().toStdString());
  }

  void on_closed() {
    if (phase == Phase::done) return;
    buffer += socket->readAll();
    parse();
    if (phase == Phase::done) return;
    if (phase == Phase::to_close) {
      keep = false;
      return finish();
    }
    if (phase == Phase::connecting || phase == Phase::head) {
      const QString reason = socket->errorString();
      return fail(phase == Phase::head || reason.isEmpty() ? std::string(closed_before) : reason.toStdString());
    }
    answer.body_error = std::string(closed_early);
    keep = false;
    finish();
  }

  void fail(std::string reason) {
    phase = Phase::done;
    keep = false;
    result = tl::unexpected(std::move(reason));
    end();
  }

  void finish() {
    phase = Phase::done;
    result = std::move(answer);
    end();
  }

  // Called from the socket's own signals: a socket that is not kept is
  // closed now and deleted once its signal has returned.
  void end() {
    if (keep && request.reuse && socket->state() == QAbstractSocket::ConnectedState) {
      socket->disconnect();
      pool().keep(request.origin, std::move(socket));
    } else if (socket) {
      QTcpSocket* s = socket.release();
      s->disconnect();
      s->abort();
      s->deleteLater();
    }
    if (waker) waker->wake();
  }

  // Takes what the buffer holds, phase by phase.
  void parse() {
    while (phase != Phase::done && phase != Phase::connecting) {
      const Phase before = phase;
      const qsizetype had = buffer.size();
      step();
      if (phase == before && buffer.size() == had) return;  // waits for more bytes
    }
  }

  // Moves n buffered bytes into the body; false (and the answer ended, marked
  // over its limit) when they would pass the request's cap.
  bool take_body(qsizetype n) {
    if (request.max_body && answer.body.size() + static_cast<std::uint64_t>(n) > *request.max_body) {
      over_limit();
      return false;
    }
    answer.body.append(buffer.constData(), static_cast<std::size_t>(n));
    buffer.remove(0, n);
    return true;
  }

  void over_limit() {
    answer.body_over_limit = true;
    keep = false;
    finish();
  }

  void step() {
    switch (phase) {
      case Phase::head: return read_head();
      case Phase::length: {
        const auto n = static_cast<qsizetype>(std::min<std::uint64_t>(remaining, static_cast<std::uint64_t>(buffer.size())));
        if (!take_body(n)) return;
        remaining -= static_cast<std::uint64_t>(n);
        if (remaining == 0) finish();
        return;
      }
      case Phase::chunk_size: {
        const qsizetype eol = buffer.indexOf("\r\n");
        if (eol < 0) {
          if (buffer.size() > 1024) fail(std::string(unreadable));
          return;
        }
        std::string_view line(buffer.constData(), static_cast<std::size_t>(eol));
        line = trim_ows(line.substr(0, line.find(';')));
        std::uint64_t size = 0;
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
        if (line.empty() || error != std::errc() || end != line.data() + line.size()) return fail(std::string(unreadable));
        buffer.remove(0, eol + 2);
        remaining = size;
        phase = size == 0 ? Phase::trailers : Phase::chunk_data;
        return;
      }
      case Phase::chunk_data: {
        const auto n = static_cast<qsizetype>(std::min<std::uint64_t>(remaining, static_cast<std::uint64_t>(buffer.size())));
        if (!take_body(n)) return;
        remaining -= static_cast<std::uint64_t>(n);
        if (remaining == 0) phase = Phase::chunk_end;
        return;
      }
      case Phase::chunk_end:
        if (buffer.size() < 2) return;
        if (!buffer.startsWith("\r\n")) return fail(std::string(unreadable));
        buffer.remove(0, 2);
        phase = Phase::chunk_size;
        return;
      case Phase::trailers: {
        const qsizetype eol = buffer.indexOf("\r\n");
        if (eol < 0) {
          if (buffer.size() > max_head) fail(std::string(unreadable));
          return;
        }
        buffer.remove(0, eol + 2);
        if (eol == 0) finish();
        return;
      }
      case Phase::to_close:
        take_body(buffer.size());
        return;
      case Phase::connecting:
      case Phase::done: return;
    }
  }

  void read_head() {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
      if (buffer.size() > max_head) fail(std::string(unreadable));
      return;
    }
    const std::string head(buffer.constData(), static_cast<std::size_t>(end));
    buffer.remove(0, end + 4);
    std::string_view rest(head);
    const std::size_t line_end = rest.find("\r\n");
    const std::string_view status_line = rest.substr(0, line_end);
    rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 2);

    // "HTTP/1.1 200 OK": the version, a space, three digits, then anything.
    if (status_line.size() < 12 || !status_line.starts_with("HTTP/1.") || status_line[8] != ' ') {
      return fail(std::string(unreadable));
    }
    int status = 0;
    const auto [digits_end, error] = std::from_chars(status_line.data() + 9, status_line.data() + 12, status);
    if (error != std::errc() || digits_end != status_line.data() + 12 || status < 100 ||
        (status_line.size() > 12 && status_line[12] != ' ')) {
      return fail(std::string(unreadable));
    }
    http11 = status_line[7] == '1';

    std::vector<std::pair<std::string, std::string>> headers;
    while (!rest.empty()) {
      const std::size_t eol = rest.find("\r\n");
      const std::string_view line = rest.substr(0, eol);
      rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 2);
      const std::size_t colon = line.find(':');
      if (colon == 0 || colon == std::string_view::npos || line.front() == ' ' || line.front() == '\t') {
        return fail(std::string(unreadable));
      }
      headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim_ows(line.substr(colon + 1))));
    }
    // An interim answer (100 Continue and its kind): the real one follows.
    if (status < 200 && status != 101) return;

    answer.status = static_cast<std::uint16_t>(status);
    answer.headers = std::move(headers);
    const auto connection = answer.header("Connection");
    keep = http11 ? !(connection && lists_token(*connection, "close"))
                  : connection && lists_token(*connection, "keep-alive");
    if (request.head || status == 204 || status == 304 || status < 200) {
      if (status == 101) keep = false;
      return finish();
    }
    if (auto coding = answer.header("Transfer-Encoding")) {
      if (iequal(last_token(*coding), "chunked")) {
        phase = Phase::chunk_size;
      } else {
        keep = false;
        phase = Phase::to_close;
      }
      return;
    }
    std::optional<std::uint64_t> length;
    for (const auto& [name, value] : answer.headers) {
      if (!iequal(name, "Content-Length")) continue;
      std::uint64_t n = 0;
      const auto [at, bad] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (value.empty() || bad != std::errc() || at != value.data() + value.size() || (length && *length != n)) {
        return fail(std::string(unreadable));
      }
      length = n;
    }
    if (!length) {
      keep = false;
      phase = Phase::to_close;
      return;
    }
    remaining = *length;
    // A successful answer that announces more than the cap is not read at all.
    if (request.max_body && status < 300 && remaining > *request.max_body) return over_limit();
    phase = Phase::length;
    if (remaining == 0) finish();
  }
};

WireExchange::WireExchange(WireRequest request) : impl_(std::make_unique<Impl>(std::move(request))) { impl_->start(); }

WireExchange::~WireExchange() = default;

std::optional<bool> WireExchange::Done::poll() {
  return exchange_->impl_->result ? std::optional<bool>(true) : std::nullopt;
}

std::optional<bool> WireExchange::Done::poll_or_arm(const plat::rt::WakerPtr& waker) {
  if (exchange_->impl_->result) return true;
  exchange_->impl_->waker = waker;
  return std::nullopt;
}

void WireExchange::Done::disarm() {
  if (exchange_ != nullptr) exchange_->impl_->waker.reset();
}

std::uint64_t WireExchange::activity() const { return impl_->activity; }

HttpResult WireExchange::take() {
  HttpResult out = std::move(*impl_->result);
  return out;
}

}  // namespace tegul::net
