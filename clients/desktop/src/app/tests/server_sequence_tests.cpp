// One server's life through the core, the chat screen and the background
// tasks, against a service that keeps what it is told: made from the study
// template, a channel renamed, an invitation made and used by a second
// account, a role given to that account, and the account leaving. The
// gateway's events are handed in as the service sends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions.hpp"
#include "app/core.hpp"
#include "app_message/results.hpp"
#include "app_fixture.hpp"
#include "fake_service.hpp"
#include "json/json.hpp"
#include "net/records/account.hpp"
#include "net/session_store/session_store.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"
#include "tasks/pictures.hpp"
#include "tk/testing.hpp"
#include "vault/vault.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using chat::ActionTag;
using tegul::testing::FakeRequest;
using tegul::testing::FakeResponse;
using tegul::testing::FakeService;
using Task = tk::Task<AppMessage>;
namespace ev = records::event;

constexpr std::uint8_t study_template = 1;
// Both the invite route and the join route are built from this code, so joining works only with
// the code the dialog was given.
constexpr const char* invite_code = "ESTUDO42";

// A member of the request's JSON body.
std::optional<json::Value> body_member(const FakeRequest& request, std::string_view key) {
  // Gives nothing for a body that is not JSON, is not an object or lacks the key, so that handlers
  // can fall back on a default. The value is copied out because `found` points into the local
  // parse result.
  auto value = json::parse_value(request.body);
  const json::Value* found = value && value->as_object() ? value->as_object()->find(key) : nullptr;
  if (!found) return std::nullopt;
  return *found;
}

std::optional<std::string> body_text(const FakeRequest& request, std::string_view key) {
  // A member that is there but is not a string counts as absent too.
  auto member = body_member(request, key);
  if (!member || !member->as_string()) return std::nullopt;
  return *member->as_string();
}

template <class T>
std::string json_list(const std::vector<T>& items) {
  std::string out = "[";
  // The output is longer than its opening bracket once an item is in it, so a comma goes before
  // every item but the first. An empty list gives "[]".
  for (const T& item : items) out += (out.size() > 1 ? "," : "") + json::write(item);
  return out + "]";
}

FakeResponse answer(std::string body) { return FakeResponse::json(200, std::move(body)); }
FakeResponse no_content() { return FakeResponse{204, {}, {}, FakeResponse::Mode::answer}; }

// Signed in as `self`, the chat screen open, requests going to `base_url`.
void sign_in_as(App& a, const std::string& base_url, std::string token, records::UserProfile self) {
  // Each app gets a vault of its own in memory, so the two accounts cannot see each other's
  // session and the system's credential store is not touched.
  a.api = net::api_client_new(base_url,
                              std::make_shared<net::VaultSessionStore>(std::make_shared<plat::vault::MemoryVault>()));
  // The token is put in directly, without a login. The fake service later tells the accounts apart
  // by it.
  a.api.tokens->state.access_token = std::move(token);
  ++a.chat_generation;
  a.screen = screen::Chat{std::make_shared<chat::ChatState>(chat::chat_new(std::move(self), settings::Settings{}))};
}

// Two apps talk to one fake service: `app` as Eu and `second` as Bia. The handlers change
// `server`, `channels` and `members`, and later requests are answered from these, so what one
// account does reaches the other through the service. The service pushes nothing by itself: a test
// hands each gateway event in with event().
class ServerSequence : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    tk::testing::ensure_application();
    service.emplace();
    sign_in_as(app, service->base_url(), "acesso-eu", user(1, "Eu"));
    // Both apps read the fixture's clock, so moving it moves them together.
    second.clock = &clock;
    sign_in_as(second, service->base_url(), "acesso-bia", user(2, "Bia"));
    serve();
  }

  // The one server the service keeps, as it changes.
  void serve() {
    const std::string guild = "/api/guilds/" + id(50).to_string();
    service->on("POST", "/api/guilds", [this](const FakeRequest& r) {
      // A new server starts with one channel and its owner as the only member. The template's
      // other channels have to arrive through the channels route below, one request each.
      server = records::Guild{id(50), body_text(r, "name").value_or(""), user(1).id, {}, 1, {}, {}, 0, 0};
      channels = {channel(60, "geral", records::ChannelType::text)};
      members = {records::Member{user(1, "Eu"), {}, {}, true, {}, {}}};
      return answer(json::write(server));
    });
    service->on("POST", guild + "/channels", [this](const FakeRequest& r) {
      const auto kind = body_member(r, "channel_type");
      const std::uint64_t type = kind && kind->as_u64() ? *kind->as_u64() : 0;
      // The number is worked out from the list before the push: with "geral" at 60, the template's
      // three channels become 61, 62 and 63.
      channels.push_back(channel(static_cast<std::uint8_t>(60 + channels.size()), body_text(r, "name").value_or(""),
                                 static_cast<records::ChannelType>(type)));
      return answer(json::write(channels.back()));
    });
    service->on("PUT", guild + "/icon", [this](const FakeRequest& r) {
      // The address ends in the size of the uploaded body, so a test can see from the icon's URL
      // that all of it arrived.
      server.icon_url = "/icons/" + std::to_string(r.body.size());
      return answer(json::write(server));
    });
    service->on("GET", guild + "/channels", [this](const FakeRequest&) { return answer(json_list(channels)); });
    service->on("GET", guild + "/permissions", answer(R"({"permissions":15})"));
    service->on("GET", guild + "/members", [this](const FakeRequest&) { return answer(json_list(members)); });
    // These are the four channels the study template leads to. Their routes exist before the
    // channels do, so a rename that comes too early makes at() throw.
    for (std::uint8_t n = 60; n < 64; ++n) {
      service->on("GET", "/api/channels/" + id(n).to_string() + "/messages", answer("[]"));
      service->on("PATCH", guild + "/channels/" + id(n).to_string(), [this, n](const FakeRequest& r) {
        // Channels are only ever appended, so number n sits at index n − 60.
        records::Channel& renamed = channels.at(n - 60);
        renamed.name = body_text(r, "name").value_or(renamed.name);
        return answer(json::write(renamed));
      });
    }
    service->on("POST", guild + "/invites", answer(json::write(records::InviteResponse{invite_code, {}, {}, 0})));
    service->on("POST", "/api/invites/" + std::string(invite_code) + "/join", [this](const FakeRequest&) {
      // Bia goes in behind the owner, at index 1, where the role handler looks for her.
      members.push_back(records::Member{user(2, "Bia"), {}, {}, false, {}, {}});
      ++server.member_count;
      return answer(json::write(server));
    });
    service->on("PUT", guild + "/members/" + user(2).id.to_string() + "/roles/" + id(70).to_string(),
                [this](const FakeRequest&) {
                  // at() throws if the role is given before Bia has joined.
                  members.at(1).roles.push_back(records::Role{id(70), "Monitoria", 1, true, 0, {}});
                  return no_content();
                });
    service->on("DELETE", guild + "/members/@me", [this](const FakeRequest& r) {
      // The path says only "@me", so the token has to tell who is leaving. With another token the
      // answer is still 204, but nobody is removed.
      if (r.header("Authorization") == "Bearer acesso-bia")
        std::erase_if(members, [](auto& m) { return m.user.id == user(2).id; });
      return no_content();
    });
  }

  static records::Channel channel(std::uint8_t n, std::string name, records::ChannelType type) {
    records::Channel c;
    c.id = id(n);
    c.guild_id = id(50);
    c.name = std::move(name);
    c.channel_type = type;
    // Numbers start at 60, so positions start at 0 and follow the order in which the channels were
    // made.
    c.position = n - 60;
    return c;
  }

  // Settling also runs what the event sets off, such as loading the members again, so a test can
  // check the result on the next line.
  static void event(App& a, records::GatewayEvent e) { settle(a, app_update(a, gateway_message(std::move(e)))); }
  static chat::ChatState& chat_of(App& a) { return *chat_screen(a); }

  std::vector<std::string> channel_names(App& a) {
    std::vector<std::string> names;
    // Looking up a server the chat does not know gives an empty list here, so the comparison fails
    // with the names shown.
    for (const chat::Channel& c : chat_of(a).server_channels[id(50)]) names.push_back(c.name);
    return names;
  }
  // The pointer leads into the chat's own list, which an update may replace, so look the member up
  // again after each event.
  const records::Member* member(App& a, std::uint8_t n) {
    const auto& list = chat_of(a).server_members[id(50)];
    auto found = std::ranges::find_if(list, [&](const records::Member& m) { return m.user.id == user(n).id; });
    return found == list.end() ? nullptr : &*found;
  }

  App second;
  std::optional<FakeService> service;
  // The service's side of the story, changed by the handlers alone. Tests read it to build the
  // events a real service would send.
  records::Guild server;
  std::vector<records::Channel> channels;
  std::vector<records::Member> members;
};

TEST_F(ServerSequence, AServerIsMadeSharedJoinedGivenARoleAndLeft) {
  // Made from the study template: the service's own "geral", then the template's channels.
  settle(app, perform_action(app, {ActionTag::create_server, chat::CreateServer{"Grupo de estudos", study_template}}));
  ASSERT_EQ(chat().servers.size(), 1u);
  EXPECT_EQ(chat().servers.front().name, "Grupo de estudos");
  EXPECT_EQ(chat().selected_server, id(50));
  EXPECT_EQ(channel_names(app), (std::vector<std::string>{"geral", "avisos", "dúvidas", "Sala de estudo"}));
  EXPECT_EQ(chat().open_conversation, id(60)) << "the first text channel opens";

  // A channel renamed: the answer, then the gateway's update.
  settle(app, perform_action(app, {ActionTag::rename_channel, chat::ServerItem{id(50), id(61), " recados "}}));
  ASSERT_EQ(
      service->requests_to("PATCH", "/api/guilds/" + id(50).to_string() + "/channels/" + id(61).to_string()).size(),
      1u);
  // The handler stored the name just as the request gave it, so "recados" without the typed spaces
  // below means that they were cut off before sending.
  event(app, ev::ChannelUpdate{std::make_unique<records::Channel>(channels.at(1))});
  EXPECT_EQ(channel_names(app), (std::vector<std::string>{"geral", "recados", "dúvidas", "Sala de estudo"}));

  // The invitation dialog shows the code the service made.
  settle(app, app_update(app, chat_message({chat::MessageTag::copy_server_invite, {}})));
  ASSERT_TRUE(chat().invite_dialog);
  settle(app, perform_action(app, {ActionTag::create_invite, chat::InviteCreate{id(50), 0, std::nullopt, chat().invite_dialog->awaited}}));
  ASSERT_EQ(chat().invite_dialog->code, invite_code);

  // The second account joins with that code, pasted with spaces around it.
  settle(second, perform_action(second, {ActionTag::join_server, " " + *chat().invite_dialog->code + "\n"}));
  ASSERT_EQ(chat_of(second).servers.size(), 1u);
  EXPECT_EQ(chat_of(second).selected_server, id(50));
  // "geral" and the template's three, loaded by the second app with requests of its own.
  EXPECT_EQ(channel_names(second).size(), 4u) << "the joined server's channels load";
  // Both events carry only the server's id, so the new member's name and roles have to be fetched
  // from the service.
  event(app, ev::GuildMemberAdd{id(50)});
  event(app, ev::GuildMembersChanged{id(50)});
  ASSERT_TRUE(member(app, 2)) << "the member list shows who joined";
  EXPECT_TRUE(member(app, 2)->roles.empty());

  // A role given from the first account.
  settle(app,
         perform_action(app, {ActionTag::toggle_member_role, chat::MemberRole{id(50), user(2).id, id(70), true, {}}}));
  // Giving the role changed the service's list. This event has the first account load it again.
  event(app, ev::GuildMembersChanged{id(50)});
  ASSERT_TRUE(member(app, 2));
  ASSERT_EQ(member(app, 2)->roles.size(), 1u);
  EXPECT_EQ(member(app, 2)->roles.front().name, "Monitoria");

  // The second account leaves: gone from its server list and from the members.
  settle(second, perform_action(second, {ActionTag::leave_server, id(50)}));
  // Only the account that left is told that the server is gone. The first account gets a change of
  // members further down.
  event(second, ev::GuildDelete{id(50)});
  EXPECT_TRUE(chat_of(second).servers.empty());
  EXPECT_NE(chat_of(second).selected_server, id(50));
  event(app, ev::GuildMembersChanged{id(50)});
  EXPECT_FALSE(member(app, 2));
  // The owner is still listed, so the list was loaded again and not merely emptied.
  EXPECT_TRUE(member(app, 1));
}

// A role the service refuses gives its name back to the input it was typed
// in, and says why; one it makes leaves the input empty.
TEST_F(ServerSequence, ARefusedRoleKeepsItsName) {
  settle(app, perform_action(app, {ActionTag::create_server, chat::CreateServer{"Grupo de estudos", study_template}}));
  const std::string roles = "/api/guilds/" + id(50).to_string() + "/roles";
  // Queued answers are used in order, the refusal first, and the loop below has to go through its
  // cases in the same order.
  service->queue("POST", roles, FakeResponse::json(400, R"({"error":"O servidor já chegou ao limite de 20."})"));
  service->queue("POST", roles, answer(json::write(records::Role{id(71), "Monitoria", 1, true, 0, {}})));
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "refused" : "made");
    settle(app, app_update(app, chat_message({chat::MessageTag::role_name_input, std::string("Monitoria")})));
    settle(app, app_update(app, chat_message({chat::MessageTag::create_role, {}})));
    EXPECT_EQ(chat().role_name_input, refused ? "Monitoria" : "");
    // No notice at all compares as an empty text, which is what the second round expects.
    EXPECT_EQ(chat().notice.value_or(""), refused ? "O servidor já chegou ao limite de 20." : "");
    // Cleared so that the second round cannot find the first one's notice.
    chat().notice.reset();
  }
  // One request for each round: the refused one is not sent again by itself.
  EXPECT_EQ(service->requests_to("POST", roles).size(), 2u);
}

// The create form keeps the icon prepared for it, shows a failed one's
// reason, and sends the kept icon with the new server.
TEST_F(ServerSequence, TheCreateFormsIconGoesUpWithTheNewServer) {
  // This message opens the dialog that the icon results below are written into.
  settle(app, app_update(app, chat_message({chat::MessageTag::default_server_name, {}})));
  ASSERT_TRUE(chat().join_dialog);
  // The result is handed in as the icon task would bring it, so no file is chosen and nothing is
  // decoded.
  settle(app, app_update(app, with_payload(AppMessageKind::icon_picked,
                                           tasks::Made<tasks::NewServerIcon>(tl::unexpected(std::string("Não consegui preparar a imagem."))))));
  EXPECT_EQ(chat().join_dialog->icon_error, "Não consegui preparar a imagem.");
  // Five bytes, compared one by one with the upload and counted in the icon's address at the end.
  const auto jpeg = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0xff, 0xd8, 0x01, 0xff, 0xd9});
  auto preview = std::make_shared<const themes::RgbaImage>(themes::RgbaImage{1, 1, {1, 2, 3, 255}, 7});
  settle(app, app_update(app, with_payload(AppMessageKind::icon_picked,
                                           tasks::Made<tasks::NewServerIcon>(tasks::NewServerIcon{{preview, 1, 1}, jpeg}))));
  // A picture that works takes the earlier failure's reason away.
  EXPECT_FALSE(chat().join_dialog->icon_error);
  // Compares the pointers: the form holds the very picture it was handed.
  EXPECT_EQ(chat().join_dialog->icon_preview, preview);

  settle(app, app_update(app, chat_message({chat::MessageTag::create_server, {}})));
  // The path contains the new server's id, which is known only from the answer to the create
  // request, so the upload has to come second.
  const auto uploads = service->requests_to("PUT", "/api/guilds/" + id(50).to_string() + "/icon");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads.front().body, std::string(jpeg->begin(), jpeg->end()));
  EXPECT_EQ(uploads.front().header("Content-Type"), "image/jpeg");
  ASSERT_EQ(chat().servers.size(), 1u);
  // The server was made without an icon, so this address can only come from the upload's answer:
  // five bytes give "/icons/5".
  EXPECT_EQ(chat().servers.front().icon_url, "/icons/5");
}

}  // namespace
}  // namespace tegul::app
