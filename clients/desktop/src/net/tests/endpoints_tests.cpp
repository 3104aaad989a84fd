// Endpoint functions, call requests and the probe against the fake service.

#include "net/api/calls.hpp"
#include "net/api/endpoints.hpp"
#include "net/probe/probe.hpp"
#include "net_fixture.hpp"

namespace tegul::net::testing {
namespace {

using namespace std::chrono_literals;
using Kind = ServiceError::Kind;

// Both ids are in lower case, the form in which ids are written, so they can be compared directly
// with targets and headers.
const char* const channel_text = "11111111-2222-4333-8444-555555555555";
const char* const call_text = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
// Needs valid UUID text, since the result of the parse is dereferenced unchecked.
Uuid uuid(const char* t) { return *Uuid::parse(t); }

std::string user_json() {
  return R"({"id":"0a1b2c3d-0000-4000-8000-000000000001","username":"ana","display_name":"Ana","avatar_url":null,"status":"online"})";
}
std::string message_json() {
  // The raw string stops just after an opening quote and the next one starts with the closing
  // quote, so the id lands inside a JSON string. The author, by contrast, is spliced in as an
  // object and gets no quotes.
  return R"({"id":9,"channel_id":")" + std::string(channel_text) + R"(","author":)" + user_json() +
         R"(,"content":"oi","message_type":0,"attachments":[],"created_at":"2026-12-17T10:00:00Z","edited_at":null})";
}

TEST_F(NetTest, MessagesAreSentWithTheirKeyAndReadPageByPage) {
  sign_in();
  service.on("POST", std::string("/api/channels/") + channel_text + "/messages",
             [](const FakeRequest&) { return FakeResponse::json(200, message_json()); });
  service.on("GET", std::string("/api/channels/") + channel_text + "/messages",
             [](const FakeRequest&) { return FakeResponse::json(200, "[" + message_json() + "]"); });
  Uuid key = uuid(call_text);
  // Passes content with blanks at both ends, a message to reply to and the key. The content must
  // arrive untrimmed, unlike the channel name in the next test.
  auto sent = run(send_message(client, uuid(channel_text), " oi ", 123, key));
  ASSERT_TRUE(sent) << sent.error().debug();
  const FakeRequest& post = service.requests().back();
  EXPECT_EQ(post.body, R"({"content":" oi ","reply_to_id":123})");
  // The key travels as a header and is absent from the body checked above.
  EXPECT_EQ(post.header("Idempotency-Key"), call_text);

  auto page = run(fetch_channel_messages(client, uuid(channel_text), 100, 123));
  ASSERT_TRUE(page) << page.error().debug();
  EXPECT_EQ(page->size(), 1u);
  // The limit comes first and `before` second; without a `before`, as in the next check, the
  // parameter is left out altogether.
  EXPECT_EQ(service.requests().back().target, std::string("/api/channels/") + channel_text + "/messages?limit=100&before=123");
  EXPECT_EQ(messages_history_path(uuid(channel_text), 50, std::nullopt),
            std::string("/api/channels/") + channel_text + "/messages?limit=50");
}

TEST_F(NetTest, EndpointsFixTheirPathsAndBodies) {
  sign_in();
  service.on("DELETE", std::string("/api/channels/") + channel_text + "/recipients/" + call_text, FakeResponse{204, {}, ""});
  // With the flag false there is no query at all, not a "silent=false".
  ASSERT_TRUE(run(remove_group_member(client, uuid(channel_text), uuid(call_text), false)));
  EXPECT_EQ(service.requests().back().target.find('?'), std::string::npos);
  ASSERT_TRUE(run(remove_group_member(client, uuid(channel_text), uuid(call_text), true)));
  // The 12 taken from the end is the length of "?silent=true".
  EXPECT_EQ(service.requests().back().target.substr(service.requests().back().target.size() - 12), "?silent=true");

  // The 500 does not matter here, since the result is thrown away and just the request body is
  // checked.
  service.on("POST", std::string("/api/guilds/") + channel_text + "/channels", FakeResponse::json(500, "{}"));
  (void)run(create_channel(client, uuid(channel_text), " \t novo canal\n", records::ChannelType::text, std::nullopt));
  // Blanks, tabs and line ends around the name are trimmed while the inner blank stays. The absent
  // parent is written as null.
  EXPECT_EQ(service.requests().back().body, R"({"channel_type":0,"name":"novo canal","parent_id":null})");

  // Taken before the bad paths so the check after the loop can show that none of them reached the
  // service.
  std::size_t before = service.requests().size();
  // A file path must begin with "/api/": the first lacks the closing slash, the second merely
  // shares the letters, the third is relative and the last is a full URL with "/api/" further in.
  for (const char* bad : {"/api", "/apix/a", "api/a", "https://evil/api/a"}) {
    EXPECT_EQ(api_error_text(run(fetch_api_file(client, bad, 1024)).error()), "Endereço de arquivo inválido.") << bad;
  }
  EXPECT_EQ(service.requests().size(), before);
  // The bare prefix is the shortest path that passes, and an empty 200 body gives an empty string,
  // not an error.
  service.on("GET", "/api/", FakeResponse{200, {}, ""});
  EXPECT_EQ(run(fetch_api_file(client, "/api/", 1024)), std::string());
  // Requests for bytes still read a failed answer as JSON, so the service's text reaches the user.
  service.on("GET", "/api/files/x", FakeResponse::json(404, R"({"error":"sumiu"})"));
  EXPECT_EQ(run(api_get_bytes(client, "/api/files/x", 1024)).error(), ServiceError::server("sumiu", 404));
  // The wait is taken from the header here too, even though the body is not JSON.
  service.on("GET", "/api/files/y", FakeResponse{429, {{"Retry-After", "3"}}, "x"});
  EXPECT_EQ(run(api_get_bytes(client, "/api/files/y", 1024)).error(), ServiceError::rate_limited(3));
}

TEST_F(NetTest, TheUserNameCheckGoesWithoutTheTokenAndNeverRefreshes) {
  sign_in();
  // A 401 could be mistaken for an expired session. The test is signed in, so a refresh would be
  // possible, yet the answer must come back as a plain server error after a single request.
  service.on("GET", "/api/auth/username-check", FakeResponse::json(401, R"({"error":"não"})"));
  auto got = run(check_username(client, "a b&ã"));
  EXPECT_EQ(got.error(), ServiceError::server("não", 401));
  ASSERT_EQ(service.requests().size(), 1u);
  // Form encoding: the blank becomes a plus, & becomes %26, and ã its two UTF-8 bytes C3 A3.
  EXPECT_EQ(service.requests()[0].target, "/api/auth/username-check?username=a+b%26%C3%A3");
  // No token goes along although the client holds one.
  EXPECT_FALSE(service.requests()[0].header("Authorization"));
}

TEST_F(NetTest, BannerAnswersGiveTheProfileAndTheBanner) {
  sign_in();
  // One answer serves two results: the profile, and the banner colour that sits inside its `user`
  // object.
  std::string profile = R"({"user":{"id":"0a1b2c3d-0000-4000-8000-000000000001","username":"ana","display_name":"Ana",)"
                        R"("avatar_url":null,"status":"online","banner_color":"#112233"},"status_text":null,"bio":null,)"
                        R"("friends_only_dms":false,"needs_username":false,"username_changed_at":null,"read_receipts":true})";
  service.on("PUT", "/api/users/@me/banner/color", FakeResponse::json(200, profile));
  // No colour means clearing it, which must go out as an explicit null; an empty object would not
  // say so.
  auto got = run(set_banner_color(client, std::nullopt));
  ASSERT_TRUE(got) << got.error().debug();
  EXPECT_EQ(got->banner.banner_color, "#112233");
  EXPECT_EQ(service.requests().back().body, R"({"color":null})");
  // Status 200 is not enough: a body lacking the profile's other fields is reported as an invalid
  // answer, with the same prefix as malformed JSON.
  service.on("DELETE", "/api/users/@me/banner", FakeResponse::json(200, R"({"status_text":null})"));
  auto bad = run(delete_profile_banner(client));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text.rfind("Resposta inválida do servidor: ", 0), 0u);
}

TEST_F(NetTest, TheCatalogueFetchNamesItsFailures) {
  sign_in();
  // Takes the place of the step that turns the answer into an index. It accepts whatever it gets,
  // so the errors below come from the fetch itself.
  auto accept = [](records::CatalogResponse) -> tl::expected<records::Index, std::string> { return records::Index{}; };
  // No answer is set for this path yet, and the failure gets a text that names the catalogue.
  EXPECT_EQ(run(fetch_plugin_catalogue(client, accept)).error(), "O catálogo de plugins não está disponível no servidor.");
  // A rate limit keeps its own text with the wait instead of the catalogue's.
  service.on("GET", "/api/plugins/index", FakeResponse{429, {{"Retry-After", "4"}}, ""});
  EXPECT_EQ(run(fetch_plugin_catalogue(client, accept)).error(), "Muitas requisições. Tente de novo em 4 s.");
  service.on("GET", "/api/plugins/index", FakeResponse::json(200, R"({"index":"i","signature":"s"})"));
  EXPECT_TRUE(run(fetch_plugin_catalogue(client, accept)));
  // The catalogue's own cap: filled to it the answer still reads, one byte over it is cut off.
  const std::string answer = R"({"index":"i","signature":"s"})";
  // Pads with blanks after the JSON, which the reader allows, so the size is the one thing that
  // changes: the answer's bytes plus the blanks make exactly the cap.
  service.on("GET", "/api/plugins/index",
             FakeResponse::json(200, answer + std::string(plugin_catalogue_max_bytes - answer.size(), ' ')));
  EXPECT_TRUE(run(fetch_plugin_catalogue(client, accept)));
  // With one blank more the download is cut short, and it then shows as a lost connection, not as
  // an invalid answer.
  service.on("GET", "/api/plugins/index",
             FakeResponse::json(200, answer + std::string(plugin_catalogue_max_bytes + 1 - answer.size(), ' ')));
  EXPECT_EQ(run(fetch_plugin_catalogue(client, accept)).error(),
            "Sem conexão com o servidor. Confira sua internet e tente de novo.");
}

TEST(CallJoinCheck, TheRoomMustBeTheOneAskedForOnTheSameService) {
  records::CallJoin join;
  join.channel_id = uuid(channel_text);
  join.room = std::string("tegul-") + channel_text;
  struct Case {
    const char* base;
    const char* url;
    bool ok;
  };
  // Scheme, host and port must all fit the base: https needs wss and http needs ws, the host
  // ignores case, and a missing port means the scheme's default, so :443 equals none but 8443 does
  // not. A path such as /rtc is allowed, while a query, a fragment or a user name is refused.
  Case cases[] = {
      {"https://h.example:8443", "wss://h.example:8443/rtc", true},
      {"https://h.example:8443", "ws://h.example:8443", false},
      {"https://h.example:8443", "wss://h.example", false},
      {"https://h.example:8443", "wss://other.example:8443", false},
      {"http://h.example:8080", "ws://H.EXAMPLE:8080", true},
      {"http://h.example:8080", "wss://h.example:8080", false},
      {"https://h.example", "wss://h.example:443", true},
      {"https://h.example", "wss://h.example/?a=1", false},
      {"https://h.example", "wss://h.example/#f", false},
      {"https://h.example", "wss://u:p@h.example/", false},
  };
  for (const auto& c : cases) {
    join.url = c.url;
    EXPECT_EQ(call_join_matches(join, c.base, join.channel_id, std::nullopt), c.ok) << c.base << " " << c.url;
  }
  // The URL is good from here on, so the outcome hangs on the room and the call alone.
  join.url = "wss://h.example";
  const char* base = "https://h.example";
  // The channel's id without hyphens, 32 digits once the last one is added.
  std::string simple_channel = "1111111122224333844455555555555";
  simple_channel += "5";
  // The id may come with or without hyphens, but the prefix must match in case. One digit short is
  // refused, and so is the last entry, which has the right length but names another channel.
  for (auto [room, ok] : {std::pair<std::string, bool>{std::string("tegul-") + channel_text, true},
                          {"tegul-" + simple_channel, true},
                          {"tegul-11111111-2222-4333-8444-55555555555", false},
                          {"TEGUL-" + std::string(channel_text), false},
                          {"tegul-1111111", false},
                          {"tegul-11111111-2222-4333-8444-5555555555AA", false}}) {
    join.room = room;
    EXPECT_EQ(call_join_matches(join, base, join.channel_id, std::nullopt), ok) << room;
  }
  // With a call: the answer must name it, in the room too.
  join.call_id = uuid(call_text);
  // A room of a call is the prefix, the channel and the call, joined by hyphens.
  join.room = std::string("tegul-") + channel_text + "-" + call_text;
  EXPECT_TRUE(call_join_matches(join, base, join.channel_id, uuid(call_text)));
  // The answer names a call although none was asked for.
  EXPECT_FALSE(call_join_matches(join, base, join.channel_id, std::nullopt));
  // Asks for a call other than the one in the answer.
  EXPECT_FALSE(call_join_matches(join, base, join.channel_id, uuid(channel_text)));
  // Now the room still names the right call but the field does not; both are required.
  join.call_id.reset();
  EXPECT_FALSE(call_join_matches(join, base, join.channel_id, uuid(call_text)));
}

TEST_F(NetTest, LeavingACallTakesTheRightRoadAndAtMostThreeSeconds) {
  sign_in();
  // Without a call id the request is a DELETE on the channel, with no body. A "null" answer counts
  // as empty and therefore as success, but the "{}" set next does not.
  service.on("DELETE", std::string("/api/channels/") + channel_text + "/call", FakeResponse{200, {}, "null"});
  ASSERT_TRUE(run(leave_call(client, uuid(channel_text), std::nullopt)));
  EXPECT_EQ(service.requests().back().body, "");
  service.on("DELETE", std::string("/api/channels/") + channel_text + "/call", FakeResponse::json(200, "{}"));
  EXPECT_FALSE(run(leave_call(client, uuid(channel_text), std::nullopt)));

  // With a call id it is a POST to the call itself, here left unanswered so that the time limit
  // has to end it.
  service.on("POST", std::string("/api/calls/") + call_text + "/leave", FakeResponse::held());
  // Time moves only through `advance`, so the three seconds cost no real waiting.
  plat::rt::VirtualClock clock;
  auto bounded = plat::rt::spawn(leave_call_bounded(client, uuid(channel_text), uuid(call_text), &clock));
  // The request has to be under way before the clock moves; otherwise the advance could come
  // before the limit is counting.
  tegul::testing::pump_until([&] { return service.held() == 1; }, "the leave request");
  EXPECT_EQ(service.requests().back().body, "{}");
  clock.advance(2999ms);
  tegul::testing::pump();
  // 2999 ms and this one make the full 3000.
  clock.advance(1ms);
  EXPECT_FALSE(run(std::move(bounded).value()));  // timed out

  // An answer in time, even a failure, fills the outer value and leaves the error in the inner
  // one. That keeps "timed out" apart from "the service said no".
  service.on("POST", std::string("/api/calls/") + call_text + "/leave", FakeResponse::json(500, "{}"));
  auto answered = run(leave_call_bounded(client, uuid(channel_text), uuid(call_text), &clock));
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->error().kind, Kind::Server);
}

TEST_F(NetTest, JoinRefusesAForeignRoom) {
  sign_in();
  // The room is the right one for the channel; what does not fit is the URL, whose host and port
  // are not those of the service.
  std::string answer = R"({"channel_id":")" + std::string(channel_text) + R"(","url":"ws://elsewhere:1","token":"t",)"
                       R"("room":"tegul-)" + channel_text + R"(","call_id":null,"permissions":{"speak":true,"camera":true,"share":true}})";
  service.on("POST", std::string("/api/channels/") + channel_text + "/call", FakeResponse::json(200, answer));
  auto got = run(join_call(client, uuid(channel_text), true, false, std::nullopt));
  ASSERT_FALSE(got);
  EXPECT_EQ(api_error_text(got.error()), "O servidor devolveu uma sala de chamada inválida.");
  // The two flags, true then false, land in `video` and `ring`, and the missing call id is sent as
  // null.
  EXPECT_EQ(service.requests().back().body, R"({"call_id":null,"ring":false,"video":true})");
}

TEST_F(NetTest, TheProbeCountsAnyAnswer) {
  // A status of 405 still proves that a server is there, which is what the probe asks.
  service.on("HEAD", "/", FakeResponse{405, {}, ""});
  EXPECT_TRUE(run(server_probe(service.base_url() + "/")));
  EXPECT_FALSE(service.requests().back().header("Authorization"));
  service.on("HEAD", "/", FakeResponse::held());
  plat::rt::VirtualClock clock;
  auto probe = plat::rt::spawn(server_probe(service.base_url() + "/", &clock));
  // Waits for the request to arrive so that the time limit is already running when the clock
  // jumps.
  tegul::testing::pump_until([&] { return service.held() == 1; }, "the probe");
  // With no answer after five seconds the probe gives false.
  clock.advance(5s);
  EXPECT_FALSE(run(std::move(probe).value()));
  // Needs no clock: nothing is expected to listen on port 1, so the connection itself fails.
  EXPECT_FALSE(run(server_probe("http://127.0.0.1:1/")));
}

}  // namespace
}  // namespace tegul::net::testing
