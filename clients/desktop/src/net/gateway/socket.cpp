/*
 * Opens a websocket over a Qt TCP or TLS socket and turns its byte stream into queued messages.
 * connect prepares the upgrade request, wires the signals and waits on a oneshot; on_connected
 * writes the request, and on_data gathers bytes, checks the server's answer once and then cuts
 * frames from the same buffer. Whole messages go through push into the channel that incoming
 * reads. The first message of a closing kind sets finished, after which nothing more is queued or
 * sent by send_text.
 */
#include "net/gateway/socket.hpp"

#include <limits>

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#include "json/describe.hpp"

#include "net/api/http.hpp"
#include "runtime/source.hpp"

namespace tegul::net {

namespace {

// Holds for a single frame and for the joined frames of one message; exactly 1,048,576 bytes still
// pass.
constexpr std::uint64_t max_message = 1 << 20;
// Applies only while the blank line that ends the answer has not been found.
constexpr std::size_t max_upgrade_answer = 64 * 1024;

// What the server must answer to the key: the SHA-1 of it and the protocol's
// fixed text, in Base64.
std::string accept_for(const std::string& key) {
  const QByteArray joined = QByteArray::fromStdString(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
  return QCryptographicHash::hash(joined, QCryptographicHash::Sha1).toBase64().toStdString();
}

QList<QSslCertificate> certificates_in(const std::string& folder) {
  if (folder.empty()) return {};
  return QSslCertificate::fromPath(QString::fromStdString(folder) + QStringLiteral("/*.crt"), QSsl::Pem,
                                   QSslCertificate::PatternSyntax::Wildcard);
}

QList<QSslCertificate> roots_for(const GatewayTls& tls) {
  QList<QSslCertificate> roots;
  // With only_extra_roots the folder is not read at all, and the list holds just the PEM ones.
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

// The websocket client is our own small one (RFC 6455, client side): the
// gateway is never sent a close frame, not even in answer to the service's
// own or when a frame is refused, which a general-purpose client does.
struct GatewaySocket::Impl {
  std::unique_ptr<QTcpSocket> socket;
  std::optional<plat::rt::Sender<SocketMessage>> tx;
  plat::rt::Receiver<SocketMessage> rx;
  // Ends the wait in connect: true from read_upgrade, false from drop or on_closed while upgraded
  // is unset.
  std::shared_ptr<plat::rt::OneshotSender<bool>> up;
  std::string key;         // the Sec-WebSocket-Key of the upgrade
  std::string request;     // the upgrade request
  bool upgraded = false;
  bool finished = false;
  // Bytes received but not consumed: first the upgrade answer, then frames, the last of which may
  // be partial.
  std::string buffer;
  std::optional<SocketMessage::Kind> message_kind;  // a message whose frames are still coming
  // The payloads of that unfinished message joined so far; empty whenever message_kind is.
  std::string message;

  Impl(plat::rt::Sender<SocketMessage> sender, plat::rt::Receiver<SocketMessage> receiver)
      : tx(std::move(sender)), rx(std::move(receiver)) {}

  // The socket may be the one whose signal is running: it goes once that has returned.
  ~Impl() {
    if (!socket) return;
    QTcpSocket* s = socket.release();
    // Signals are cut before abort, which could otherwise emit disconnected and run on_closed on
    // an object being destroyed.
    s->disconnect();
    s->abort();
    s->deleteLater();
  }

  void push(SocketMessage m) {
    // A lost connection can reach on_closed through both errorOccurred and disconnected; this
    // keeps the second end out of the queue.
    if (finished || !tx) return;
    bool last = m.kind == SocketMessage::Kind::end || m.kind == SocketMessage::Kind::error ||
                m.kind == SocketMessage::Kind::too_large || m.kind == SocketMessage::Kind::close;
    (void)tx->try_send(std::move(m));
    if (last) {
      finished = true;
      tx.reset();  // the receiver then sees the end
    }
  }

  // The connection goes at once, without a close frame.
  void drop(SocketMessage::Kind why) {
    // A connect still waiting must be told here, because the signals are cut below and no later
    // one will tell it.
    if (!upgraded) up->send(false);
    push({why});
    // This is QObject's disconnect, which removes the signal connections; it does not close the
    // socket, abort does.
    socket->disconnect();
    socket->abort();
  }

  // Runs on connected for ws and on encrypted for wss, so that with TLS the request is written
  // only after the handshake.
  void on_connected() { socket->write(request.data(), static_cast<qint64>(request.size())); }

  void on_data() {
    const QByteArray got = socket->readAll();
    buffer.append(got.constData(), static_cast<std::size_t>(got.size()));
    // The answer may come in pieces, or with the first frames behind it in the same read;
    // read_upgrade leaves those in buffer for the loop below.
    if (!upgraded && !read_upgrade()) return;
    while (!finished && read_frame()) {
    }
  }

  void on_closed() {
    if (!upgraded) up->send(false);
    push({SocketMessage::Kind::end});
  }

  // The answer to the upgrade: false while it is incomplete or when refused.
  bool read_upgrade() {
    const std::size_t end = buffer.find("\r\n\r\n");
    if (end == std::string::npos) {
      if (buffer.size() > max_upgrade_answer) drop(SocketMessage::Kind::error);
      return false;
    }
    // A view into buffer, so the erase further down must stay after its last use.
    const std::string_view head(buffer.data(), end);
    bool switching = head.starts_with("HTTP/1.1 101");
    bool upgrade = false, connection = false, accepted = false;
    std::size_t at = head.find("\r\n");
    while (switching && at != std::string_view::npos && at < head.size()) {
      // at stands on the line break before a header line. The last line has no break after it, as
      // head stops short of the blank line, so next is npos there and the loop ends after it.
      const std::size_t next = head.find("\r\n", at + 2);
      const std::string_view line = head.substr(at + 2, next == std::string_view::npos ? head.npos : next - at - 2);
      // Moved on before the colon check, so that a line without a colon is skipped instead of
      // being read again for ever.
      at = next;
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      const QByteArray name = QByteArray(line.data(), static_cast<qsizetype>(colon)).trimmed().toLower();
      const QByteArray value = QByteArray(line.data() + colon + 1, static_cast<qsizetype>(line.size() - colon - 1)).trimmed();
      if (name == "upgrade") upgrade = value.toLower() == "websocket";
      if (name == "connection") {
        // The header may hold a list: "keep-alive, Upgrade" matches by its second token. Repeated
        // connection lines add up, while for the other two headers the last line decides.
        for (const QByteArray& token : value.toLower().split(',')) connection = connection || token.trimmed() == "upgrade";
      }
      // Compared without lowering the case, which carries meaning in Base64.
      if (name == "sec-websocket-accept") accepted = value.toStdString() == accept_for(key);
    }
    if (!switching || !upgrade || !connection || !accepted) {
      drop(SocketMessage::Kind::error);
      return false;
    }
    buffer.erase(0, end + 4);
    // Set before the answer is sent, so that a later drop or on_closed does not answer the oneshot
    // again.
    upgraded = true;
    up->send(true);
    return true;
  }

  // One frame from the buffer; false while it is incomplete or when the
  // connection ended on it.
  bool read_frame() {
    using Kind = SocketMessage::Kind;
    if (buffer.size() < 2) return false;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(buffer[i]); };
    const bool fin = (byte(0) & 0x80) != 0;
    const std::uint8_t opcode = byte(0) & 0x0F;
    // No extension was agreed, and a server never masks.
    if ((byte(0) & 0x70) != 0 || (byte(1) & 0x80) != 0) {
      drop(Kind::error);
      return false;
    }
    // Values up to 125 are the length itself; 126 announces two more bytes and 127 eight, high
    // byte first. After 126, the bytes 0x01 0x2C give 1 * 256 + 44 = 300, and header becomes 4.
    std::uint64_t length = byte(1) & 0x7F;
    std::size_t header = 2;
    if (length == 126 || length == 127) {
      const std::size_t bytes = length == 126 ? 2 : 8;
      if (buffer.size() < 2 + bytes) return false;
      length = 0;
      for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | byte(2 + i);
      header += bytes;
    }
    // Control frames may come between the frames of a message, so they are kept out of the joined
    // size below and leave message and message_kind alone.
    const bool control = opcode >= 8;
    if (control && (!fin || length > 125)) {
      drop(Kind::error);
      return false;
    }
    // Judged from the header alone, before the payload is waited for, so buffer need not grow to
    // hold an oversized frame. With 1,000,000 bytes joined, a frame of 48,576 more is accepted and
    // one of 48,577 is not. The first test also keeps the sum in the second from wrapping.
    if (length > max_message || (!control && message.size() + length > max_message)) {
      drop(Kind::too_large);
      return false;
    }
    // The header is complete here, so the subtraction cannot wrap. Nothing has been erased yet: a
    // partial frame is parsed again from its first byte when more data comes.
    if (buffer.size() - header < length) return false;
    std::string payload = buffer.substr(header, static_cast<std::size_t>(length));
    buffer.erase(0, header + static_cast<std::size_t>(length));

    switch (opcode) {
      case 0x0:  // the next frame of a message
      case 0x1:
      case 0x2:
        // Refuses both a continuation with no message open and a new text or binary frame while
        // one is still open.
        if ((opcode == 0x0) != message_kind.has_value()) {
          drop(Kind::error);
          return false;
        }
        if (opcode != 0x0) message_kind = opcode == 0x1 ? Kind::text : Kind::binary;
        message += payload;
        // "Hel" in a text frame without fin, then "lo" in a continuation with fin, are queued as
        // the single message "Hello".
        if (fin) {
          const Kind kind = *message_kind;
          message_kind.reset();
          std::string whole = std::exchange(message, {});
          // Checked on the joined text, since a character may be split between two frames.
          if (kind == Kind::text && !json::detail::valid_utf8(whole.data(), whole.size())) {
            drop(Kind::error);
            return false;
          }
          // Of a binary message only the kind is passed on; its bytes are dropped.
          push({kind, kind == Kind::text ? std::move(whole) : std::string(), std::nullopt});
        }
        return true;
      case 0x8: {
        // Told to the session, never answered: the connection is simply dropped.
        if (payload.size() == 1) {
          drop(Kind::error);
          return false;
        }
        std::optional<std::uint16_t> code;
        if (payload.size() >= 2) {
          // High byte first: 0x0F 0xA3 is 15 * 256 + 163 = 4003. The casts keep a byte above 0x7F
          // from being sign-extended where char is signed. Any reason text after the code is not
          // passed on.
          code = static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) |
                                            static_cast<std::uint8_t>(payload[1]));
        }
        push({Kind::close, {}, code});
        socket->disconnect();
        socket->abort();
        return false;
      }
      case 0x9:
        // A ping is answered here with its own payload and never reaches the session.
        write_frame(0xA, payload);
        return true;
      case 0xA:
        push({Kind::pong});
        return true;
      default:
        drop(Kind::error);
        return false;
    }
  }

  // A whole frame from the client, masked as every client frame must be.
  bool write_frame(std::uint8_t opcode, std::string_view payload) {
    std::string frame;
    // 14 is the longest header: 2 bytes, 8 of extended length and 4 of mask.
    frame.reserve(payload.size() + 14);
    // In this byte 0x80 marks the final frame; in the length byte below it marks the payload as
    // masked.
    frame += static_cast<char>(0x80 | opcode);
    if (payload.size() < 126) {
      frame += static_cast<char>(0x80 | payload.size());
    } else if (payload.size() <= 0xFFFF) {
      frame += static_cast<char>(0x80 | 126);
      for (int shift : {8, 0}) frame += static_cast<char>((payload.size() >> shift) & 0xFF);
    } else {
      frame += static_cast<char>(0x80 | 127);
      for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((std::uint64_t{payload.size()} >> shift) & 0xFF);
    }
    const quint32 mask = QRandomGenerator::system()->generate();
    const char key_bytes[4] = {static_cast<char>(mask >> 24), static_cast<char>(mask >> 16),
                               static_cast<char>(mask >> 8), static_cast<char>(mask)};
    frame.append(key_bytes, 4);
    // The mask starts again at its first byte in each frame, whatever the length of the one
    // before.
    for (std::size_t i = 0; i < payload.size(); ++i) frame += static_cast<char>(payload[i] ^ key_bytes[i % 4]);
    const qint64 wrote = socket->write(frame.data(), static_cast<qint64>(frame.size()));
    socket->flush();
    // True means that Qt took the whole frame and the socket is still connected, not that the
    // service received it.
    return wrote == static_cast<qint64>(frame.size()) && socket->state() == QAbstractSocket::ConnectedState;
  }
};

GatewaySocket::GatewaySocket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defaulted here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
GatewaySocket::~GatewaySocket() = default;

plat::rt::Receiver<SocketMessage>::Recv GatewaySocket::incoming() { return impl_->rx.recv_source(); }

bool GatewaySocket::send_text(const std::string& text) {
  if (impl_->finished) return false;
  return impl_->write_frame(0x1, text);
}

plat::rt::Task<std::unique_ptr<GatewaySocket>> GatewaySocket::connect(std::string url, GatewayTls tls) {
  QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  const bool secure = address.scheme() == QLatin1String("wss");
  if (!address.isValid() || address.host().isEmpty() || (address.scheme() != QLatin1String("ws") && !secure)) {
    co_return nullptr;
  }
  tls_provider_init();
  // Unbounded: while the session waits for the application it reads nothing,
  // and what arrives meanwhile waits here.
  auto [tx, rx] = plat::rt::channel<SocketMessage>(std::numeric_limits<std::size_t>::max());
  auto impl = std::make_unique<Impl>(std::move(tx), std::move(rx));
  // The signal handlers keep this raw pointer. It stays valid when ownership moves to the
  // GatewaySocket, since the Impl itself does not move, and ~Impl cuts the signals before it goes.
  Impl* self = impl.get();

  // Sixteen random bytes, 24 characters in Base64; read_upgrade accepts only an answer computed
  // from this key.
  QByteArray nonce(16, '\0');
  for (char& c : nonce) c = static_cast<char>(QRandomGenerator::system()->generate() & 0xFF);
  impl->key = nonce.toBase64().toStdString();
  const int default_port = secure ? 443 : 80;
  const int port = address.port(default_port);
  std::string host = address.host(QUrl::FullyEncoded).toStdString();
  // QUrl gives an IPv6 host without its brackets: "::1" with port 8080 must become "[::1]:8080".
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  if (port != default_port) host += ":" + std::to_string(port);
  std::string target = address.path(QUrl::FullyEncoded).toStdString();
  if (target.empty()) target = "/";
  if (address.hasQuery()) target += "?" + address.query(QUrl::FullyEncoded).toStdString();
  impl->request = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                  "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + impl->key +
                  "\r\nSec-WebSocket-Version: 13\r\n\r\n";

  // Everything is wired before the connect: the hello may arrive before this
  // task runs again. Connecting ends with the first of the upgrade, an error
  // or the end of the connection.
  auto [up_tx, up_rx] = plat::rt::oneshot<bool>();
  impl->up = std::make_shared<plat::rt::OneshotSender<bool>>(std::move(up_tx));
  if (secure) {
    auto socket = std::make_unique<QSslSocket>();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(roots_for(tls));
    socket->setSslConfiguration(conf);
    QObject::connect(socket.get(), &QSslSocket::encrypted, [self] { self->on_connected(); });
    impl->socket = std::move(socket);
  } else {
    impl->socket = std::make_unique<QTcpSocket>();
    QObject::connect(impl->socket.get(), &QAbstractSocket::connected, [self] { self->on_connected(); });
  }
  QTcpSocket* socket = impl->socket.get();
  QObject::connect(socket, &QIODevice::readyRead, [self] { self->on_data(); });
  QObject::connect(socket, &QAbstractSocket::disconnected, [self] { self->on_closed(); });
  // A refused connect or a failed lookup raises an error with no disconnected after it, so connect
  // would wait on without this. An error that leaves the socket connected is passed over.
  QObject::connect(socket, &QAbstractSocket::errorOccurred, [self](QAbstractSocket::SocketError) {
    if (self->socket->state() != QAbstractSocket::ConnectedState) self->on_closed();
  });
  const QString host_name = address.host();
  if (auto* tls_socket = qobject_cast<QSslSocket*>(socket)) {
    tls_socket->connectToHostEncrypted(host_name, static_cast<quint16>(port));
  } else {
    socket->connectToHost(host_name, static_cast<quint16>(port));
  }
  auto opened = co_await up_rx;
  // impl is still owned here, so returning destroys it and aborts the socket.
  if (!opened || !*opened) co_return nullptr;
  // The constructor is private, out of reach of make_unique.
  co_return std::unique_ptr<GatewaySocket>(new GatewaySocket(std::move(impl)));
}

}  // namespace tegul::net
