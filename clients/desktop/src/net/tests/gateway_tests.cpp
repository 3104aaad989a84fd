// The gateway client against the fake gateway, on the virtual clock: hello,
// identify and resume, heartbeat, close codes, back-off and token renewal.

#include "net/gateway/session.hpp"
#include "net_fixture.hpp"

#include <cctype>
#include <future>

#include <QUrl>
#include <QWebSocket>

namespace tegul::net::testing {
namespace {

using namespace std::chrono_literals;
using tegul::testing::FakeGateway;
using tegul::testing::pump;
using tegul::testing::pump_until;

// The session id is filled for READY alone; the other events leave it empty.
struct TestEvent {
  std::string name;
  std::string session_id;
};

// The supervisor is a template over this type: it asks it to turn frames into events and to build
// the events the gateway raises by itself, such as RECONNECTING.
struct TestEvents {
  using Event = TestEvent;
  // An empty result means the frame gives the application nothing, which does not end the session.
  static std::optional<Event> parse(const GatewayPayload& f) {
    if (f.op != 0 || !f.t) return std::nullopt;
    if (*f.t == "READY") {
      // Data may be missing or not an object, so each step is checked; a READY without a text
      // session id gives no event.
      const json::Object* d = f.d ? f.d->as_object() : nullptr;
      const json::Value* sid = d ? d->find("session_id") : nullptr;
      if (!sid || !sid->as_string()) return std::nullopt;
      return Event{"READY", *sid->as_string()};
    }
    if (*f.t == "RESUMED" || *f.t == "MESSAGE_CREATE") return Event{*f.t, {}};
    return std::nullopt;
  }
  static std::optional<Event> ready_mutes(const GatewayPayload& f) {
    if (f.t == "READY" && f.d && f.d->as_object()->find("mutes")) return Event{"MUTES", {}};
    return std::nullopt;
  }
  // Points into the event, so the result is good only while that event lives and is not moved
  // from.
  static const std::string* ready_session_id(const Event& e) { return e.name == "READY" ? &e.session_id : nullptr; }
  static bool is_resumed(const Event& e) { return e.name == "RESUMED"; }
  static Event reconnecting() { return {"RECONNECTING", {}}; }
  static Event session_expired() { return {"SESSION_EXPIRED", {}}; }
  static Event too_large() { return {"TOO_LARGE", {}}; }
};

// Each test starts with a supervisor already spawned, signed in with token "A" and driven by the
// virtual clock. Tests play the server's side through `gateway` and read what the application
// would see from `receiver`.
class GatewayTest : public NetTest {
 protected:
  GatewayTest() {
    // Comes before the spawn, since the supervisor takes the token it identifies with from the
    // client.
    sign_in("A", "R1");
    auto [tx, rx] = plat::rt::channel<TestEvent>(64);
    receiver.emplace(std::move(rx));
    GatewayOptions options;
    // Back-off, heartbeat and hello limits follow this clock, so they pass only when a test
    // advances it.
    options.clock = &clock;
    supervisor.emplace(plat::rt::spawn(gateway_supervisor<TestEvents>(gateway.url(), client, std::move(tx), options)));
  }
  ~GatewayTest() override {
    // The task uses members of this object, so it is stopped, and the pump lets it wind down,
    // before they are destroyed. Tests that joined the supervisor have reset it and skip this.
    if (supervisor) supervisor->abort();
    pump();
  }

  // The frames the client sent on one connection.
  std::vector<GatewayPayload> sent(std::size_t connection) {
    std::vector<GatewayPayload> out;
    // Dereferenced unchecked: what the client sends must read as a frame.
    for (const auto& text : gateway.connection(connection).received()) out.push_back(*read_gateway_frame(text));
    return out;
  }
  void await_connection(std::size_t connection) {
    // Connections are numbered from 0, so number n exists once the count is above n.
    pump_until([&] { return gateway.connections() > connection; }, "a connection");
  }
  void await_sent(std::size_t connection, std::size_t count) {
    // The count is tested first because asking for a connection that does not exist yet would be
    // out of range.
    pump_until([&] { return gateway.connections() > connection && gateway.connection(connection).received().size() >= count; },
               "frames from the client");
  }
  std::string next_event() {
    std::optional<TestEvent> got;
    // Takes at most one event per turn and leaves later ones queued, so tests check the order of
    // events one call at a time.
    pump_until([&] {
      if (auto e = receiver->try_recv()) got = std::move(*e);
      return got.has_value();
    }, "an event");
    return got ? got->name : "";
  }
  bool no_event() {
    // Lets pending work run but does not move the clock, so it speaks for the present moment only.
    pump();
    return receiver->size() == 0;
  }
  void advance(plat::rt::Duration d) {
    clock.advance(d);
    // Moving the clock makes timers due; the pump lets the tasks waiting on them run.
    pump();
  }
  // Drops `connection`; the next one comes after the first back-off.
  void drop_and_reconnect(std::size_t connection) {
    // The back-off must be at its first step, or one second is not enough. On return the new
    // connection has already sent its identify or resume frame.
    gateway.connection(connection).drop();
    EXPECT_EQ(next_event(), "RECONNECTING");
    advance(1s);
    await_sent(connection + 1, 1);
  }
  // The session on `connection` is authenticated with READY.
  void ready(std::size_t connection, std::string session_id, std::uint64_t s = 1) {
    // READY has to follow the client's own frame, as the service sends it in reply to that.
    await_sent(connection, 1);
    gateway.connection(connection).send_text(R"({"op":0,"s":)" + std::to_string(s) +
                                             R"(,"t":"READY","d":{"session_id":")" + session_id + R"("}})");
    EXPECT_EQ(next_event(), "READY");
  }

  // Declared ahead of the supervisor, which keeps a pointer to it: members are destroyed in
  // reverse order, so the clock outlives the task.
  plat::rt::VirtualClock clock;
  FakeGateway gateway;
  // Optional so that a test can drop it and act as an application that stopped listening.
  std::optional<plat::rt::Receiver<TestEvent>> receiver;
  std::optional<plat::rt::JoinHandle<void>> supervisor;
};

TEST_F(GatewayTest, IdentifiesAfterTheHelloAndBeatsOnItsInterval) {
  await_sent(0, 1);
  GatewayPayload identify = sent(0)[0];
  EXPECT_EQ(identify.op, 2);
  EXPECT_EQ(to_text(*identify.d),
            R"({"properties":{"client_version":"0.2.6","device":"Tegul","os":"linux"},"token":"A"})");

  // The first beat comes a full interval after the hello: at 41249 ms the identify frame is still
  // alone, and one millisecond later the beat is there.
  advance(41249ms);
  EXPECT_EQ(gateway.connection(0).received().size(), 1u);  // not at once, one period later
  advance(1ms);
  await_sent(0, 2);
  EXPECT_EQ(gateway.connection(0).received()[1], R"({"op":1,"d":null})");
  // The acknowledgement of the first beat; without it the next tick would end the session instead
  // of beating again.
  gateway.connection(0).send_text(R"({"op":5})");
  pump();
  advance(41250ms);
  await_sent(0, 3);
  // No acknowledgement this time: the next tick ends the session.
  advance(41250ms);
  EXPECT_EQ(next_event(), "RECONNECTING");
  // Identify and two beats: the tick that found the acknowledgement missing sent nothing more.
  EXPECT_EQ(gateway.connection(0).received().size(), 3u);
}

TEST_F(GatewayTest, ShortIntervalsBeatOnceASecond) {
  // Asks for a beat every 500 ms, which is raised to the floor of one second.
  gateway.set_hello(R"({"op":4,"d":{"heartbeat_interval":500}})");
  await_connection(0);
  gateway.connection(0).drop();  // the first connection had the old hello
  EXPECT_EQ(next_event(), "RECONNECTING");
  advance(1s);
  await_sent(1, 1);
  advance(999ms);
  EXPECT_EQ(gateway.connection(1).received().size(), 1u);
  advance(1ms);
  await_sent(1, 2);
}

TEST_F(GatewayTest, ResumesAfterADroppedConnectionWithTheLastSequence) {
  ready(0, "S1", 1);
  // The sequences arrive out of order, and the resume below carries 5, not 3: the highest one is
  // kept, not the latest.
  for (int s : {2, 5, 3}) gateway.connection(0).send_text(R"({"op":0,"s":)" + std::to_string(s) + R"(,"t":"MESSAGE_CREATE","d":{}})");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(next_event(), "MESSAGE_CREATE");
  drop_and_reconnect(0);
  GatewayPayload resume = sent(1)[0];
  EXPECT_EQ(resume.op, 3);
  EXPECT_EQ(to_text(*resume.d), R"({"sequence":5,"session_id":"S1","token":"A"})");
}

TEST_F(GatewayTest, BacksOffBetweenFailedConnects) {
  await_connection(0);
  // Set before the drop, so that the first attempt to reconnect already fails.
  gateway.set_refuse(true);
  gateway.connection(0).drop();
  EXPECT_EQ(next_event(), "RECONNECTING");
  // The wait doubles from 1 s to 32 s; the next would be 64 s and is capped at 60, where it stays.
  for (auto wait : {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s}) {
    // Stops one millisecond short to show that the attempt does not come early; each failed
    // attempt then reports RECONNECTING again.
    advance(wait - 1ms);
    EXPECT_TRUE(no_event()) << wait.count();
    advance(1ms);
    EXPECT_EQ(next_event(), "RECONNECTING") << wait.count();
  }
  // An authenticated connection starts the back-off again.
  gateway.set_refuse(false);
  advance(60s);
  // Refused attempts did not count as connections, so this is number 1. Its READY resets the
  // back-off, which the helper below proves by waiting just one second.
  ready(1, "S2");
  drop_and_reconnect(1);
}

TEST_F(GatewayTest, CloseCodesDecideWhatComesNext) {
  ready(0, "S1", 1);
  // The new connection must identify with op 2, as the old session can no longer be resumed, and
  // it comes with no wait and no event.
  gateway.connection(0).close(4007);  // at once, resume state dropped
  await_sent(1, 1);
  EXPECT_EQ(sent(1)[0].op, 2);
  EXPECT_TRUE(no_event());
  ready(1, "S2");
  // The state survives this code, so after the usual one-second wait the client resumes with op 3.
  gateway.connection(1).close(4005);  // state kept, back-off
  EXPECT_EQ(next_event(), "RECONNECTING");
  advance(1s);
  await_sent(2, 1);
  EXPECT_EQ(sent(2)[0].op, 3);
}

TEST_F(GatewayTest, ARefusedTokenIsRenewedOnceThenTheSessionExpires) {
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  await_sent(0, 1);
  // This code means the token was refused, so the client refreshes it over HTTP before connecting
  // again.
  gateway.connection(0).close(4004);
  await_sent(1, 1);  // at once, with the renewed token
  EXPECT_EQ(to_text(*sent(1)[0].d->as_object()->find("token")), R"("B")");
  EXPECT_EQ(service.requests_to("POST", "/api/auth/refresh").size(), 1u);
  // No READY came in between, so the renewal is already spent and a second refusal ends the
  // session.
  gateway.connection(1).close(4004);
  EXPECT_EQ(next_event(), "SESSION_EXPIRED");
  // A value shows that the task ended by itself and was not aborted.
  EXPECT_EQ(run(std::move(*supervisor).join()).has_value(), true);
  // The handle has been moved from, so it is cleared to keep the destructor from aborting it.
  supervisor.reset();
  EXPECT_EQ(service.requests_to("POST", "/api/auth/refresh").size(), 1u);
}

TEST_F(GatewayTest, ARefusedRefreshEndsTheGateway) {
  service.on("POST", "/api/auth/refresh", FakeResponse::json(401, "{}"));
  await_sent(0, 1);
  gateway.connection(0).close(4004);
  EXPECT_EQ(next_event(), "SESSION_EXPIRED");
  // A refresh refused with 401 also clears the token held by the client.
  EXPECT_FALSE(api_token_get(client));
}

// A refresh refused while the gateway reconnects ends the session at once:
// the event does not wait for the stored token's deletion, which a keyring
// may hold up (asking the user) for as long as it likes.
TEST_F(GatewayTest, ARefusedRefreshWhileReconnectingEndsTheSessionWithoutWaitingForTheStore) {
  auto gate = std::make_shared<std::promise<void>>();
  // Shared so that the callback can hold its own copy of the future and wait on it outside this
  // function's control.
  std::shared_future<void> opened = gate->get_future().share();
  // Holds the deletion until the gate opens. The 30 s bound keeps a failing test from hanging for
  // good.
  store->on_remove = [opened] { opened.wait_for(30s); };
  // The count may not start at 0, so the checks compare against this one.
  const int removed = store->removed;
  service.on("POST", "/api/auth/refresh", FakeResponse::json(401, "{}"));
  await_sent(0, 1);
  drop_and_reconnect(0);
  gateway.connection(1).close(4004);
  EXPECT_EQ(next_event(), "SESSION_EXPIRED");
  // The token in memory goes first; the count below shows that the stored one has yet to be
  // deleted.
  EXPECT_FALSE(api_token_get(client));
  EXPECT_EQ(store->removed, removed) << "the deletion is still held";
  // Opens the gate, after which the deletion must still complete: it was delayed, not skipped.
  gate->set_value();
  pump_until([&] { return store->removed == removed + 1; }, "the stored token deleted");
}

TEST_F(GatewayTest, SignedOutTheGatewayEndsAtOnce) {
  // Identifying follows the hello, so holding the hello back lets the tokens vanish on an open
  // connection.
  gateway.set_hello(std::nullopt);  // the hello waits until the tokens are gone
  run(api_tokens_clear(client));
  await_connection(0);
  gateway.connection(0).send_text(R"({"op":4,"d":{"heartbeat_interval":41250}})");
  EXPECT_EQ(next_event(), "SESSION_EXPIRED");
  EXPECT_TRUE(service.requests().empty());  // no refresh token: nothing to ask
  // Without a token no identify frame is sent either.
  EXPECT_TRUE(gateway.connection(0).received().empty());
}

TEST_F(GatewayTest, ARefreshThatFailsForAPassingReasonKeepsTheSession) {
  // Queued answers are used up one by one: the first refresh meets a 503, the second succeeds.
  service.queue("POST", "/api/auth/refresh", FakeResponse::json(503, "{}"));
  service.queue("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  await_sent(0, 1);
  gateway.connection(0).close(4004);
  // A 503 says nothing about the token, so the client backs off and does not expire the session.
  EXPECT_EQ(next_event(), "RECONNECTING");
  advance(1s);
  await_sent(1, 1);
  gateway.connection(1).close(4004);  // the renewal was not spent: renewed now
  await_sent(2, 1);
  EXPECT_EQ(to_text(*sent(2)[0].d->as_object()->find("token")), R"("B")");
  EXPECT_TRUE(no_event());
}

TEST_F(GatewayTest, TheHelloMustComeWithinTenSecondsAndFirst) {
  gateway.set_hello(std::nullopt);
  await_connection(0);
  gateway.connection(0).drop();
  EXPECT_EQ(next_event(), "RECONNECTING");
  advance(1s);
  await_connection(1);
  // 9999 ms pass without an event and the next one completes the ten seconds.
  advance(9999ms);
  EXPECT_TRUE(no_event());
  advance(1ms);
  EXPECT_EQ(next_event(), "RECONNECTING");
  // This is the second failure in a row, so the wait has doubled to 2 s.
  advance(2s);
  await_connection(2);
  // Any frame ahead of the hello ends the connection, even a well-formed READY, and the client
  // never identifies on it.
  gateway.connection(2).send_text(R"({"op":0,"t":"READY","d":{"session_id":"x"}})");
  EXPECT_EQ(next_event(), "RECONNECTING");
  EXPECT_TRUE(gateway.connection(2).received().empty());
}

TEST_F(GatewayTest, IgnoresWhatItCannotReadWhileRunning) {
  ready(0, "S1");
  auto& c = gateway.connection(0);
  // Text that is not JSON, an object without an op, an unknown event and a second hello are passed
  // over without an event. The last has an unknown op but a sequence, which still counts.
  for (const char* junk : {"not json", R"({"x":1})", R"({"op":0,"t":"UNKNOWN","d":{}})", R"({"op":4,"d":{"heartbeat_interval":1}})",
                           R"({"op":9,"s":40})"}) {
    c.send_text(junk);
  }
  c.send_binary("\x01\x02");
  // Carries no sequence, so the 40 from before stays in place and is the one resumed with.
  c.send_text(R"({"op":0,"t":"MESSAGE_CREATE","d":{}})");
  // The first event after READY, which shows that none of the frames before it produced one.
  EXPECT_EQ(next_event(), "MESSAGE_CREATE");
  drop_and_reconnect(0);
  EXPECT_EQ(to_text(*sent(1)[0].d->as_object()->find("sequence")), "40");
}

TEST_F(GatewayTest, EndsWhenTheApplicationStopsListening) {
  ready(0, "S1");
  receiver.reset();
  // The closed channel shows when there is an event to deliver, so one is sent to make the
  // supervisor end.
  gateway.connection(0).send_text(R"({"op":0,"t":"MESSAGE_CREATE","d":{}})");
  EXPECT_TRUE(run(std::move(*supervisor).join()).has_value());
  supervisor.reset();
}

// A frame text of exactly `bytes` bytes: `head`, a run of "x", then `tail`.
std::string padded(const std::string& head, const std::string& tail, std::size_t bytes) {
  // `bytes` must be at least the length of head and tail together, or the unsigned subtraction
  // wraps. The head should end inside an open JSON string, so that the run of x stays valid JSON.
  return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
}

// 1,048,576 bytes, counted over the whole message text and not just its data.
constexpr std::size_t limit = 1 << 20;  // the largest message the gateway takes

// Whether a message of the service fits: a message of up to 1 MiB is read;
// one byte more ends the gateway with TOO_LARGE, since the service would
// send it again on every connection, and no reconnection follows.
struct LimitCase {
  // Also becomes the test's name once stripped to letters and digits, so it must stay unique after
  // that.
  const char* what;
  // The stage of the connection at which the sized message arrives.
  enum class When : std::uint8_t { hello, ready, after_ready } when;
  std::size_t bytes;
  bool fits;
};

class GatewayLimit : public GatewayTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(GatewayLimit, AMessageOverTheLimitEndsTheGatewayInsteadOfReconnecting) {
  const LimitCase& c = GetParam();
  using When = LimitCase::When;
  const std::string ready_head = R"({"op":0,"s":1,"t":"READY","d":{"session_id":"S1","servers":")";
  if (c.when == When::hello) {
    // Set before anything is pumped, so that the first connection already receives the padded
    // hello.
    gateway.set_hello(padded(R"({"op":4,"d":{"heartbeat_interval":41250,"pad":")", R"("}})", c.bytes));
    await_connection(0);
  } else if (c.when == When::ready) {
    await_sent(0, 1);
    // Written by hand because the `ready` helper cannot pad its frame.
    gateway.connection(0).send_text(padded(ready_head, R"("}})", c.bytes));
  } else {
    ready(0, "S1");
    gateway.connection(0).send_text(padded(R"({"op":0,"s":2,"t":"MESSAGE_CREATE","d":{"content":")", R"("}})", c.bytes));
  }
  if (c.fits) {
    // Covers the two later stages; a hello that fits would give no such event, and the list below
    // has none.
    EXPECT_EQ(next_event(), c.when == When::ready ? "READY" : "MESSAGE_CREATE");
    EXPECT_TRUE(gateway.connection(0).open());
    return;
  }
  EXPECT_EQ(next_event(), "TOO_LARGE");
  EXPECT_TRUE(run(std::move(*supervisor).join()).has_value()) << "the gateway ended";
  supervisor.reset();
  // Twice the longest back-off, so a planned reconnection would have shown by now.
  advance(120s);
  EXPECT_EQ(gateway.connections(), 1u) << "and connected no more";
  EXPECT_TRUE(no_event());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GatewayLimit,
    ::testing::Values(LimitCase{"a READY of exactly 1 MiB", LimitCase::When::ready, limit, true},
                      LimitCase{"a READY one byte over", LimitCase::When::ready, limit + 1, false},
                      LimitCase{"a READY of 3 MiB", LimitCase::When::ready, 3 * limit, false},
                      LimitCase{"an event of exactly 1 MiB", LimitCase::When::after_ready, limit, true},
                      LimitCase{"an event one byte over", LimitCase::When::after_ready, limit + 1, false},
                      LimitCase{"a hello one byte over", LimitCase::When::hello, limit + 1, false}),
    [](const ::testing::TestParamInfo<LimitCase>& info) {
      // GoogleTest takes no blanks in these names, so "a READY one byte over" becomes
      // "aREADYonebyteover".
      std::string name;
      // The cast matters: `isalnum` is undefined for negative values, which a plain char can hold.
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

std::vector<std::string> connect_measures;
void record_connect(std::string_view name, double ms, std::string_view detail) {
  // Whole milliseconds are enough, since the virtual clock moves in exact steps; the cast drops a
  // fraction.
  connect_measures.push_back(std::string(name) + " " + std::to_string(static_cast<int>(ms)) + " " + std::string(detail));
}

TEST_F(GatewayTest, MeasuresEachAuthenticatedConnectFromItsStart) {
  connect_measures.clear();
  set_measure_sink(&record_connect);
  await_sent(0, 1);
  // Time between the start of the connection and its READY, which is what gets measured.
  advance(250ms);
  ready(0, "S1");
  drop_and_reconnect(0);
  gateway.connection(1).send_text(R"({"op":0,"t":"RESUMED","d":null})");
  EXPECT_EQ(next_event(), "RESUMED");
  set_measure_sink(nullptr);
  // The second figure is 0 and not 1000: measuring starts with the new attempt, after the
  // back-off. The trailing blank is there because the detail is empty.
  EXPECT_EQ(connect_measures, (std::vector<std::string>{"gateway_connect 250 ", "gateway_connect 0 "}));
}

// The fake goes away while clients are still connected, one reached through
// the service's port and one on the gateway's own: the sockets it leaves to
// be deleted later must not reach the connections it already freed.
TEST(FakeGatewayTeardown, ClientsStillConnectedReachNothingFreed) {
  plat::rt::testing::app();
  // Declared outside the inner scope so that both clients outlive the servers they are connected
  // to.
  QWebSocket through_service, direct;
  {
    // Order matters at the closing brace: the gateway, declared later, is destroyed before the
    // service that hands it connections.
    tegul::testing::FakeService service;
    FakeGateway gateway;
    service.serve_gateway(gateway);
    // Echoes each text, so the server side may still have work in hand when it is torn down.
    gateway.on_text([](tegul::testing::FakeGatewayConnection& c, const std::string& text) { c.send_text(text); });
    through_service.open(QUrl(QString::fromStdString("ws://127.0.0.1:" + std::to_string(service.port()) + "/gateway")));
    direct.open(QUrl(QString::fromStdString(gateway.url())));
    pump_until([&] { return gateway.connections() == 2; }, "both clients connected");
    through_service.sendTextMessage("ainda aqui");
    direct.sendTextMessage("ainda aqui");
    // Pushes the bytes out now, since no event loop runs between here and the end of the scope.
    through_service.flush();
    direct.flush();
  }
  pump_until([&] {
    return through_service.state() == QAbstractSocket::UnconnectedState &&
           direct.state() == QAbstractSocket::UnconnectedState;
  }, "both clients cut off");
  // Gives deletions that Qt put off one more turn of the loop, where touching a freed connection
  // would show.
  pump();
}

TEST(GatewayBackoff, BaseDelaysAndJitterFromTheWallClock) {
  // A wall time on a whole second adds no jitter, so the bare delays show.
  plat::rt::WallTime whole{std::chrono::seconds(1'700'000'000)};
  EXPECT_EQ(gateway_backoff(0, whole), 1s);
  EXPECT_EQ(gateway_backoff(5, whole), 32s);
  EXPECT_EQ(gateway_backoff(6, whole), 60s);
  // The doubling must stop at the cap; a shift or power by this many steps would overflow.
  EXPECT_EQ(gateway_backoff(4294967295u, whole), 60s);
  // Jitter comes from the last three digits of the nanoseconds: 999 thousandths of 250 ms are
  // 249.75 ms.
  EXPECT_EQ(gateway_backoff(0, whole + std::chrono::nanoseconds(999)), 1s + 249750000ns);
  EXPECT_EQ(gateway_heartbeat_period(0), 1s);
  EXPECT_EQ(gateway_heartbeat_period(41250), 41250ms);
  // Taken as a signed count this value would be -1 ms, a period that is over at once, so it has to
  // stay large and positive.
  EXPECT_GT(gateway_heartbeat_period(UINT64_MAX), 1s);
}

}  // namespace
}  // namespace tegul::net::testing
