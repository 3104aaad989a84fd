// The faults the fake service goes through on order, as a client meets them:
// what the chaos run of the real program counts on when it gives the orders.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fake_people.hpp"
#include "fake_routes.hpp"
#include "fake_tegul.hpp"
#include "json/value.hpp"
#include "net/records/message.hpp"

// After the program's headers: Qt's keyword macros would rewrite them.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebSocket>

namespace tegul::testing {
namespace {

struct Answer {
  int status = 0;  // 0: no answer came
  std::string body;
};

// The test framework builds a new fixture for each test, so every one starts with a fresh service
// and nobody signed in. Requests go through ask, which sends the current token; changing the token
// changes who is asking. Gateway sessions are opened with listen or identify and collect their
// frames in a vector the test inspects.
class FakeFaults : public ::testing::Test {
 protected:
  // Qt's networking needs an application object, and a process may hold only one at a time. It is
  // static, and so are its arguments, because QCoreApplication keeps referring to argc and argv
  // for as long as it lives.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "fake_faults_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }

  // Sends one request and returns once its reply has finished, running the event loop in between,
  // so gateway frames may arrive during the call as well.
  Answer ask(const char* method, const std::string& path, const std::string& body = {},
             std::optional<std::string> key = std::nullopt) {
    QNetworkRequest request(QUrl(QString::fromStdString(service.api_url() + path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // An empty token sends no Authorization header at all, which is how a test asks as nobody.
    if (!token.empty()) request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + token));
    if (key) request.setRawHeader("Idempotency-Key", QByteArray::fromStdString(*key));
    // sendCustomRequest takes the verb as text, so PATCH and a DELETE go the same way as GET and
    // POST.
    QNetworkReply* reply = net.sendCustomRequest(request, method, QByteArray::fromStdString(body));
    // The reply can finish only while the event loop runs, so the wait has to pump it instead of
    // blocking.
    pump_until([reply] { return reply->isFinished(); }, path.c_str());
    // Without an HTTP response the status attribute is unset, and an unset QVariant converts to 0.
    // An error response such as 503 still has its status and body here.
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll().toStdString()};
    reply->deleteLater();
    return a;
  }

  // Replaces the token with that of the account given, Ana's by default. A failed ASSERT returns
  // from this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE; the token then keeps
  // its former value.
  void sign_in(const char* email = FakeTegul::email, const char* password = FakeTegul::password) {
    const Answer a = ask("POST", "/api/auth/login",
                         std::string(R"({"email":")") + email + R"(","password":")" + password + R"("})");
    auto value = json::parse_value(a.body);
    ASSERT_TRUE(value && value->as_object());
    const json::Value* access = value->as_object()->find("access_token");
    ASSERT_TRUE(access && access->as_string());
    token = *access->as_string();
  }

  // Opens a gateway connection that keeps every frame it hears, the hello
  // first, once that has come.
  void listen(QWebSocket& client, std::vector<std::string>& frames) {
    // The handler keeps a reference to the caller's vector, so the vector must still exist
    // whenever the connection delivers a message.
    QObject::connect(&client, &QWebSocket::textMessageReceived,
                     [&frames](const QString& text) { frames.push_back(text.toStdString()); });
    client.open(QUrl(QString::fromStdString(service.gateway_url())));
    pump_until([&frames] { return !frames.empty(); }, "the gateway's hello");
  }

  // Opens a gateway session for `with` and waits for its READY, the second
  // frame heard.
  void identify(QWebSocket& client, std::vector<std::string>& frames, const std::string& with, const char* what) {
    // The hello is awaited before identifying, which fixes the order of the frames: frames[0] is
    // the hello, frames[1] READY, and events begin at frames[2]. Tests count on these positions.
    listen(client, frames);
    // The session belongs to the account of `with`, whatever the fixture's token is at the time.
    client.sendTextMessage(QString::fromStdString(R"({"op":2,"d":{"token":")" + with + R"("}})"));
    pump_until([&frames] { return frames.size() > 1; }, what);
  }

  std::string send_path() const { return "/api/channels/" + service.text_channel().id.to_string() + "/messages"; }

  // A figure of the record the standalone service tells a test.
  std::uint64_t recorded(const char* name) {
    // A figure that is missing or unreadable comes back as the largest 64-bit value, so it cannot
    // pass for a real count such as 0 or 1.
    auto value = json::parse_value(ask("GET", "/_fake/record").body);
    if (!value || !value->as_object()) return ~0ull;
    const json::Value* n = value->as_object()->find(name);
    return n && n->as_u64() ? *n->as_u64() : ~0ull;
  }

  // Members are destroyed in reverse order, so the client's network manager goes before the
  // service it talks to.
  FakeTegul service;
  QNetworkAccessManager net;
  std::string token;
};

// A lost answer is one whose request was handled: the send is stored, and
// its retry with the same key stores nothing more. A slow answer is late by
// at least its delay.
TEST_F(FakeFaults, ALostAnswerIsHandledAndASlowOneIsLate) {
  ASSERT_NO_FATAL_FAILURE(sign_in());
  // The value is a percentage: 100 loses every answer and 0 ends the fault. The order and the
  // record are themselves still answered, otherwise the test could not go on.
  ASSERT_EQ(ask("POST", "/_fake/lose", "100").status, 200);
  // Status 0 means that no answer came, while the count of 1 on the next line shows that the
  // message was stored all the same.
  EXPECT_EQ(ask("POST", send_path(), R"({"content":"Oi"})", "chave-1").status, 0);
  EXPECT_EQ(recorded("stored"), 1u);
  ASSERT_EQ(ask("POST", "/_fake/lose", "0").status, 200);
  // The same key and body are sent again with answers restored. The retry succeeds, and the stored
  // count staying at 1 shows that the key kept it from becoming a second message.
  EXPECT_EQ(ask("POST", send_path(), R"({"content":"Oi"})", "chave-1").status, 200);
  EXPECT_EQ(recorded("stored"), 1u);

  ASSERT_EQ(ask("POST", "/_fake/slow", "400").status, 200);
  QElapsedTimer waited;
  // The clock starts before the request is sent, so the measured time includes the whole delay.
  // Only a lower bound is checked, since a busy machine can add any amount.
  waited.start();
  EXPECT_EQ(ask("GET", "/api/guilds").status, 200);
  EXPECT_GE(waited.elapsed(), 400);
  ASSERT_EQ(ask("POST", "/_fake/slow", "0").status, 200);
}

// Server errors trouble every request to the service but sends, which a
// person retries by hand; the record and the orders always answer. An
// outage refuses everything, then the service is back on the same port.
TEST_F(FakeFaults, ServerErrorsSpareSendsAndAnOutageEndsByItself) {
  ASSERT_NO_FATAL_FAILURE(sign_in());
  ASSERT_EQ(ask("POST", "/_fake/server-errors", "100").status, 200);
  // Any of three statuses may come, so several requests are made: at 100 percent each of the six
  // has to fail, with one of those three.
  for (int i = 0; i < 6; ++i) {
    const int status = ask("GET", "/api/guilds").status;
    EXPECT_TRUE(status == 500 || status == 502 || status == 503) << status;
  }
  // The fault is still on here, so a 200 and a stored message show that sends are exempt.
  EXPECT_EQ(ask("POST", send_path(), R"({"content":"Oi"})", "chave-2").status, 200);
  EXPECT_EQ(recorded("stored"), 1u);
  ASSERT_EQ(ask("POST", "/_fake/server-errors", "0").status, 200);

  ASSERT_EQ(ask("POST", "/_fake/outage", "500").status, 200);
  // The record answers through the other faults, so status 0 from it can only mean that the outage
  // has begun. Asking repeatedly avoids guessing the moment it starts.
  pump_until([&] { return ask("GET", "/_fake/record").status == 0; }, "the outage");
  // No further order is given: the service must return by itself at the address the fixture
  // already uses.
  pump_until([&] { return ask("GET", "/api/guilds").status == 200; }, "the service back");
}

// Each pair is an order that exists with a value it cannot take: a websocket close code below
// 1000, words where a number belongs, a negative delay, a percentage over 100 or with its sign, an
// empty duration. All must answer 400 and not fall back to some default.
TEST_F(FakeFaults, OrdersWithUnreadableValuesAreRefused) {
  for (const auto& [order, value] : {std::pair{"gateway-close", "999"}, std::pair{"gateway-close", "mil"},
                                     std::pair{"gateway-malformed", "nada"}, std::pair{"outage", ""},
                                     std::pair{"slow", "-5"}, std::pair{"lose", "101"},
                                     std::pair{"server-errors", "50%"}, std::pair{"servers", "oito"},
                                     std::pair{"servers", "500"}}) {
    EXPECT_EQ(ask("POST", std::string("/_fake/") + order, value).status, 400) << order << " " << value;
  }
}

// Each gateway fault as a websocket client meets it: a close with its code,
// a cut without one, frames that break the websocket's rules (which end the
// connection) and junk that does not.
TEST_F(FakeFaults, GatewayFaultsReachAnOpenConnection) {
  // `ends` tells whether the fault itself should end the connection; close_code is set only where
  // a particular code must arrive.
  struct Case {
    const char* order;
    const char* value;
    bool ends;
    std::optional<int> close_code;
  };
  for (const Case& c : {Case{"gateway-close", "4000", true, 4000}, Case{"gateway-reset", "", true, std::nullopt},
                        Case{"gateway-malformed", "reserved-bits", true, std::nullopt},
                        Case{"gateway-malformed", "bad-utf8", true, std::nullopt},
                        Case{"gateway-malformed", "junk", false, std::nullopt}}) {
    SCOPED_TRACE(std::string(c.order) + " " + c.value);
    // Most cases end their connection, so each one opens its own.
    QWebSocket client;
    bool hello = false, ended = false;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString&) { hello = true; });
    QObject::connect(&client, &QWebSocket::disconnected, [&] { ended = true; });
    client.open(QUrl(QString::fromStdString(service.gateway_url())));
    // The hello proves that the connection is open, so the fault strikes a live session and not
    // the handshake.
    pump_until([&] { return hello; }, "the gateway's hello");
    ASSERT_EQ(ask("POST", std::string("/_fake/") + c.order, c.value).status, 200);
    if (c.ends) {
      pump_until([&] { return ended; }, "the connection's end");
      // Only the ordered close has a code to compare; a reset and broken frames are judged by the
      // connection ending at all.
      if (c.close_code) EXPECT_EQ(static_cast<int>(client.closeCode()), *c.close_code);
    } else {
      // Nothing visible follows harmless junk, so a close with a code of its own is ordered next.
      // Receiving 4001 shows that the connection had survived until then; had the junk ended it,
      // another code would be there.
      ASSERT_EQ(ask("POST", "/_fake/gateway-close", "4001").status, 200);
      pump_until([&] { return ended; }, "the connection's end");
      EXPECT_EQ(static_cast<int>(client.closeCode()), 4001) << "the junk ended the connection first";
    }
  }
}

// An event ordered on the fake reaches an open connection as a dispatch,
// its payload as given; an order without a name or payload is refused.
TEST_F(FakeFaults, AToldEventReachesAnOpenConnection) {
  // In turn: nothing, no payload, no name, an empty name, and JSON that is not an object.
  for (const char* unreadable : {"", R"({"t":"CHANNEL_DELETE"})", R"({"d":{}})", R"({"t":"","d":{}})", "[1]"})
    EXPECT_EQ(ask("POST", "/_fake/tell", unreadable).status, 400) << unreadable;
  QWebSocket client;
  std::vector<std::string> frames;
  // This connection never identifies, and an ordered event still reaches it.
  listen(client, frames);
  ASSERT_EQ(ask("POST", "/_fake/tell", R"({"t":"CHANNEL_DELETE","d":{"id":"00000000-0000-4000-8000-00000000003d"}})").status,
            200);
  // The hello is the first frame, so a second one is the event.
  pump_until([&] { return frames.size() > 1; }, "the event");
  auto frame = json::parse_value(frames.back());
  ASSERT_TRUE(frame && frame->as_object()) << frames.back();
  EXPECT_EQ(object_text(*frame, "t"), "CHANNEL_DELETE");
  // The id is compared inside "d" to show that the payload arrives as it was ordered, not just
  // that the name did.
  const json::Value* d = frame->as_object()->find("d");
  ASSERT_TRUE(d) << frames.back();
  EXPECT_EQ(object_text(*d, "id"), "00000000-0000-4000-8000-00000000003d");
}

// A change to a person is told to the open sessions as the service tells it,
// answering, declining or cancelling a request and unblocking alike: the
// client waits for those events, not for the empty answers.
TEST_F(FakeFaults, APeopleChangeIsToldAsItsEvent) {
  ASSERT_NO_FATAL_FAILURE(sign_in());
  QWebSocket client;
  std::vector<std::string> frames;
  // Listening is enough here: without identifying, the connection still hears what Ana's changes
  // tell.
  listen(client, frames);
  const std::string eva = fake_id(eva_id).to_string(), fabio = fake_id(fabio_id).to_string(),
                    davi = fake_id(davi_id).to_string();
  // An empty `told` means the request is accepted but changes nothing, so no event may be heard.
  struct Case {
    const char* method;
    std::string path;
    std::vector<std::string> told;  // event names, in order
    std::string person;
  };
  // The cases run in order against one service and build on each other. Fabio is removed once and
  // the second removal tells nothing; Davi has to be blocked before unblocking him tells
  // BLOCK_REMOVE, and unblocking again is silent. Blocking tells two events, the lost relationship
  // first.
  for (const Case& c : {Case{"PUT", "/api/users/@me/relationships/" + eva, {"RELATIONSHIP_ADD"}, eva},
                        Case{"DELETE", "/api/users/@me/relationships/" + fabio, {"RELATIONSHIP_REMOVE"}, fabio},
                        Case{"DELETE", "/api/users/@me/relationships/" + fabio, {}, fabio},
                        Case{"PUT", "/api/users/@me/blocks/" + davi, {"RELATIONSHIP_REMOVE", "BLOCK_ADD"}, davi},
                        Case{"DELETE", "/api/users/@me/blocks/" + davi, {"BLOCK_REMOVE"}, davi},
                        Case{"DELETE", "/api/users/@me/blocks/" + davi, {}, davi}}) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    // Drops the hello in the first round and the previous marker in the later ones, so only this
    // case's frames are judged.
    frames.clear();
    ASSERT_EQ(ask(c.method, c.path).status, 200);
    // A told event that nobody ordered marks the end of what this change told.
    ASSERT_EQ(ask("POST", "/_fake/tell", R"({"t":"TYPING_START","d":{}})").status, 200);
    // Waiting for the marker makes silence testable: when it is the only frame, the change told
    // nothing, and no fixed delay is needed.
    pump_until([&] { return !frames.empty() && frames.back().find("TYPING_START") != std::string::npos; }, "the marker");
    std::vector<std::string> told;
    // The last frame is the marker, so the loop stops one short of it. With the marker alone it
    // does not run, and `told` stays empty.
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
      auto frame = json::parse_value(frames[i]);
      ASSERT_TRUE(frame && frame->as_object()) << frames[i];
      told.push_back(object_text(*frame, "t").value_or(""));
      // Every event must name the person it is about, including both of those a block tells.
      EXPECT_NE(frames[i].find(c.person), std::string::npos) << frames[i];
    }
    EXPECT_EQ(told, c.told);
    // Eva had asked Ana, so the PUT accepts her: the event must carry her as a friend and no
    // longer as a request.
    if (c.told == std::vector<std::string>{"RELATIONSHIP_ADD"})
      EXPECT_NE(frames.front().find(R"("kind":"friend")"), std::string::npos) << frames.front();
  }
}

// A direct conversation is found or made for anyone but the account itself:
// Bruno's is the one with history, anybody else's answers empty pages.
TEST_F(FakeFaults, ADirectConversationIsOpenedWithAnyoneElse) {
  ASSERT_NO_FATAL_FAILURE(sign_in());
  // Opens, or finds, the signed-in account's direct conversation with `user`.
  const auto open = [this](const std::string& user) {
    return ask("POST", "/api/users/@me/channels", R"({"recipient_id":")" + user + R"("})");
  };
  const Answer bruno = open(service.friend_user().id.to_string());
  EXPECT_EQ(bruno.status, 200);
  // The conversation that is there from the start must be found, not a second one made.
  EXPECT_NE(bruno.body.find(service.direct().id.to_string()), std::string::npos) << bruno.body;
  const std::string carla = fake_id(carla_id).to_string();
  const Answer made = open(carla);
  ASSERT_EQ(made.status, 200);
  auto channel = json::parse_value(made.body);
  ASSERT_TRUE(channel && channel->as_object()) << made.body;
  const std::optional<std::string> id = object_text(*channel, "id");
  ASSERT_TRUE(id);
  // Carla's conversation has to be a new one with an id of its own.
  EXPECT_NE(*id, service.direct().id.to_string());
  EXPECT_NE(made.body.find(carla), std::string::npos) << "Carla is its recipient";
  // Comparing whole bodies checks that asking again changes neither the id nor anything else told
  // about the conversation.
  EXPECT_EQ(open(carla).body, made.body) << "asked again, the same conversation";
  const Answer page = ask("GET", "/api/channels/" + *id + "/messages");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "[]");
  // The account itself and an id nobody has are both answered 404.
  EXPECT_EQ(open(service.user().id.to_string()).status, 404);
  EXPECT_EQ(open(fake_id(99).to_string()).status, 404);
}

// A link made on a server created here works for whoever holds it: its
// preview needs no token, joining answers the server, and once the code is
// revoked both are refused.
TEST_F(FakeFaults, AnInvitationLinkIsPreviewedAndJoinedUntilRevoked) {
  ASSERT_NO_FATAL_FAILURE(sign_in());
  auto made = json::parse_value(ask("POST", "/api/guilds", R"({"name":"Servidor de Ana"})").body);
  ASSERT_TRUE(made && made->as_object() && made->as_object()->find("id"));
  const std::string server = *made->as_object()->find("id")->as_string();
  auto invite = json::parse_value(ask("POST", "/api/guilds/" + server + "/invites", "{}").body);
  ASSERT_TRUE(invite && invite->as_object() && invite->as_object()->find("code"));
  const std::string code = *invite->as_object()->find("code")->as_string();

  // Takes the token out and leaves it empty, so the next two requests carry no session; the saved
  // copy is put back afterwards.
  const std::string signed_in = std::exchange(token, {});
  const Answer preview = ask("GET", "/api/invites/" + code);
  EXPECT_EQ(preview.status, 200);
  EXPECT_NE(preview.body.find(R"("guild_name":"Servidor de Ana")"), std::string::npos) << preview.body;
  // Unlike the preview, which was just answered without a token, joining needs to know who joins.
  EXPECT_EQ(ask("POST", "/api/invites/" + code + "/join").status, 401) << "joining needs the session";
  token = signed_in;
  // Ana made the server and is in it already; using her own link still answers with the server.
  const Answer joined = ask("POST", "/api/invites/" + code + "/join");
  EXPECT_EQ(joined.status, 200);
  EXPECT_NE(joined.body.find(server), std::string::npos) << joined.body;

  ASSERT_EQ(ask("DELETE", "/api/guilds/" + server + "/invites/" + code).status, 200);
  // A revoked code is refused with 400, for the preview as for joining.
  EXPECT_EQ(ask("GET", "/api/invites/" + code).status, 400);
  EXPECT_EQ(ask("POST", "/api/invites/" + code + "/join").status, 400);
}

// The bits told to a member follow the order; an owner always holds them all,
// in the servers at start and in one made here.
TEST_F(FakeFaults, AMemberHoldsThePermissionsOrderedAndTheOwnerAll) {
  ASSERT_NO_FATAL_FAILURE(sign_in());
  auto made = json::parse_value(ask("POST", "/api/guilds", R"({"name":"Servidor de Ana"})").body);
  ASSERT_TRUE(made && made->as_object() && made->as_object()->find("id"));
  const std::string created = *made->as_object()->find("id")->as_string();
  const std::string owned = service.server().id.to_string();      // Ana's
  const std::string joined = service.second_server().id.to_string();  // Bruno's
  // Asks what the signed-in account may do in a server, as the raw body, so the comparisons below
  // are exact.
  const auto bits = [this](const std::string& server) { return ask("GET", "/api/guilds/" + server + "/permissions").body; };
  // Before any order a plain member holds 15, that is all four bits, the same as an owner.
  EXPECT_EQ(bits(joined), R"({"permissions":15})");

  // 16 lies just outside the four bits, whose largest value is 15, and is refused.
  EXPECT_EQ(ask("POST", "/_fake/member-permissions", "16").status, 400);
  EXPECT_EQ(ask("POST", "/_fake/member-permissions", "8").status, 200);
  // The order lowers Ana to 8 only where she is a member; the server she owns from the start and
  // the one she made both stay at 15.
  EXPECT_EQ(bits(joined), R"({"permissions":8})");
  EXPECT_EQ(bits(owned), R"({"permissions":15})");
  EXPECT_EQ(bits(created), R"({"permissions":15})");
  // The same two servers seen by Bruno give the opposite result, so the bits depend on who asks
  // and not on the server.
  ASSERT_NO_FATAL_FAILURE(sign_in(FakeTegul::friend_email, FakeTegul::friend_password));
  EXPECT_EQ(bits(owned), R"({"permissions":8})");
  EXPECT_EQ(bits(joined), R"({"permissions":15})");
}

// Each person sets a status of their own: the answer is the signed-in
// person's profile, so a second client beside the first stays who it is.
TEST_F(FakeFaults, AStatusIsTheSignedInPersonsOwn) {
  // Joins name and status, as in "bruno idle", so one comparison checks whose profile came back
  // and what it says. A body without a user gives an empty text, which matches neither
  // expectation.
  const auto user_of = [](const Answer& a) {
    const std::optional<json::Value> user = body_member(a.body, "user");
    if (!user) return std::string();
    return object_text(*user, "username").value_or("") + " " + object_text(*user, "status").value_or("");
  };
  ASSERT_NO_FATAL_FAILURE(sign_in(FakeTegul::friend_email, FakeTegul::friend_password));
  EXPECT_EQ(user_of(ask("PUT", "/api/users/@me/status", R"({"status":"idle"})")), "bruno idle");
  // Ana sets hers after Bruno, so an answer built from the last account to change would show here.
  ASSERT_NO_FATAL_FAILURE(sign_in());
  EXPECT_EQ(user_of(ask("PUT", "/api/users/@me/status", R"({"status":"do_not_disturb"})")), "ana do_not_disturb");
}

// Only the author edits a message; the text it is given is what a page shows.
TEST_F(FakeFaults, AMessageIsEditedByItsAuthorAlone) {
  ASSERT_NO_FATAL_FAILURE(sign_in());
  auto sent = json::parse_value(ask("POST", send_path(), R"({"content":"primeiro"})").body);
  ASSERT_TRUE(sent && sent->as_object() && sent->as_object()->find("id"));
  // Message ids are numbers in the JSON, unlike the text ids of servers and people, so they are
  // turned into text for the path.
  const std::string id = std::to_string(*sent->as_object()->find("id")->as_u64());
  const Answer edited = ask("PATCH", send_path() + "/" + id, R"({"content":"corrigido"})");
  EXPECT_EQ(edited.status, 200);
  EXPECT_NE(edited.body.find(R"("content":"corrigido")"), std::string::npos) << edited.body;
  EXPECT_NE(edited.body.find("edited_at"), std::string::npos) << edited.body;
  // The page is fetched afresh, which shows that the edit was stored and not only echoed in the
  // answer.
  EXPECT_NE(ask("GET", send_path()).body.find("corrigido"), std::string::npos);
  // A message that does not exist answers 404; one that exists but is another's answers 403 at the
  // end of this test.
  EXPECT_EQ(ask("PATCH", send_path() + "/999999", R"({"content":"x"})").status, 404);
  // The seeded history holds Bruno's messages too: those are not Ana's to edit.
  auto page = json::parse_value(ask("GET", send_path()).body);
  ASSERT_TRUE(page && page->as_array());
  std::optional<std::string> bruno;
  // Leaves the last of Bruno's messages on the page; any of them would do. If the page held none,
  // the ASSERT after the loop would fail instead of letting the check be skipped.
  for (const json::Value& m : *page->as_array()) {
    const json::Value* author = m.as_object()->find("author");
    if (author && author->as_object()->find("id")->as_string() &&
        *author->as_object()->find("id")->as_string() == service.friend_user().id.to_string())
      bruno = std::to_string(*m.as_object()->find("id")->as_u64());
  }
  ASSERT_TRUE(bruno);
  EXPECT_EQ(ask("PATCH", send_path() + "/" + *bruno, R"({"content":"x"})").status, 403);
}

// Two people in one conversation: what one does reaches the other's session
// as that person's doing, and each undoes only their own.
TEST_F(FakeFaults, WhatOnePersonDoesReachesTheOtherAsTheirs) {
  QWebSocket client;
  std::vector<std::string> frames;
  listen(client, frames);
  std::size_t read = 1;  // the hello
  // Hands out the frames one at a time in the order heard, waiting when none is left. An extra
  // event would therefore shift every later look, so each one told has to be taken here.
  // Unreadable JSON becomes an empty value, whose name then fails the comparison.
  const auto next_event = [&] {
    pump_until([&] { return frames.size() > read; }, "the event");
    return json::parse_value(frames[read++]).value_or(json::Value());
  };
  const std::string channel = service.text_channel().id.to_string();
  const std::string bruno = service.friend_user().id.to_string();
  const std::string ana = service.user().id.to_string();
  // The percent-encoded bytes F0 9F 91 8D are the same four that the expected reactions below
  // spell with \x escapes.
  const std::string thumbs = send_path() + "/102/reactions/%F0%9F%91%8D";

  // Bruno acts first while Ana's side listens; his token is kept so he can return at the end
  // without signing in again.
  ASSERT_NO_FATAL_FAILURE(sign_in(FakeTegul::friend_email, FakeTegul::friend_password));
  const std::string bruno_token = token;
  ASSERT_EQ(ask("POST", "/api/channels/" + channel + "/typing").status, 200);
  json::Value typing = next_event();
  EXPECT_EQ(object_text(typing, "t"), "TYPING_START");
  ASSERT_TRUE(typing.as_object() && typing.as_object()->find("d"));
  // The event must name Bruno as the one typing and the channel he typed in.
  EXPECT_EQ(object_text(*typing.as_object()->find("d"), "user_id"), bruno);
  EXPECT_EQ(object_text(*typing.as_object()->find("d"), "channel_id"), channel);

  ASSERT_EQ(ask("PUT", thumbs).status, 200);
  json::Value reacted = next_event();
  EXPECT_EQ(object_text(reacted, "t"), "MESSAGE_REACTION_ADD");
  EXPECT_EQ(object_text(*reacted.as_object()->find("d"), "user_id"), bruno);
  ASSERT_NO_FATAL_FAILURE(sign_in());
  ASSERT_EQ(ask("PUT", thumbs).status, 200);
  // The same request with Ana's token is told as hers, so the event follows the token and not the
  // reaction's first owner.
  EXPECT_EQ(object_text(*next_event().as_object()->find("d"), "user_id"), ana);
  // Reads the service's own store instead of asking over HTTP, which shows the counts as kept
  // there.
  const auto reactions_of_102 = [&] {
    for (const records::Message& m : service.messages_in(service.text_channel().id))
      if (m.id == 102) return m.reactions;
    return std::vector<records::Reaction>{};
  };
  // Bruno and Ana have both reacted: a count of 2, with Ana's own among them.
  EXPECT_EQ(reactions_of_102(), (std::vector<records::Reaction>{{"\xF0\x9F\x91\x8D", 2, true}}));
  ASSERT_EQ(ask("DELETE", thumbs).status, 200);
  EXPECT_EQ(object_text(next_event(), "t"), "MESSAGE_REACTION_REMOVE");
  // Ana takes hers back, so the count falls to 1 and the remaining reaction, Bruno's, is no longer
  // marked as her own.
  EXPECT_EQ(reactions_of_102(), (std::vector<records::Reaction>{{"\xF0\x9F\x91\x8D", 1, false}}));

  // Message 102 is Bruno's, 103 Ana's: each deletes only their own.
  EXPECT_EQ(ask("DELETE", send_path() + "/102").status, 403);
  ASSERT_EQ(ask("DELETE", send_path() + "/103").status, 200);
  json::Value deleted = next_event();
  EXPECT_EQ(object_text(deleted, "t"), "MESSAGE_DELETE");
  EXPECT_EQ(object_text(*deleted.as_object()->find("d"), "channel_id"), channel);
  // The second deletion finds nothing, so it is 404 and not the 403 given for another's message.
  EXPECT_EQ(ask("DELETE", send_path() + "/103").status, 404);

  const std::string pins = "/api/channels/" + channel + "/pins";
  // Message 103 was deleted above and can no longer be pinned.
  EXPECT_EQ(ask("PUT", pins + "/103").status, 404);
  // Ana pins a message Bruno wrote: pinning is not kept to the author as editing and deleting are.
  ASSERT_EQ(ask("PUT", pins + "/102").status, 200);
  json::Value pinned = next_event();
  EXPECT_EQ(object_text(pinned, "t"), "MESSAGE_PIN");
  // Bruno sees the pin Ana set and removes it, so pins belong to the channel and not to the person
  // who made them.
  token = bruno_token;
  EXPECT_NE(ask("GET", pins).body.find(R"("id":102)"), std::string::npos);
  ASSERT_EQ(ask("DELETE", pins + "/102").status, 200);
  EXPECT_EQ(ask("GET", pins).body, "[]");
}

// What the owner does to a server made here reaches its people as the
// service tells it, each person's session hearing only what is theirs: an
// invitation counts its uses and expires, a renamed or deleted channel and a
// role are told to everyone, a removed member is told the server is gone
// while the rest hear its members changed, and only the owner may do any of it.
TEST_F(FakeFaults, WhatTheOwnerDoesToAServerReachesItsPeople) {
  // Both tokens are fetched first, so the test can switch between the two people by assigning the
  // token.
  ASSERT_NO_FATAL_FAILURE(sign_in());
  const std::string ana_token = token;
  ASSERT_NO_FATAL_FAILURE(sign_in(FakeTegul::friend_email, FakeTegul::friend_password));
  const std::string bruno_token = token;
  // Keeps a connection together with the frames it heard. A QWebSocket cannot be copied, so the
  // loop below goes through pointers.
  struct Session {
    QWebSocket socket;
    std::vector<std::string> frames;
  } ana, bruno;
  for (auto [s, t] : {std::pair{&ana, ana_token}, std::pair{&bruno, bruno_token}}) {
    identify(s->socket, s->frames, t, "READY");
    // The hello and READY are dropped, so what follows is events only.
    s->frames.clear();
  }
  // The names of the events a session heard since the last look.
  const auto heard = [this](Session& s) {
    ask("POST", "/_fake/tell", R"({"t":"TYPING_START","d":{}})");
    pump_until([&] { return !s.frames.empty() && s.frames.back().find("TYPING_START") != std::string::npos; }, "marker");
    std::vector<std::string> names;
    for (const std::string& frame : s.frames) {
      std::string name = object_text(json::parse_value(frame).value_or(json::Value()), "t").value_or("");
      // The marker goes to both sessions whichever one is being looked at, so markers may turn up
      // anywhere in the frames. They are left out by name, not by position.
      if (name != "TYPING_START") names.push_back(std::move(name));
    }
    s.frames.clear();
    return names;
  };
  using Names = std::vector<std::string>;

  token = ana_token;
  auto made = json::parse_value(ask("POST", "/api/guilds", R"({"name":"Servidor de Ana"})").body);
  ASSERT_TRUE(made && made->as_object() && made->as_object()->find("id"));
  const std::string path = "/api/guilds/" + *made->as_object()->find("id")->as_string();
  const auto code_of = [](const Answer& a) { return object_text(json::parse_value(a.body).value_or(json::Value()), "code").value_or(""); };
  // One link is spent by a single use; the other lasts 604800 seconds, which is seven days, so
  // only an order can expire it during the test.
  const std::string once = code_of(ask("POST", path + "/invites", R"({"max_uses":1})"));
  const std::string week = code_of(ask("POST", path + "/invites", R"({"max_age_seconds":604800})"));
  auto channels = json::parse_value(ask("GET", path + "/channels").body);
  ASSERT_TRUE(channels && channels->as_array() && !channels->as_array()->empty());
  const std::string channel = path + "/channels/" + *object_text(channels->as_array()->front(), "id");
  // The results are ignored on purpose: this clears whatever making the server and its links told,
  // before the counted steps begin.
  heard(ana);
  heard(bruno);

  token = bruno_token;
  EXPECT_EQ(ask("GET", "/api/guilds").body.find("Servidor de Ana"), std::string::npos) << "not in it yet";
  EXPECT_EQ(ask("POST", "/api/invites/" + once + "/join").status, 200);
  EXPECT_EQ(ask("POST", "/api/invites/" + once + "/join").status, 400) << "its one use is spent";
  EXPECT_NE(ask("GET", "/api/guilds").body.find("Servidor de Ana"), std::string::npos);
  // The arrival is told to Ana; Bruno, who joined, learns it from the answer and hears no event.
  EXPECT_EQ(heard(ana), Names{"GUILD_MEMBER_ADD"});
  EXPECT_EQ(heard(bruno), Names{});
  EXPECT_EQ(ask("PATCH", channel, R"({"name":"dele"})").status, 403) << "a member is not the owner";
  // Bruno tries to remove Ana. He is refused as someone who is not the owner, before the question
  // of whom he wants removed comes up.
  EXPECT_EQ(ask("DELETE", path + "/members/" + service.user().id.to_string()).status, 403);

  token = ana_token;
  const std::string bruno_id = service.friend_user().id.to_string();
  EXPECT_EQ(ask("PATCH", channel, R"({"name":"avisos"})").status, 200);
  const auto role = json::parse_value(ask("POST", path + "/roles", R"({"name":"Moderação","hoist":true})").body);
  ASSERT_TRUE(role && object_text(*role, "id"));
  // The path carries both ids, the member's and the role's.
  EXPECT_EQ(ask("PUT", path + "/members/" + bruno_id + "/roles/" + *object_text(*role, "id")).status, 200);
  EXPECT_NE(ask("GET", path + "/members").body.find("Moderação"), std::string::npos) << "held by Bruno";
  // Sets the plain member's bits to 0, so that whatever Bruno holds further down can come only
  // from the role.
  ASSERT_EQ(ask("POST", "/_fake/member-permissions", "0").status, 200);
  EXPECT_EQ(ask("PATCH", path + "/roles/" + *object_text(*role, "id"), R"({"permissions":1})").status, 200);
  for (Session* s : {&ana, &bruno})
    EXPECT_EQ(heard(*s), (Names{"CHANNEL_UPDATE", "GUILD_MEMBERS_CHANGED", "GUILD_MEMBERS_CHANGED", "GUILD_MEMBERS_CHANGED"}));
  token = bruno_token;
  // 0 from the order and 1 from the role make 1. The role was edited after Bruno got it, so this
  // also shows that the copy he holds was updated.
  EXPECT_EQ(ask("GET", path + "/permissions").body, R"({"permissions":1})") << "what the role grants";
  token = ana_token;

  EXPECT_EQ(ask("DELETE", path + "/members/" + bruno_id).status, 200);
  // The removal sounds different on each side: Ana hears that the members changed, Bruno that the
  // server is gone for him.
  EXPECT_EQ(heard(ana), Names{"GUILD_MEMBERS_CHANGED"});
  EXPECT_EQ(heard(bruno), Names{"GUILD_DELETE"});
  // Ends the week-long link without waiting. Bruno is outside again by now, so his attempt below
  // is a real one to join.
  EXPECT_EQ(ask("POST", "/_fake/expire-invites").status, 200);
  token = bruno_token;
  EXPECT_EQ(ask("GET", "/api/guilds").body.find("Servidor de Ana"), std::string::npos);
  EXPECT_EQ(ask("POST", "/api/invites/" + week + "/join").status, 400) << "expired";

  token = ana_token;
  const Answer gone = ask("DELETE", channel);
  EXPECT_EQ(gone.status, 200);
  // A deletion has an empty body, unlike the rename, whose answer carries the channel.
  EXPECT_EQ(gone.body, "") << "a change answers nothing to read";
  EXPECT_EQ(ask("DELETE", path).status, 200);
  // Bruno was removed earlier and still hears both: these two events go to everyone and are not
  // narrowed to the members.
  EXPECT_EQ(heard(bruno), (Names{"CHANNEL_DELETE", "GUILD_DELETE"}));
}

// Signing up refuses what a service refuses, and the new account starts with
// no server, conversation or person, then signs in again with its e-mail.
TEST_F(FakeFaults, ANewAccountIsRefusedWhatIsTakenAndStartsWithNothing) {
  // Joins the values without escaping, so they must hold no quotes or backslashes.
  const auto body = [](const std::string& email, const std::string& name, const std::string& password) {
    return R"({"username":")" + name + R"(","email":")" + email + R"(","password":")" + password +
           R"(","display_name":"Carla Nova"})";
  };
  struct Case {
    std::string email, name, password;
    int status;
    const char* error;
  };
  // Each case breaks one rule: an e-mail taken apart from its capitals, a user name taken, a
  // password of 5 characters, one of 129, and an e-mail of blanks only. The first two are
  // conflicts, 409; a bad length is 422; an empty field is 400.
  for (const Case& c : {Case{"ANA@exemplo.com", "carla.nova", "uma-senha-longa", 409, "Já existe uma conta com esse e-mail."},
                        Case{"carla@exemplo.com", "bruno", "uma-senha-longa", 409, "Esse nome de usuário já está em uso."},
                        Case{"carla@exemplo.com", "carla.nova", "curta", 422, "A senha precisa ter de 10 a 128 caracteres."},
                        Case{"carla@exemplo.com", "carla.nova", std::string(129, 'a'), 422,
                             "A senha precisa ter de 10 a 128 caracteres."},
                        Case{"  ", "carla.nova", "uma-senha-longa", 400, "Preencha todos os campos."}}) {
    const Answer a = ask("POST", "/api/auth/register", body(c.email, c.name, c.password));
    EXPECT_EQ(a.status, c.status) << c.email << " " << c.name;
    EXPECT_NE(a.body.find(c.error), std::string::npos) << a.body;
  }
  // Nobody has signed in yet, so the name check is answered without a token. The second look shows
  // that the refused attempts above did not reserve their name.
  EXPECT_NE(ask("GET", "/api/auth/username-check?username=ana").body.find(R"("available":false)"), std::string::npos);
  EXPECT_NE(ask("GET", "/api/auth/username-check?username=carla.nova").body.find(R"("available":true)"),
            std::string::npos);

  // The e-mail is sent with blanks around it and used without them to sign in below, so they must
  // be trimmed before it is stored.
  const Answer made = ask("POST", "/api/auth/register", body(" carla@exemplo.com ", "carla.nova", "uma-senha-longa"));
  ASSERT_EQ(made.status, 200) << made.body;
  EXPECT_NE(made.body.find(R"("username":"carla.nova")"), std::string::npos);
  EXPECT_EQ(ask("GET", "/api/auth/username-check?username=carla.nova").body.find(R"("available":true)"),
            std::string::npos) << "taken now";
  ASSERT_NO_FATAL_FAILURE(sign_in("carla@exemplo.com", "uma-senha-longa"));
  // Servers, relationships and unread counts belong to each account; none of what Ana starts with
  // may leak into this one.
  EXPECT_EQ(ask("GET", "/api/guilds").body, "[]");
  EXPECT_EQ(ask("GET", "/api/users/@me/relationships").body, "[]");
  EXPECT_EQ(ask("GET", "/api/users/@me/unread").body, "[]");
  const Answer idle = ask("PUT", "/api/users/@me/status", R"({"status":"idle"})");
  EXPECT_NE(idle.body.find(R"("username":"carla.nova")"), std::string::npos) << "the own status, not Ana's: " << idle.body;
  std::vector<std::string> frames;
  QWebSocket gateway;
  identify(gateway, frames, token, "READY");
  // READY has to agree with the empty lists that the plain requests just gave.
  EXPECT_NE(frames[1].find(R"("guilds":[])"), std::string::npos) << frames[1];
  EXPECT_NE(frames[1].find(R"("private_channels":[])"), std::string::npos) << frames[1];

  // The account is not fixed at empty: a server it makes shows up in its own list.
  ASSERT_EQ(ask("POST", "/api/guilds", R"({"name":"Servidor da Carla"})").status, 200);
  EXPECT_NE(ask("GET", "/api/guilds").body.find("Servidor da Carla"), std::string::npos) << "the first server";
  // Back as Ana, to show that the new account's empty lists are its own and did not clear hers.
  ASSERT_NO_FATAL_FAILURE(sign_in());
  EXPECT_NE(ask("GET", "/api/users/@me/relationships").body, "[]") << "Ana still knows her people";
}

// Someone new reacts in a server they made, and the one who joined it sees
// the reaction as another's, and the maker's card there and elsewhere; a
// message made there is edited and deleted by its author alone.
TEST_F(FakeFaults, ANewcomerReactsInTheServerTheyMade) {
  const Answer signed_up = ask("POST", "/api/auth/register",
                               R"({"username":"carla.nova","email":"carla@exemplo.com","password":"uma-senha-longa","display_name":"Carla Nova"})");
  ASSERT_EQ(signed_up.status, 200);
  auto signed_up_value = json::parse_value(signed_up.body);
  ASSERT_TRUE(signed_up_value && signed_up_value->as_object() && signed_up_value->as_object()->find("user"));
  // The answer to signing up already carries the new user, whose id is needed later for the card
  // and the profile.
  const std::string carla = object_text(*signed_up_value->as_object()->find("user"), "id").value_or("");
  ASSERT_NO_FATAL_FAILURE(sign_in("carla@exemplo.com", "uma-senha-longa"));
  const std::string carla_token = token;
  auto made = json::parse_value(ask("POST", "/api/guilds", R"({"name":"Clube da Carla"})").body);
  ASSERT_TRUE(made && made->as_object() && made->as_object()->find("id"));
  const std::string server = *made->as_object()->find("id")->as_string();
  auto channels = json::parse_value(ask("GET", "/api/guilds/" + server + "/channels").body);
  ASSERT_TRUE(channels && channels->as_array() && !channels->as_array()->empty());
  // A new server comes with at least one channel, and the first is used for the messages.
  const std::string messages = "/api/channels/" + object_text(channels->as_array()->front(), "id").value_or("") + "/messages";
  auto sent = json::parse_value(ask("POST", messages, R"({"content":"Primeira mensagem"})").body);
  ASSERT_TRUE(sent && sent->as_object() && sent->as_object()->find("id"));
  const std::string message = std::to_string(*sent->as_object()->find("id")->as_u64());
  auto code = json::parse_value(ask("POST", "/api/guilds/" + server + "/invites", "{}").body);
  ASSERT_TRUE(code && code->as_object());

  const Answer reacted = ask("PUT", messages + "/" + message + "/reactions/%F0%9F%91%8D");
  EXPECT_EQ(reacted.status, 200) << reacted.body;
  // `me` depends on who asks: the same reaction is true here for Carla and false further down for
  // Bruno, with the count at 1 both times.
  EXPECT_NE(ask("GET", messages).body.find(R"("count":1,"me":true)"), std::string::npos) << "Carla's own";
  ASSERT_NO_FATAL_FAILURE(sign_in(FakeTegul::friend_email, FakeTegul::friend_password));
  ASSERT_EQ(ask("POST", "/api/invites/" + object_text(*code, "code").value_or("") + "/join").status, 200);
  EXPECT_NE(ask("GET", messages).body.find(R"("count":1,"me":false)"), std::string::npos) << "another's, to Bruno";
  // Bruno is in the server by now, so being a member does not let him touch Carla's message.
  EXPECT_EQ(ask("DELETE", messages + "/" + message).status, 403) << "not Bruno's to delete";
  EXPECT_EQ(ask("PATCH", messages + "/" + message, R"({"content":"Outra"})").status, 403) << "nor to edit";
  const Answer card = ask("GET", "/api/guilds/" + server + "/members/" + carla);
  EXPECT_EQ(card.status, 200);
  EXPECT_NE(card.body.find(R"("is_owner":true)"), std::string::npos) << card.body;
  // Eva exists as a person but not in this server, so she has no card there.
  EXPECT_EQ(ask("GET", "/api/guilds/" + server + "/members/" + fake_id(eva_id).to_string()).status, 404);
  EXPECT_EQ(ask("GET", "/api/guilds/" + server + "/member-profiles").body, "[]");
  // The profile is asked for outside any server, and an account made during the test must be found
  // there as well.
  const Answer profile = ask("GET", "/api/users/" + carla + "/profile");
  EXPECT_EQ(profile.status, 200);
  EXPECT_NE(profile.body.find(R"("username":"carla.nova")"), std::string::npos) << profile.body;
  token = carla_token;
  EXPECT_EQ(ask("PATCH", messages + "/" + message, R"({"content":"Primeira mensagem!"})").status, 200);
  EXPECT_NE(ask("GET", messages).body.find("Primeira mensagem!"), std::string::npos);
  EXPECT_EQ(ask("DELETE", messages + "/" + message).status, 200);
  // The message still had its reaction when it was deleted, and the page is left empty.
  EXPECT_EQ(ask("GET", messages).body, "[]");
}

// Someone new asks Bruno to be friends by his name: Bruno holds the request
// and hears of it, Ana does not; once he accepts, the two talk in a
// conversation of their own, not in Ana's with him.
TEST_F(FakeFaults, ANewcomerBefriendsAndTalksWithSomeoneWhoSignsIn) {
  // Carla's account has to exist before the others act, but she signs in only after Bruno's
  // session is open, so that he can hear her request as it is made.
  ASSERT_EQ(ask("POST", "/api/auth/register",
                R"({"username":"carla.nova","email":"carla@exemplo.com","password":"uma-senha-longa","display_name":"Carla Nova"})")
                .status,
            200);
  ASSERT_NO_FATAL_FAILURE(sign_in(FakeTegul::friend_email, FakeTegul::friend_password));
  const std::string bruno_token = token;
  std::vector<std::string> frames;
  QWebSocket bruno_gateway;
  identify(bruno_gateway, frames, token, "READY");
  ASSERT_NO_FATAL_FAILURE(sign_in("carla@exemplo.com", "uma-senha-longa"));
  const std::string carla_token = token;
  const std::string relationships = "/api/users/@me/relationships";
  std::vector<std::string> carla_frames;
  QWebSocket carla_gateway;
  identify(carla_gateway, carla_frames, token, "Carla's READY");

  // A name nobody has is 404 and leaves no request behind.
  EXPECT_EQ(ask("POST", relationships, R"({"username":"nobody"})").status, 404);
  const Answer sent = ask("POST", relationships, R"({"username":"bruno"})");
  ASSERT_EQ(sent.status, 200) << sent.body;
  // The sender sees the request as outgoing.
  EXPECT_NE(sent.body.find(R"("kind":"outgoing")"), std::string::npos) << sent.body;
  EXPECT_NE(ask("GET", relationships).body.find(R"("username":"bruno")"), std::string::npos);
  // Frames 0 and 1 are the hello and READY, so the third is the first event, which must be the
  // request and carry the sender's name.
  pump_until([&frames] { return frames.size() > 2; }, "the request, told to Bruno");
  EXPECT_NE(frames[2].find("RELATIONSHIP_ADD"), std::string::npos) << frames[2];
  EXPECT_NE(frames[2].find("carla.nova"), std::string::npos) << frames[2];
  // A second request, to someone who plays no other part here, gives the check of Ana's list one
  // more name that must not be in it.
  ASSERT_EQ(ask("POST", relationships, R"({"username":"gustavo"})").status, 200);

  ASSERT_NO_FATAL_FAILURE(sign_in());
  const std::string ana_people = ask("GET", relationships).body;
  EXPECT_EQ(ana_people.find("carla.nova"), std::string::npos) << "not Ana's: " << ana_people;
  EXPECT_EQ(ana_people.find("gustavo"), std::string::npos) << "Carla's request is not Ana's: " << ana_people;
  const std::string eva = relationships + "/" + fake_id(eva_id).to_string();
  // Ana makes a change of her own while Carla is connected; the loop over Carla's frames below
  // checks that it was not told to her.
  ASSERT_EQ(ask("PUT", eva).status, 200) << "Ana accepts Eva";
  token = carla_token;
  EXPECT_EQ(ask("DELETE", eva).status, 404) << "Ana's friend is not Carla's to remove";

  token = bruno_token;
  EXPECT_NE(ask("GET", relationships).body.find(R"("username":"carla.nova")"), std::string::npos);
  auto bruno_people = json::parse_value(ask("GET", relationships).body);
  ASSERT_TRUE(bruno_people && bruno_people->as_array());
  std::string carla_user_id;
  // Carla's id is looked up in Bruno's list, where each entry's user is the other person.
  // Accepting goes by that id and not by the name.
  for (const json::Value& r : *bruno_people->as_array())
    if (const json::Value* u = r.as_object()->find("user"); u && object_text(*u, "username") == "carla.nova")
      carla_user_id = object_text(*u, "id").value_or("");
  ASSERT_FALSE(carla_user_id.empty());
  // The same PUT that Ana used: for a request received, it accepts.
  ASSERT_EQ(ask("PUT", relationships + "/" + carla_user_id).status, 200);
  token = carla_token;
  EXPECT_NE(ask("GET", relationships).body.find(R"("kind":"friend")"), std::string::npos) << "friends on both sides";
  pump_until([&carla_frames] { return carla_frames.size() > 2; }, "the acceptance, told to Carla");
  // Starts at 2 to skip the hello and READY and look at events alone.
  for (std::size_t i = 2; i < carla_frames.size(); ++i)
    EXPECT_EQ(carla_frames[i].find("eva"), std::string::npos) << "Ana's change told to Carla: " << carla_frames[i];
  EXPECT_NE(carla_frames.back().find(R"("username":"bruno")"), std::string::npos) << carla_frames.back();

  auto opened = json::parse_value(
      ask("POST", "/api/users/@me/channels", R"({"recipient_id":")" + service.friend_user().id.to_string() + R"("})").body);
  ASSERT_TRUE(opened && opened->as_object());
  const std::string direct = object_text(*opened, "id").value_or("");
  // Bruno already has a conversation with Ana, so this checks that the pair of people picks the
  // conversation, not Bruno alone.
  EXPECT_NE(direct, service.direct().id.to_string()) << "not Ana's conversation with Bruno";
  EXPECT_EQ(ask("GET", "/api/channels/" + direct + "/messages").body, "[]");
  ASSERT_EQ(ask("POST", "/api/channels/" + direct + "/messages", R"({"content":"Oi, Bruno"})").status, 200);
  token = bruno_token;
  auto his = json::parse_value(ask("POST", "/api/users/@me/channels", R"({"recipient_id":")" + carla_user_id + R"("})").body);
  ASSERT_TRUE(his && his->as_object());
  // Opened from the other side, the conversation is the same, and the person shown in it is then
  // Carla.
  EXPECT_EQ(object_text(*his, "id"), direct) << "the same conversation";
  EXPECT_NE(json::write(*his).find("carla.nova"), std::string::npos) << "Bruno sees Carla in it";
  EXPECT_NE(ask("GET", "/api/channels/" + direct + "/messages").body.find("Oi, Bruno"), std::string::npos);
  token = carla_token;
  auto group = json::parse_value(ask("POST", "/api/users/@me/groups",
                                     R"({"recipient_ids":[")" + service.friend_user().id.to_string() + R"("]})").body);
  ASSERT_TRUE(group && group->as_object());
  EXPECT_EQ(object_text(*group, "owner_id"), carla_user_id) << "Carla's group";
  EXPECT_EQ(json::write(*group).find(R"("username":"ana")"), std::string::npos) << "without Ana in it";
  EXPECT_NE(json::write(*group).find(R"("username":"bruno")"), std::string::npos);
  token = bruno_token;
  std::vector<std::string> again;
  QWebSocket carla_again;
  // Opened with Carla's token while Bruno's is the current one. A later READY has to list the
  // conversation made since her first session.
  identify(carla_again, again, carla_token, "Carla's READY once more");
  EXPECT_NE(again[1].find(direct), std::string::npos) << "the conversation, told at READY: " << again[1];
  ASSERT_EQ(ask("DELETE", relationships + "/" + carla_user_id).status, 200);
  token = carla_token;
  // Carla's request to the other person may still be listed, so the check looks for Bruno's name
  // and not for an empty list.
  EXPECT_EQ(ask("GET", relationships).body.find("bruno"), std::string::npos) << "undone on both sides";
}

// What is written in a server made by someone new reaches the sessions and
// the unread counts of its members alone: Ana, who is not in it, hears of
// her own channel's message next, and counts nothing of it.
TEST_F(FakeFaults, AMessageReachesOnlyThePeopleOfItsServer) {
  ASSERT_NO_FATAL_FAILURE(sign_in());
  const std::string ana_token = token;
  std::vector<std::string> frames;
  QWebSocket ana_gateway;
  // Ana's session is open before Carla's server exists, so she would hear the message if it were
  // told too widely.
  identify(ana_gateway, frames, token, "READY");
  ASSERT_EQ(ask("POST", "/api/auth/register",
                R"({"username":"carla.nova","email":"carla@exemplo.com","password":"uma-senha-longa","display_name":"Carla Nova"})")
                .status,
            200);
  ASSERT_NO_FATAL_FAILURE(sign_in("carla@exemplo.com", "uma-senha-longa"));
  auto made = json::parse_value(ask("POST", "/api/guilds", R"({"name":"Clube da Carla"})").body);
  ASSERT_TRUE(made && made->as_object());
  const std::string server = object_text(*made, "id").value_or("");
  auto channels = json::parse_value(ask("GET", "/api/guilds/" + server + "/channels").body);
  ASSERT_TRUE(channels && channels->as_array() && !channels->as_array()->empty());
  const std::string messages = "/api/channels/" + object_text(channels->as_array()->front(), "id").value_or("") + "/messages";
  ASSERT_EQ(ask("POST", messages, R"({"content":"Segredo da Carla"})").status, 200);

  token = ana_token;
  // Sent after Carla's message. Once Ana has heard her own, anything told to her about the earlier
  // one would be among the frames too, so its absence means something.
  ASSERT_EQ(ask("POST", send_path(), R"({"content":"Oi, Casa"})").status, 200);
  // identify has made sure of two frames, so begin() + 2 is valid even when no event has come.
  pump_until([&] { return std::any_of(frames.begin() + 2, frames.end(), [](const std::string& f) {
                 return f.find("Oi, Casa") != std::string::npos; }); }, "Ana's own message");
  for (std::size_t i = 2; i < frames.size(); ++i)
    EXPECT_EQ(frames[i].find("Segredo da Carla"), std::string::npos) << "told to Ana: " << frames[i];
  // Unread entries carry the server's id, so finding it would mean that a server she is not in is
  // counted for her.
  EXPECT_EQ(ask("GET", "/api/users/@me/unread").body.find(server), std::string::npos) << "counted for Ana";

  auto code = json::parse_value(ask("POST", "/api/guilds/" + server + "/invites", "{}").body);
  ASSERT_NO_FATAL_FAILURE(sign_in(FakeTegul::friend_email, FakeTegul::friend_password));
  ASSERT_TRUE(code && code->as_object());
  ASSERT_EQ(ask("POST", "/api/invites/" + object_text(*code, "code").value_or("") + "/join").status, 200);
  // Carla wrote before Bruno joined, and the message counts as unread for him as soon as he is a
  // member.
  EXPECT_NE(ask("GET", "/api/users/@me/unread").body.find(server), std::string::npos) << "counted for Bruno, a member now";
}

// A mute is kept for the one who set it: told to their sessions, handed back
// at their next READY until it is lifted, and never Bruno's.
TEST_F(FakeFaults, AMuteIsKeptForItsOwnerAcrossReadies) {
  ASSERT_NO_FATAL_FAILURE(sign_in());
  const std::string server_mute = "/api/guilds/" + service.text_channel().guild_id->to_string() + "/mute";
  const std::string channel = service.text_channel().id.to_string();
  // Opens a session for the current account and returns a copy of its READY, which later frames
  // cannot change.
  auto ready_of = [&](std::vector<std::string>& frames, QWebSocket& gateway) {
    identify(gateway, frames, token, "READY");
    return frames[1];
  };
  std::vector<std::string> frames;
  QWebSocket gateway;
  ready_of(frames, gateway);
  // An unknown duration, a missing hide_unread, and JSON that is not an object.
  for (const char* unreadable : {R"({"duration":"two_days","hide_unread":false})", R"({"duration":"forever"})", "[]"})
    EXPECT_EQ(ask("PUT", server_mute, unreadable).status, 400) << unreadable;
  const Answer muted = ask("PUT", server_mute, R"({"duration":"one_hour","hide_unread":true})");
  ASSERT_EQ(muted.status, 200);
  EXPECT_NE(muted.body.find(R"("hide_unread":true)"), std::string::npos) << muted.body;
  EXPECT_NE(muted.body.find(R"("until":")"), std::string::npos) << "an hour has an end: " << muted.body;
  ASSERT_EQ(ask("PUT", "/api/channels/" + channel + "/mute", R"({"duration":"forever","hide_unread":false})").status, 200);
  // Both mutes are counted, the server's and the channel's, so each change is told by an event of
  // its own.
  pump_until([&frames] { return std::count_if(frames.begin(), frames.end(), [](const std::string& f) {
                 return f.find("MUTE_UPDATE") != std::string::npos; }) == 2; }, "both mutes told");

  std::vector<std::string> again;
  QWebSocket second;
  // A second session of the same account, opened while the first still runs: its READY must carry
  // both mutes although it heard neither event.
  const std::string ready = ready_of(again, second);
  EXPECT_NE(ready.find(R"("mutes":[)"), std::string::npos) << ready;
  EXPECT_NE(ready.find(R"("target_type":"guild")"), std::string::npos) << ready;
  EXPECT_NE(ready.find(R"("target_id":")" + channel + R"(")"), std::string::npos) << ready;

  ASSERT_EQ(ask("DELETE", server_mute).status, 200);
  // The newer session hears the lift as an event; its first two frames are skipped because READY
  // speaks of mutes as well.
  pump_until([&again] { return std::any_of(again.begin() + 2, again.end(), [](const std::string& f) {
                 return f.find(R"("muted":false)") != std::string::npos; }); }, "the lifted mute told");
  std::vector<std::string> third_frames;
  QWebSocket third;
  // The channel's mute is still in place, so the check looks for the server's kind of target and
  // not for an empty list.
  EXPECT_EQ(ready_of(third_frames, third).find(R"("target_type":"guild")"), std::string::npos) << "lifted";

  ASSERT_NO_FATAL_FAILURE(sign_in(FakeTegul::friend_email, FakeTegul::friend_password));
  std::vector<std::string> bruno_frames;
  QWebSocket bruno;
  // An empty list for Bruno, while Ana's channel is still muted.
  EXPECT_NE(ready_of(bruno_frames, bruno).find(R"("mutes":[])"), std::string::npos) << "Ana's mutes are hers";
}

// Marking a whole server read reads each of its channels for the asker
// alone, so the counts stay read at the next fetch; Bruno's are his own.
TEST_F(FakeFaults, MarkingAServerReadKeepsItsChannelsRead) {
  const std::string channel = service.text_channel().id.to_string();
  const std::string server = service.text_channel().guild_id->to_string();
  // Two messages from Bruno, ordered before anyone signs in: the orders need no token.
  for (const char* text : {"um", "dois"})
    ASSERT_EQ(ask("POST", "/_fake/friend-writes", R"({"channel_id":")" + channel + R"(","content":")" + text + R"("})").status, 200);
  ASSERT_NO_FATAL_FAILURE(sign_in());
  // Without this check the test could pass with nothing to read in the first place.
  ASSERT_NE(ask("GET", "/api/users/@me/unread").body.find(channel), std::string::npos) << "two unread";
  const Answer read = ask("PUT", "/api/guilds/" + server + "/read");
  ASSERT_EQ(read.status, 200) << read.body;
  EXPECT_NE(read.body.find(R"("unread":0)"), std::string::npos) << read.body;
  // Asked again in a separate request, so the zero in the answer above must have been kept.
  EXPECT_EQ(ask("GET", "/api/users/@me/unread").body, "[]");
  ASSERT_NO_FATAL_FAILURE(sign_in(FakeTegul::friend_email, FakeTegul::friend_password));
  // Bruno writes as himself this time, through the ordinary send.
  ASSERT_EQ(ask("POST", send_path(), R"({"content":"Bruno lê o dele"})").status, 200);
  ASSERT_NO_FATAL_FAILURE(sign_in());
  // Reading marks what was there at the time and does not silence the channel for good.
  EXPECT_NE(ask("GET", "/api/users/@me/unread").body.find(channel), std::string::npos) << "a later message counts again";
}

// A session resumed after its connection broke hears the messages written
// while it was away, and none it had heard already.
TEST_F(FakeFaults, AResumedSessionHearsWhatWasWrittenWhileAway) {
  ASSERT_NO_FATAL_FAILURE(sign_in());
  const std::string channel = service.text_channel().id.to_string();
  // A failed ASSERT in here ends only the lambda, not the test.
  auto write = [&](const char* text) {
    ASSERT_EQ(ask("POST", "/_fake/friend-writes", R"({"channel_id":")" + channel + R"(","content":")" + text + R"("})").status, 200);
  };
  std::vector<std::string> frames;
  QWebSocket first;
  identify(first, frames, token, "READY");
  write("antes da queda");
  pump_until([&frames] { return frames.size() > 2; }, "the first message");
  auto read = json::parse_value(frames.back());
  ASSERT_TRUE(read && read->as_object() && read->as_object()->find("s"));
  // "s" is the number of the last event this session heard; resuming with it tells the service
  // where to go on from.
  const std::uint64_t heard = *read->as_object()->find("s")->as_u64();
  first.close();
  // Written after the first connection was closed, so only the resumed session can hear it.
  write("durante a queda");

  std::vector<std::string> again;
  QWebSocket second;
  // Only the hello is awaited: the resume, op 3, is sent in place of identifying.
  listen(second, again);
  // The sequence goes in as a bare number, the token and the session id as quoted text.
  second.sendTextMessage(QString::fromStdString(R"({"op":3,"d":{"token":")" + token +
                                                R"(","session_id":"sessao-1","sequence":)" + std::to_string(heard) + "}}"));
  pump_until([&again] { return std::any_of(again.begin(), again.end(), [](const std::string& f) {
                 return f.find("RESUMED") != std::string::npos; }); }, "RESUMED");
  // One long text of all frames lets the order of two of them be compared by position.
  std::string told;
  for (const std::string& f : again) told += f + "\n";
  // Checked before the order below, since find gives the largest possible position for a text that
  // is not there.
  EXPECT_NE(told.find("durante a queda"), std::string::npos) << told;
  EXPECT_EQ(told.find("antes da queda"), std::string::npos) << "heard already: " << told;
  // A message of the seeded history, older than both of Bruno's, must not be replayed as something
  // missed.
  EXPECT_EQ(told.find("Mensagem 130"), std::string::npos) << "the history is not news: " << told;
  EXPECT_LT(told.find("durante a queda"), told.find("RESUMED")) << "owed before the resume is done";
}

}  // namespace
}  // namespace tegul::testing
