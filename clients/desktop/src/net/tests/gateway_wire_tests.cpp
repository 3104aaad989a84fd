// The application's gateway over TLS: certificates must chain to the roots it
// is given, and the frames' events are the records' events.

#include "net/gateway/events.hpp"
#include "net_fixture.hpp"
#include "test_ca.hpp"

#include <algorithm>
#include <filesystem>

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "env.hpp"

namespace tegul::net::testing {
namespace {

using tegul::testing::FakeGateway;
using tegul::testing::pump_until;

// Runs the client's gateway code against two local servers: a TLS fake gateway, for certificate
// trust and event delivery, and a hand-written plain websocket server that records the opcodes the
// client writes. In the fixture, start() gives the sending half of a channel to a spawned
// supervisor and keeps the receiving half, from which next_event() reads. The waits work by
// running the test's own loop, so nothing may block it. A test has to call start() before
// next_event(), because the receiver is empty until then.
class SecureGatewayTest : public NetTest {
 protected:
  // Signing in comes first, so the client already holds tokens when the supervisor starts. The
  // options carry a plain pointer to the fixture's clock, which therefore has to outlive the
  // supervisor.
  void start(GatewayTls tls) {
    sign_in("A", "R1");
    auto [tx, rx] = plat::rt::channel<records::GatewayEvent>(64);
    receiver.emplace(std::move(rx));
    GatewayOptions options;
    options.clock = &clock;
    options.tls = std::move(tls);
    supervisor.emplace(plat::rt::spawn(gateway_supervisor(gateway.url(), client, std::move(tx), options)));
  }
  // The destructor's body runs before the members are destroyed, so the abort, and whatever it
  // queued on the loop, is handled while the clock, gateway and receiver still exist.
  ~SecureGatewayTest() override {
    if (supervisor) supervisor->abort();
    tegul::testing::pump();
  }
  // Runs the loop until the channel yields an event. If the wait ends with none, it returns
  // Resumed, which no test here expects, so the caller's check fails instead of an empty optional
  // being read.
  records::GatewayEvent next_event() {
    std::optional<records::GatewayEvent> got;
    pump_until([&] {
      if (auto e = receiver->try_recv()) got = std::move(*e);
      return got.has_value();
    }, "an event");
    return got ? std::move(*got) : records::GatewayEvent(records::event::Resumed{});
  }

  // Members are destroyed in reverse order: the supervisor's handle goes first and the clock it
  // points to goes last.
  plat::rt::VirtualClock clock;
  FakeGateway gateway{true};
  std::optional<plat::rt::Receiver<records::GatewayEvent>> receiver;
  std::optional<plat::rt::JoinHandle<void>> supervisor;
};

TEST_F(SecureGatewayTest, ConnectsThroughTheTestAuthorityAndDeliversRecordEvents) {
  start(GatewayTls{{tegul::testing::test_certificates().ca_pem}, true});
  // The count is tested before connection(0) is asked for, since that connection does not exist
  // until the client has arrived.
  pump_until([&] { return gateway.connections() == 1 && !gateway.connection(0).received().empty(); }, "identify");
  EXPECT_EQ(read_gateway_frame(gateway.connection(0).received()[0])->op, 2);
  gateway.connection(0).send_text(
      R"({"op":0,"s":1,"t":"READY","d":{"session_id":"S1","user":{"id":"0a1b2c3d-0000-4000-8000-000000000001",)"
      R"("username":"ana","display_name":"Ana","avatar_url":null,"status":"online"},"guilds":[],"private_channels":[],"mutes":[]}})");
  // The single READY frame comes out as two events, Ready and then ReadyMutes, even though its
  // list of mutes is empty.
  auto ready = next_event();
  ASSERT_TRUE(std::holds_alternative<records::event::Ready>(ready));
  EXPECT_EQ(std::get<records::event::Ready>(ready).payload->session_id, "S1");
  EXPECT_TRUE(std::holds_alternative<records::event::ReadyMutes>(next_event()));
  gateway.connection(0).drop();
  EXPECT_TRUE(std::holds_alternative<records::event::Reconnecting>(next_event()));
}

// No root is passed as text here; the authority is found through the folder's one .crt file. An
// identify can arrive only after the TLS handshake has succeeded, so its arrival proves the file
// was read.
TEST_F(SecureGatewayTest, TrustsTheRootsOfItsFolder) {
  tegul::testing::TempDir roots;
  tegul::testing::write_file(roots / "teste.crt", tegul::testing::test_certificates().ca_pem);
  start(GatewayTls{{}, false, roots.path().string()});
  pump_until([&] { return gateway.connections() == 1 && !gateway.connection(0).received().empty(); }, "identify");
}

TEST(PublicRoots, AreTheMozillaListAndNothingAnAdministratorAdded) {
  namespace fs = std::filesystem;
  std::size_t files = 0;
  // The comparison yields a bool, so each .crt file adds 1 and other entries add 0.
  for (const auto& e : fs::directory_iterator(public_roots_folder)) files += e.path().extension() == ".crt";
  const auto roots = root_certificates_pem(public_roots_folder);
  // The lower bound matters because an empty folder would satisfy the equality below as 0 == 0.
  // The equality then requires one root per file, none skipped.
  EXPECT_GT(roots.size(), 100u);
  EXPECT_EQ(roots.size(), files);
  // Roots added on this machine, if any, stay out.
  for (const std::string& added : root_certificates_pem("/usr/local/share/ca-certificates")) {
    EXPECT_EQ(std::count(roots.begin(), roots.end(), added), 0);
  }
}

TEST_F(SecureGatewayTest, RefusesAServerOutsideItsRoots) {
  start(GatewayTls{});  // the public roots only
  // The failed handshake is reported like a lost connection, and the gateway has counted no
  // connection by then.
  EXPECT_TRUE(std::holds_alternative<records::event::Reconnecting>(next_event()));
  EXPECT_EQ(gateway.connections(), 0u);
}

// A websocket server written by hand on one connection, so a test sees every
// frame the client writes: the fake gateway's own server would answer a
// close frame before the test could look.
class RawWebsocketServer {
 public:
  // Port 0 lets the system pick a free port, which url() reads back. One socket is kept, so a
  // second connection would take the first one's place in socket_.
  RawWebsocketServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      socket_ = server_.nextPendingConnection();
      QObject::connect(socket_, &QTcpSocket::readyRead, [this] { on_data(); });
      QObject::connect(socket_, &QTcpSocket::disconnected, [this] { closed_ = true; });
    });
  }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(server_.serverPort()) + "/gateway"; }
  bool upgraded() const { return upgraded_; }
  bool closed() const { return closed_; }
  // The opcodes of the client's frames, in order.
  const std::vector<int>& opcodes() const { return opcodes_; }

  // A whole unmasked frame.
  void send(int opcode, std::string_view payload) {
    // 0x80 marks the final fragment, so a ping (0x9) starts with byte 0x89.
    std::string frame(1, static_cast<char>(0x80 | opcode));
    if (payload.size() < 126) {
      frame += static_cast<char>(payload.size());
    } else {
      // The eight-byte length goes out high byte first: 1048577, one over 1 MiB, becomes 00 00 00
      // 00 00 10 00 01. The two-byte form is not written, so payloads of 126 to 65535 bytes do not
      // belong here.
      frame += static_cast<char>(127);
      for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((payload.size() >> shift) & 0xFF);
    }
    frame += payload;
    socket_->write(frame.data(), static_cast<qint64>(frame.size()));
    socket_->flush();
  }

 private:
  // TCP may split or join what the client wrote, so bytes gather in buffer_ and are taken off once
  // a whole request head or a whole frame is there.
  void on_data() {
    buffer_ += socket_->readAll().toStdString();
    if (!upgraded_) {
      const std::size_t end = buffer_.find("\r\n\r\n");
      if (end == std::string::npos) return;
      const std::size_t at = buffer_.find("Sec-WebSocket-Key: ");
      // 19 is the length of "Sec-WebSocket-Key: ", so the key runs from there to the end of its
      // line.
      const std::string key = buffer_.substr(at + 19, buffer_.find("\r\n", at) - at - 19);
      // The protocol's handshake: the key with this fixed text appended, hashed with SHA-1, in
      // Base64. A client rejects the upgrade if the value differs.
      const QByteArray accept = QCryptographicHash::hash(QByteArray::fromStdString(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"),
                                                         QCryptographicHash::Sha1).toBase64();
      const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Accept: " + accept.toStdString() + "\r\n\r\n";
      socket_->write(answer.data(), static_cast<qint64>(answer.size()));
      // Bytes after the blank line may already be frames, so only the head is removed and the loop
      // below reads on.
      buffer_.erase(0, end + 4);
      upgraded_ = true;
    }
    // Client frames are masked and short here: opcode, length, mask, payload.
    while (buffer_.size() >= 6) {
      const std::size_t length = static_cast<std::uint8_t>(buffer_[1]) & 0x7F;
      const std::size_t header = length == 126 ? 8 : 6;
      // With the marker 126 the length is in the next two bytes, high byte first: 0x01 0x2C is
      // 300. Both can be read because the loop requires at least 6 bytes.
      const std::size_t size = length == 126 ? (static_cast<std::uint8_t>(buffer_[2]) << 8 | static_cast<std::uint8_t>(buffer_[3])) : length;
      if (buffer_.size() < header + size) return;
      // The opcode is the low four bits. The payload is dropped still masked, since the tests
      // compare opcodes alone.
      opcodes_.push_back(static_cast<std::uint8_t>(buffer_[0]) & 0x0F);
      buffer_.erase(0, header + size);
    }
  }

  QTcpServer server_;
  // Belongs to server_, which creates it as its child. It is null until a client connects, so
  // send() needs a connection first.
  QTcpSocket* socket_ = nullptr;
  std::string buffer_;
  bool upgraded_ = false;
  bool closed_ = false;
  std::vector<int> opcodes_;
};

// Whatever ends the connection, the client drops it without a close frame;
// pings are answered with a pong.
TEST(GatewaySocketTest, NeverSendsACloseFrame) {
  using Kind = SocketMessage::Kind;
  // This test has no fixture to create the application object, which the sockets below need.
  plat::rt::testing::app();
  struct Case {
    const char* what;
    int opcode;
    std::string payload;
    Kind told;
  };
  // The close payload is a code, high byte first: 0x0FA0 is 4000. Opcode 0x3 is reserved in the
  // protocol, so the client has to treat it as an error.
  const Case cases[] = {
      {"a close from the service", 0x8, std::string("\x0f\xa0", 2), Kind::close},
      {"a message over 1 MiB", 0x1, std::string((1 << 20) + 1, 'x'), Kind::too_large},
      {"a binary message over 1 MiB", 0x2, std::string((1 << 20) + 1, 'x'), Kind::too_large},
      {"a frame of no known kind", 0x3, "", Kind::error},
  };
  for (const Case& c : cases) {
    RawWebsocketServer server;
    auto socket = plat::rt::testing::run(GatewaySocket::connect(server.url(), {}));
    ASSERT_TRUE(socket) << c.what;
    ASSERT_TRUE(socket->send_text(R"({"op":1,"d":null})"));
    // The ping goes ahead of the frame that ends the connection, so the pong is due in every case.
    server.send(0x9, "oi");
    server.send(c.opcode, c.payload);
    std::vector<SocketMessage> told;
    pump_until([&] {
      // There are two layers: an empty outer value means nothing is ready yet, and an empty inner
      // one means the stream has ended, which finishes the wait.
      while (auto m = socket->incoming().poll()) {
        if (!*m) return true;
        told.push_back(std::move(**m));
      }
      return false;
    }, c.what);
    // The opcodes are compared after the server has seen the disconnect; compared earlier, a close
    // frame still on its way would go unnoticed.
    pump_until([&] { return server.closed(); }, "the connection dropped");
    ASSERT_FALSE(told.empty()) << c.what;
    EXPECT_EQ(told.back().kind, c.told) << c.what;
    if (c.told == Kind::close) EXPECT_EQ(told.back().close_code, 4000) << c.what;
    EXPECT_EQ(server.opcodes(), (std::vector<int>{0x1, 0xA})) << c.what << ": the heartbeat, the pong, nothing else";
  }
}

}  // namespace
}  // namespace tegul::net::testing
