#include "net/api/wire.hpp"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QSslSocket>
#include <QTcpSocket>

#include "net/api/answer_reader.hpp"

namespace tegul::net {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A kept connection goes after this long without use: servers close idle
// connections on their own, and a request must not race that close.
constexpr auto idle_limit = std::chrono::seconds(30);
constexpr std::size_t max_kept = 16;
constexpr std::string_view closed_before = "conexão encerrada antes da resposta";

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

}  // namespace

struct WireExchange::Impl {
  WireRequest request;
  SocketPtr socket;
  bool sent = false;  // the request went out: the answer is being read
  AnswerReader reader;
  std::optional<HttpResult> result;
  plat::rt::WakerPtr waker;
  std::uint64_t activity = 0;

  explicit Impl(WireRequest r)
      : request(std::move(r)), reader(request.head, request.limits, std::move(request.body_sink)) {}

  void start() {
    if (request.reuse) socket = pool().take(request.origin);
    const bool reused = socket != nullptr;
    if (!reused) {
      if (request.origin.tls) tls_provider_init();
      socket.reset(request.origin.tls ? new QSslSocket : new QTcpSocket);
    }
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
    sent = true;
    socket->write(request.bytes.data(), static_cast<qint64>(request.bytes.size()));
  }

  void on_data() {
    ++activity;
    if (result || !sent) return;
    const QByteArray bytes = socket->readAll();
    reader.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    settle();
  }

  void on_error(QAbstractSocket::SocketError e) {
    if (result) return;
    // A close by the server ends the answer where it stands; see on_closed.
    if (e == QAbstractSocket::RemoteHostClosedError) return on_closed();
    fail(socket->errorString().toStdString());
  }

  void on_closed() {
    if (result) return;
    if (!sent) {
      const QString reason = socket->errorString();
      return fail(reason.isEmpty() ? std::string(closed_before) : reason.toStdString());
    }
    const QByteArray bytes = socket->readAll();
    reader.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    reader.close();
    settle();
  }

  // Ends the exchange once the reader has.
  void settle() {
    switch (reader.status()) {
      case AnswerReader::Status::more: return;
      case AnswerReader::Status::failed: return fail(reader.error());
      case AnswerReader::Status::done:
        result = std::move(reader.answer());
        return end(reader.keep_alive());
    }
  }

  void fail(std::string reason) {
    result = tl::unexpected(std::move(reason));
    end(false);
  }

  // Called from the socket's own signals: a socket that is not kept is
  // closed now and deleted once its signal has returned.
  void end(bool keep) {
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
