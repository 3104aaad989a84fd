// The profile style and the per-server profiles.

#include "screens/chat/message.hpp"
#include "support.hpp"
#include "tasks/server_profiles.hpp"

namespace tegul::tasks::testing {
namespace {

// The service's full record of one's own profile, used as the answer to the load, save, avatar and
// reset requests. The reset test checks its "Ana" again in the delivered message.
const std::string my_profile = R"({"display_name":"Ana","avatar_url":null,"bio":"oi","active":true})";

// Returns a reference into the message's own box, so the message must outlive the result. The box
// is tested twice, for another payload and for an empty box. After a failure the static value
// gives callers something valid to refer to.
const chat::ChatMessage& chat_of(const AppMessage& m) {
  static const chat::ChatMessage none;
  const auto* box = m.get<app::ChatBox>();
  if (!box || !*box) {
    ADD_FAILURE() << "not a chat message";
    return none;
  }
  return **box;
}

class ServerProfiles : public TaskTest {
 protected:
  // std::get throws std::bad_variant_access when the chat message holds another alternative, which
  // ends the test as a failure. The reference points into m, so callers keep the message in a
  // named local first.
  const chat::ServerProfileBookMessage& book(const AppMessage& m) {
    return std::get<chat::ServerProfileBookMessage>(chat_of(m).payload);
  }
  const std::string own = "/api/guilds/" + server_id + "/members/@me/profile";
};

TEST_F(ServerProfiles, EachTaskSendsItsRequestAndNamesItsServer) {
  sign_in();
  // In the table, an absent optional leaves its field out of the PATCH, while blank text is still
  // sent: "  " becomes {"bio":""}, and " Ana " is trimmed to "Ana".
  const json::Uuid server = uuid(server_id);
  expect_requests({
      {[&] { return load_profile_style_task(client); }, "GET", "/api/users/@me/profile-style", "",
       R"({"profile_style":"aurora"})", AppMessageKind::chat},
      {[&] { return load_member_profiles_task(client, server); }, "GET", "/api/guilds/" + server_id + "/member-profiles",
       "", "[]", AppMessageKind::chat},
      {[&] { return load_own_server_profile_task(client, server); }, "GET", own, "", my_profile, AppMessageKind::chat},
      {[&] { return save_own_server_profile_task(client, server, std::nullopt, "  "); }, "PATCH", own, R"({"bio":""})",
       my_profile, AppMessageKind::chat},
      {[&] { return save_own_server_profile_task(client, server, " Ana ", std::nullopt); }, "PATCH", own,
       R"({"display_name":"Ana"})", my_profile, AppMessageKind::chat},
      {[&] { return remove_server_avatar_task(client, server); }, "DELETE", own + "/avatar", "", my_profile,
       AppMessageKind::chat},
      {[&] { return reset_server_profile_task(client, server); }, "DELETE", own, "", my_profile, AppMessageKind::chat},
  });
  // The table checks just the request and the message's kind, so the reset runs once more here to
  // look inside its message.
  service.on("DELETE", own, FakeResponse::json(200, my_profile));
  const AppMessage reset = run_one(reset_server_profile_task(client, server));
  const auto& saved = book(reset);
  EXPECT_EQ(saved.kind, chat::ServerProfileBookMessage::Kind::saved);
  EXPECT_EQ(saved.server, server);
  // An assertion that stops the test, since the next line dereferences the profile.
  ASSERT_TRUE(saved.profile);
  EXPECT_EQ(saved.profile->display_name, "Ana");
}

TEST_F(ServerProfiles, FailuresReachTheBookAsTextWithTheirServer) {
  sign_in();
  // The message keeps the kind of the request that failed. A reader tells failure from success by
  // the missing profile and the filled text, which is the "error" field of the 403 body.
  service.on("GET", own, FakeResponse::json(403, R"({"error":"Você saiu do servidor."})"));
  const AppMessage got = run_one(load_own_server_profile_task(client, uuid(server_id)));
  const auto& failed = book(got);
  EXPECT_EQ(failed.kind, chat::ServerProfileBookMessage::Kind::own_loaded);
  EXPECT_EQ(failed.server, uuid(server_id));
  EXPECT_FALSE(failed.profile);
  EXPECT_EQ(failed.text, "Você saiu do servidor.");
}

TEST_F(ServerProfiles, TheStyleLoadIsSilentExceptForAnExpiredSession) {
  sign_in();
  // An answer without the profile_style field still counts as loaded: the message comes with the
  // kind style_loaded and no value.
  service.queue("GET", "/api/users/@me/profile-style", FakeResponse::json(200, "{}"));
  const AppMessage loaded = run_one(load_profile_style_task(client));
  const auto& none = std::get<chat::ProfileEditorMessage>(chat_of(loaded).payload);
  EXPECT_EQ(none.kind, chat::ProfileEditorMessage::Kind::style_loaded);
  EXPECT_FALSE(none.value);

  service.queue("GET", "/api/users/@me/profile-style", FakeResponse::json(500, ""));
  // The 500 turns into a successful Done, so the failure leaves no error for a screen to show.
  EXPECT_TRUE(payload<Done>(run_one(load_profile_style_task(client)))) << "nothing to show for other failures";

  // With the tokens cleared the same load ends in SessionExpired, the one failure tested here that
  // must come through as an error.
  plat::rt::testing::run(net::api_tokens_clear(client));
  const Done expired = payload<Done>(run_one(load_profile_style_task(client)));
  ASSERT_FALSE(expired) << "an expired session must still sign the user out";
  EXPECT_EQ(expired.error().kind, Kind::SessionExpired);
}

}  // namespace
}  // namespace tegul::tasks::testing
