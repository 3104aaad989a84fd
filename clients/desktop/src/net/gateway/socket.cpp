#include "net/gateway/socket.hpp"

#include <limits>

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <QWebSocket>

#include "net/api/http.hpp"
#include "runtime/source.hpp"

namespace tegul::net {

namespace {

constexpr qint64 max_message = 1 << 20;

QList<QSslCertificate> certificates_in(const std::string& folder) {
  if (folder.empty()) return {};
  return QSslCertificate::fromPath(QString::fromStdString(folder) + QStringLiteral("/*.crt"), QSsl::Pem,
                                   QSslCertificate::PatternSyntax::Wildcard);
}

QList<QSslCertificate> roots_for(const GatewayTls& tls) {
  QList<QSslCertificate> roots;
  if (!tls.only_extra_roots) roots = certificates_in(tls.roots_folder);
  for (const auto& pem : tls.extra_roots_pem) roots += QSslCertificate::fromData(QByteArray::fromStdString(pem));
  return roots;
}

}  // namespace

std::vector<std::string> root_certificates_pem(const std::string& folder) {
  std::vector<std::string> out;
  for (const QSslCertificate& c : certificates_in(folder)) out.push_back(c.toPem().toStdString());
  return out;
}

struct GatewaySocket::Impl {
  QWebSocket socket;
  std::optional<plat::rt::Sender<SocketMessage>> tx;
  plat::rt::Receiver<SocketMessage> rx;
  bool finished = false;

  Impl(plat::rt::Sender<SocketMessage> sender, plat::rt::Receiver<SocketMessage> receiver)
      : tx(std::move(sender)), rx(std::move(receiver)) {}

  void push(SocketMessage m) {
    if (finished || !tx) return;
    bool last = m.kind == SocketMessage::Kind::end || m.kind == SocketMessage::Kind::error ||
                m.kind == SocketMessage::Kind::close;
    (void)tx->try_send(std::move(m));
    if (last) {
      finished = true;
      tx.reset();  // the receiver then sees the end
    }
  }
};

GatewaySocket::GatewaySocket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GatewaySocket::~GatewaySocket() {
  if (impl_) {
    impl_->socket.disconnect();
    impl_->socket.abort();
  }
}

plat::rt::Receiver<SocketMessage>::Recv GatewaySocket::incoming() { return impl_->rx.recv_source(); }

bool GatewaySocket::send_text(const std::string& text) {
  qint64 sent = impl_->socket.sendTextMessage(QString::fromStdString(text));
  impl_->socket.flush();
  return sent >= 0 && impl_->socket.state() == QAbstractSocket::ConnectedState;
}

plat::rt::Task<std::unique_ptr<GatewaySocket>> GatewaySocket::connect(std::string url, GatewayTls tls) {
  QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  if (!address.isValid() || (address.scheme() != QLatin1String("ws") && address.scheme() != QLatin1String("wss"))) {
    co_return nullptr;
  }
  tls_provider_init();
  // Unbounded: while the session waits for the application it reads nothing,
  // and what arrives meanwhile waits here.
  auto [tx, rx] = plat::rt::channel<SocketMessage>(std::numeric_limits<std::size_t>::max());
  auto impl = std::make_unique<Impl>(std::move(tx), std::move(rx));
  Impl* self = impl.get();
  QWebSocket& ws = impl->socket;
  ws.setMaxAllowedIncomingMessageSize(max_message);
  ws.setMaxAllowedIncomingFrameSize(max_message);
  if (address.scheme() == QLatin1String("wss")) {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(roots_for(tls));
    ws.setSslConfiguration(conf);
  }

  // Everything is wired before the connect: the hello may arrive before this
  // task runs again. Connecting ends with the first of connected, an error or
  // disconnected.
  auto [up_tx, up_rx] = plat::rt::oneshot<bool>();
  auto up = std::make_shared<plat::rt::OneshotSender<bool>>(std::move(up_tx));
  using Kind = SocketMessage::Kind;
  QObject::connect(&ws, &QWebSocket::connected, [up] { up->send(true); });
  QObject::connect(&ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error),
                   [up](QAbstractSocket::SocketError) { up->send(false); });
  QObject::connect(&ws, &QWebSocket::textMessageReceived,
                   [self](const QString& m) { self->push({Kind::text, m.toStdString(), std::nullopt}); });
  QObject::connect(&ws, &QWebSocket::binaryMessageReceived, [self](const QByteArray&) { self->push({Kind::binary}); });
  QObject::connect(&ws, &QWebSocket::pong, [self](quint64, const QByteArray&) { self->push({Kind::pong}); });
  QObject::connect(&ws, &QWebSocket::disconnected, [self, up] {
    up->send(false);
    auto code = static_cast<std::uint16_t>(self->socket.closeCode());
    // Qt reports a connection that ended without a close message as 1006,
    // and a close message without a status as 1005.
    if (code == QWebSocketProtocol::CloseCodeAbnormalDisconnection) {
      self->push({Kind::end});
    } else if (code == QWebSocketProtocol::CloseCodeMissingStatusCode) {
      self->push({Kind::close, {}, std::nullopt});
    } else {
      self->push({Kind::close, {}, code});
    }
  });
  ws.open(address);
  auto opened = co_await up_rx;
  if (!opened || !*opened) co_return nullptr;
  co_return std::unique_ptr<GatewaySocket>(new GatewaySocket(std::move(impl)));
}

}  // namespace tegul::net
