// Profiles, banners and new servers.

#include "screens/chat/message.hpp"
#include "support.hpp"
#include "tasks/banners.hpp"
#include "tasks/servers.hpp"

namespace tegul::tasks::testing {
namespace {

// The own account as the service answers it. The colour is placed between quotes as it is, so it
// must need no JSON escaping and cannot stand for null; the banner's address is the same in every
// answer.
std::string self_with_banner(std::string_view color) {
  return R"({"user":{"id":"0a1b2c3d-0000-4000-8000-000000000001","username":"ana","display_name":"Ana","avatar_url":null,"status":"online","banner_color":")" +
         std::string(color) + R"(","banner_url":"/api/b.png"},"friends_only_dms":false,"needs_username":false,"read_receipts":true})";
}

// Unwraps the chat message down to the profile editor's payload; std::get throws if another
// payload came, which fails the test.
chat::ProfileEditorMessage editor_of(const AppMessage& m) {
  return std::get<chat::ProfileEditorMessage>((*m.get<app::ChatBox>())->payload);
}

// Only the signature resembles a GIF. The tests look at the bytes and the type that are sent, not
// at a picture.
PictureFile gif() {
  const std::string bytes = "GIF89a...";
  return {std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()), "image/gif"};
}

class Banners : public TaskTest {};

TEST_F(Banners, EachTaskSendsItsRequest) {
  sign_in();
  // No colour is sent as an explicit null, not left out. The last column matters too: banner
  // changes come back as chat messages for the editor, a new avatar as avatar_changed, and
  // removing a server's banner as action_done.
  expect_requests({
      {[&] { return own_banner_load_task(client); }, "GET", "/api/users/@me", "", self_with_banner("#112233"),
       AppMessageKind::chat},
      {[&] { return banner_color_task(client, std::nullopt); }, "PUT", "/api/users/@me/banner/color",
       R"({"color":null})", self_with_banner("#000000"), AppMessageKind::chat},
      {[&] { return remove_banner_task(client); }, "DELETE", "/api/users/@me/banner", "", self_with_banner("#000000"),
       AppMessageKind::chat},
      {[&] { return upload_banner_file_task(client, gif()); }, "PUT", "/api/users/@me/banner", "GIF89a...",
       self_with_banner("#000000"), AppMessageKind::chat},
      {[&] { return upload_avatar_file_task(client, gif()); }, "PUT", "/api/users/@me/avatar", "GIF89a...", self_json(),
       AppMessageKind::avatar_changed},
      {[&] { return remove_server_banner_task(client, uuid(server_id)); }, "DELETE",
       "/api/guilds/" + server_id + "/banner", "", guild_json(server_id), AppMessageKind::action_done},
  });
  // Index 3 is the fourth row, the banner upload: the type is the file's own, and no file name
  // goes with it.
  EXPECT_EQ(service.requests().at(3).header("Content-Type"), "image/gif");
  EXPECT_FALSE(service.requests().at(3).header("X-Filename"));
  // A colour not used in the table, so the value read below can only come from this answer.
  service.on("GET", "/api/users/@me", FakeResponse::json(200, self_with_banner("#abcdef")));
  const auto loaded = editor_of(run_one(own_banner_load_task(client)));
  EXPECT_EQ(loaded.kind, chat::ProfileEditorMessage::Kind::banner_loaded);
  EXPECT_EQ(loaded.value, "#abcdef");
  EXPECT_EQ(loaded.banner_url, "/api/b.png");
}

TEST_F(Banners, SwitchingToAColourRemovesTheImageFirstAndStopsWhenThatFails) {
  sign_in();
  // The removal of the image fails, so the colour must not be sent. The error arrives as a Done
  // result, not as an editor message.
  service.queue("DELETE", "/api/users/@me/banner", FakeResponse::json(500, R"({"error":"quebrou"})"));
  EXPECT_EQ(payload<Done>(run_one(set_banner_color_task(client, "#ff0000"))).error().text, "quebrou");
  EXPECT_TRUE(service.requests_to("PUT", "/api/users/@me/banner/color").empty());

  // The two answers carry different colours: finding #ff0000 in the message shows that it was
  // built from the PUT's answer, not from the DELETE's #000000.
  service.queue("DELETE", "/api/users/@me/banner", FakeResponse::json(200, self_with_banner("#000000")));
  service.queue("PUT", "/api/users/@me/banner/color", FakeResponse::json(200, self_with_banner("#ff0000")));
  EXPECT_EQ(editor_of(run_one(set_banner_color_task(client, "#ff0000"))).value, "#ff0000");
  EXPECT_EQ(service.requests().back().body, R"({"color":"#ff0000"})");
}

TEST_F(Banners, APublicProfileComesWithItsBannerOrNotAtAll) {
  sign_in();
  const std::string path = "/api/users/" + other_id + "/profile";
  // The profile's other fields are present here, so the missing banner keys are the only thing
  // this answer tests.
  service.queue("GET", path,
                FakeResponse::json(200, R"({"user":)" + user_json(other_id) +
                                            R"(,"member_since":"2024-05-01T12:00:00Z","mutual_guild_ids":[],"mutual_friends":[],)"
                                            R"("mutual_friend_count":0,"badges":[],"avatar_animated":false,"banner_animated":false})"));
  const AppMessage got = run_one(user_profile_task(client, uuid(other_id)));
  const auto card = std::get<chat::UserCardMessage>((*got.get<app::ChatBox>())->payload);
  EXPECT_EQ(card.kind, chat::UserCardMessage::Kind::profile_loaded);
  EXPECT_EQ(card.user, uuid(other_id));
  ASSERT_TRUE(card.profile) << "a profile without banner keys still arrives";

  // An empty object lacks the profile's fields and cannot be decoded. The message still names the
  // user it was asked for, but holds no profile and no error text.
  service.queue("GET", path, FakeResponse::json(200, "{}"));
  const AppMessage bad = run_one(user_profile_task(client, uuid(other_id)));
  const auto none = std::get<chat::UserCardMessage>((*bad.get<app::ChatBox>())->payload);
  EXPECT_EQ(none.user, uuid(other_id));
  EXPECT_FALSE(none.profile);
  EXPECT_TRUE(none.error.empty()) << "no text reaches the user";
}

// Runs a whole creation and hands back its result, so each test only sets the service's answers
// and picks the channels and the icon.
class NewServer : public TaskTest {
 protected:
  GuildCreated create(std::vector<TemplateChannel> channels, bool with_icon) {
    std::shared_ptr<const std::vector<std::uint8_t>> icon;
    // Three bytes of 0xFF, not a real picture; the task passes them on without looking inside.
    // Without an icon the pointer stays null, and the upload is skipped.
    if (with_icon) icon = std::make_shared<const std::vector<std::uint8_t>>(3, 0xFF);
    // The name is padded on purpose, so that the request body shows the trimming.
    return payload<GuildCreated>(run_one(create_server_task(client, " Casa ", std::move(channels), icon)));
  }
  // The path of the new server's channels. Inside create the parameter of the same name hides it.
  const std::string channels = "/api/guilds/" + server_id + "/channels";
};

TEST_F(NewServer, TheServerItsIconAndTheTemplateChannelsGoOneAfterAnother) {
  sign_in();
  // The guild is called "Casa" here and "Com ícone" in the icon's answer, so the name in the
  // result tells which of the two records was kept.
  service.on("POST", "/api/guilds", FakeResponse::json(201, guild_json(server_id, "Casa")));
  service.on("PUT", "/api/guilds/" + server_id + "/icon", FakeResponse::json(200, guild_json(server_id, "Com ícone")));
  service.on("POST", channels, FakeResponse::json(201, channel_json(channel_id)));
  const GuildCreated made = create(template_channels(0), true);
  ASSERT_TRUE(made.result);
  EXPECT_EQ(made.result->guild.name, "Com ícone");
  EXPECT_FALSE(made.result->warning);
  // Template 0 with an icon makes four requests: the server, the icon and two channels. Checking
  // them by index also fixes their order.
  const auto sent = service.requests();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].body, R"({"name":"Casa"})");
  EXPECT_EQ(sent[1].header("Content-Type"), "image/jpeg");
  // Text channels go out as type 0 and voice channels as type 1, both outside any category.
  EXPECT_EQ(sent[2].body, R"({"channel_type":0,"name":"fotos","parent_id":null})");
  EXPECT_EQ(sent[3].body, R"({"channel_type":1,"name":"Sala de conversa","parent_id":null})");
  EXPECT_TRUE(template_channels(2).empty());
}

TEST_F(NewServer, FailuresAfterTheServerExistsBecomeOneWarning) {
  sign_in();
  service.on("POST", "/api/guilds", FakeResponse::json(201, guild_json(server_id, "Casa")));
  service.on("PUT", "/api/guilds/" + server_id + "/icon", FakeResponse::json(413, R"({"error":"Grande demais."})"));
  // Template 1 has three channels. The first is accepted and the second refused, so exactly two
  // requests reach this path.
  service.queue("POST", channels, FakeResponse::json(201, channel_json(channel_id)));
  service.queue("POST", channels, FakeResponse::json(500, R"({"error":"canal"})"));
  const GuildCreated made = create(template_channels(1), true);
  ASSERT_TRUE(made.result);
  EXPECT_EQ(made.result->guild.name, "Casa");
  // The icon failed before the channel did, and its warning is not overwritten by the later one.
  EXPECT_EQ(made.result->warning, "O servidor foi criado, mas o ícone não foi enviado: Grande demais.");
  EXPECT_EQ(service.requests_to("POST", channels).size(), 2u) << "the third channel is not asked after a failure";

  // Now every channel request fails and there is no icon, so the channel's own error becomes the
  // warning.
  service.on("POST", channels, FakeResponse::json(500, R"({"error":"canal"})"));
  EXPECT_EQ(create(template_channels(0), false).result->warning,
            "O servidor foi criado, mas faltou um canal do modelo: canal");

  service.on("POST", "/api/guilds", FakeResponse::json(403, R"({"error":"Limite de servidores."})"));
  // Counted beforehand, since the requests of the earlier creations are still in the list.
  const std::size_t asked = service.requests().size();
  // When the creation itself is refused, the result is the error with its status, and there is no
  // guild or warning. One more request than before shows that neither the icon nor the channels
  // were tried.
  EXPECT_EQ(create(template_channels(0), true).result.error(), net::ServiceError::server("Limite de servidores.", 403));
  EXPECT_EQ(service.requests().size(), asked + 1) << "nothing follows a failed creation";
}

}  // namespace
}  // namespace tegul::tasks::testing
