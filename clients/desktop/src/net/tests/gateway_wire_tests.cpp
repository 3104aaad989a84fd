// The application's gateway over TLS: certificates must chain to the roots it
// is given, and the frames' events are the records' events.

#include "net/gateway/events.hpp"
#include "net_fixture.hpp"
#include "test_ca.hpp"

#include <algorithm>
#include <filesystem>

#include "env.hpp"

namespace tegul::net::testing {
namespace {

using tegul::testing::FakeGateway;
using tegul::testing::pump_until;

class SecureGatewayTest : public NetTest {
 protected:
  void start(GatewayTls tls) {
    sign_in("A", "R1");
    auto [tx, rx] = plat::rt::channel<records::GatewayEvent>(64);
    receiver.emplace(std::move(rx));
    GatewayOptions options;
    options.clock = &clock;
    options.tls = std::move(tls);
    supervisor.emplace(plat::rt::spawn(gateway_supervisor(gateway.url(), client, std::move(tx), options)));
  }
  ~SecureGatewayTest() override {
    if (supervisor) supervisor->abort();
    tegul::testing::pump();
  }
  records::GatewayEvent next_event() {
    std::optional<records::GatewayEvent> got;
    pump_until([&] {
      if (auto e = receiver->try_recv()) got = std::move(*e);
      return got.has_value();
    }, "an event");
    return got ? std::move(*got) : records::GatewayEvent(records::event::Resumed{});
  }

  plat::rt::VirtualClock clock;
  FakeGateway gateway{true};
  std::optional<plat::rt::Receiver<records::GatewayEvent>> receiver;
  std::optional<plat::rt::JoinHandle<void>> supervisor;
};

TEST_F(SecureGatewayTest, ConnectsThroughTheTestAuthorityAndDeliversRecordEvents) {
  start(GatewayTls{{tegul::testing::test_certificates().ca_pem}, true});
  pump_until([&] { return gateway.connections() == 1 && !gateway.connection(0).received().empty(); }, "identify");
  EXPECT_EQ(read_gateway_frame(gateway.connection(0).received()[0])->op, 2);
  gateway.connection(0).send_text(
      R"({"op":0,"s":1,"t":"READY","d":{"session_id":"S1","user":{"id":"0a1b2c3d-0000-4000-8000-000000000001",)"
      R"("username":"ana","display_name":"Ana","avatar_url":null,"status":"online"},"guilds":[],"private_channels":[],"mutes":[]}})");
  auto ready = next_event();
  ASSERT_TRUE(std::holds_alternative<records::event::Ready>(ready));
  EXPECT_EQ(std::get<records::event::Ready>(ready).payload->session_id, "S1");
  EXPECT_TRUE(std::holds_alternative<records::event::ReadyMutes>(next_event()));
  gateway.connection(0).drop();
  EXPECT_TRUE(std::holds_alternative<records::event::Reconnecting>(next_event()));
}

TEST_F(SecureGatewayTest, TrustsTheRootsOfItsFolder) {
  tegul::testing::TempDir roots;
  tegul::testing::write_file(roots / "teste.crt", tegul::testing::test_certificates().ca_pem);
  start(GatewayTls{{}, false, roots.path().string()});
  pump_until([&] { return gateway.connections() == 1 && !gateway.connection(0).received().empty(); }, "identify");
}

TEST(PublicRoots, AreTheMozillaListAndNothingAnAdministratorAdded) {
  namespace fs = std::filesystem;
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(public_roots_folder)) files += e.path().extension() == ".crt";
  const auto roots = root_certificates_pem(public_roots_folder);
  EXPECT_GT(roots.size(), 100u);
  EXPECT_EQ(roots.size(), files);
  // Roots added on this machine, if any, stay out.
  for (const std::string& added : root_certificates_pem("/usr/local/share/ca-certificates")) {
    EXPECT_EQ(std::count(roots.begin(), roots.end(), added), 0);
  }
}

TEST_F(SecureGatewayTest, RefusesAServerOutsideItsRoots) {
  start(GatewayTls{});  // the public roots only
  EXPECT_TRUE(std::holds_alternative<records::event::Reconnecting>(next_event()));
  EXPECT_EQ(gateway.connections(), 0u);
}

}  // namespace
}  // namespace tegul::net::testing
