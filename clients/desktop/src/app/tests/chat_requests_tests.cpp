// What the chat screen asks of the service, read from the in-project fake's
// request record: a sign-in that loads each thing once, a voice room that is
// not read as a text channel, read marks that go out when they change, and a
// message over the limit that is refused rather than cut.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core.hpp"
#include "app_message/results.hpp"
#include "app_fixture.hpp"
#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "net/session_store/session_store.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"
#include "tasks/sign_in.hpp"
#include "tk/testing.hpp"
#include "vault/vault.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using chat::MessageTag;
using tegul::testing::FakeResponse;
using tegul::testing::FakeTegul;
using Task = tk::Task<AppMessage>;
namespace ev = records::event;

// Signs in through the real auth task against a fake service, so each test starts on the chat
// screen but before the gateway's Ready. The fake keeps its request record for the whole test,
// sign-in included, so counts add up from step to step.
class ChatRequests : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    tk::testing::ensure_application();
    // The fake has to exist before the client is built, since the client takes its address from
    // it.
    fake.emplace();
    // Sessions go to a vault in memory, so a test neither reads nor leaves a stored sign-in on the
    // machine.
    app.api = net::api_client_new(fake->api_url(), std::make_shared<net::VaultSessionStore>(
                                                       std::make_shared<plat::vault::MemoryVault>()));
    app.screen = screen::Login{};
    tasks::SignInForm form;
    form.email = FakeTegul::email;
    form.password = FakeTegul::password;
    settle(tasks::auth_task(app.api, std::move(form)));
    ASSERT_NE(chat_screen(app), nullptr) << "signed in";
  }

  // The member hides the namespace function of the same name, so the call inside must stay
  // qualified or it wouldn't find the version that takes the app.
  void settle(Task work) { testing::settle(app, std::move(work)); }
  // Delivers the gateway's Ready with two servers and one direct conversation, then settles the
  // work it starts. Calling it again stands for a reconnect.
  void ready() {
    auto payload = std::make_unique<records::ReadyPayload>();
    payload->session_id = "sessao";
    payload->user = fake->user();
    payload->guilds = {fake->server(), fake->second_server()};
    payload->private_channels = {fake->direct()};
    settle(app_update(app, gateway_message(ev::Ready{std::move(payload)})));
  }
  void user_does(chat::ChatMessage message) { settle(app_update(app, chat_message(std::move(message)))); }

  // Counts matching requests since the fake was made, not since the last call. A test that wants
  // only the new ones must subtract or allow for an earlier count.
  std::size_t asked(std::string_view method, const std::string& path) {
    return fake->service().requests_to(method, path).size();
  }
  static std::string server_path(const records::Guild& g) { return "/api/guilds/" + g.id.to_string(); }
  static std::string channel_path(const json::Uuid& c) { return "/api/channels/" + c.to_string(); }

  std::optional<FakeTegul> fake;
};

TEST_F(ChatRequests, ASignInLoadsTheServerItsRoomsAndTheOpenChannelOnce) {
  ready();
  const std::string server = server_path(fake->server());
  EXPECT_EQ(chat().selected_server, fake->server().id);
  EXPECT_EQ(chat().open_conversation, fake->text_channel().id) << "the first text channel opens";
  EXPECT_EQ(asked("GET", server + "/channels"), 1u);
  EXPECT_EQ(asked("GET", server + "/permissions"), 1u);
  EXPECT_EQ(asked("GET", server + "/voice-state"), 1u);
  EXPECT_EQ(asked("GET", channel_path(fake->text_channel().id) + "/messages"), 1u);

  // A Ready after a lost connection asks for each of them once more.
  ready();
  // Two in total: one from the first Ready and one from the second.
  EXPECT_EQ(asked("GET", server + "/channels"), 2u);
  EXPECT_EQ(asked("GET", server + "/permissions"), 2u);
  EXPECT_EQ(asked("GET", server + "/voice-state"), 2u);
  EXPECT_EQ(asked("GET", channel_path(fake->text_channel().id) + "/messages"), 2u);
}

TEST_F(ChatRequests, AVoiceRoomIsJoinedAndNeverAskedForMessages) {
  records::Channel room;
  room.id = chat::testing::id(62);
  room.guild_id = fake->server().id;
  room.name = "Sala";
  room.channel_type = records::ChannelType::voice;
  room.position = 1;
  // Replaces the fake's channel list with the text channel and the voice room. This must come
  // before ready(), because the Ready is what asks for the list.
  fake->service().on("GET", server_path(fake->server()) + "/channels",
                     FakeResponse::json(200, "[" + json::write(fake->text_channel()) + "," + json::write(room) + "]"));
  ready();
  // Makes sure the room really arrived; otherwise the checks below that nothing was asked could
  // pass for the wrong reason.
  ASSERT_EQ(chat().server_channels[fake->server().id].size(), 2u);

  // A click on the room: pressed and let go where it was.
  user_does({MessageTag::drag_start, room.id});
  // No move came between press and release, so the pair counts as a click, not as a reorder.
  user_does({MessageTag::drop, {}});
  EXPECT_EQ(chat().open_conversation, room.id);
  EXPECT_EQ(asked("POST", channel_path(room.id) + "/call"), 1u) << "the room is joined";

  // Scrolling, focus and a Ready after a lost connection while it is open.
  user_does({MessageTag::feed_scrolled, chat::TwoFloats{0, 0}});
  user_does({MessageTag::window_focus, true});
  ready();
  EXPECT_EQ(chat().open_conversation, room.id);
  // Goes through the whole record whatever the method, so reading, posting and marking in the room
  // would each be caught. The prefix test also covers longer paths below the messages.
  for (const auto& r : fake->service().requests()) {
    EXPECT_FALSE(r.path().starts_with(channel_path(room.id) + "/messages")) << r.method << " " << r.target;
    EXPECT_NE(r.path(), channel_path(room.id) + "/read");
  }
}

TEST_F(ChatRequests, ScrollingAndFocusSendTheReadMarkOnlyWhenItChanges) {
  ready();
  const std::string read = channel_path(fake->text_channel().id) + "/read";
  // The feed must hold messages first, since without a newest one there would be nothing to mark.
  ASSERT_EQ(chat().messages[fake->text_channel().id].size(), 50u);
  // Opening the channel may already have sent the mark. The expected total is therefore the larger
  // of this count and 1: with 0 at open the scrolling sends one, with 1 it adds none.
  const std::size_t at_open = asked("PUT", read);
  // A wheel notch arrives as several scroll steps.
  for (float bottom : {0.0f, 40.0f, 80.0f, 40.0f, 0.0f})
    user_does({MessageTag::feed_scrolled, chat::TwoFloats{bottom, 2000}});
  user_does({MessageTag::window_focus, false});
  user_does({MessageTag::window_focus, true});
  EXPECT_EQ(asked("PUT", read), std::max<std::size_t>(at_open, 1)) << "the newest message is marked once";

  // A message of the user's own from elsewhere moves the newest: one more mark.
  records::Message own = fake->messages_in(fake->text_channel().id).back();
  // A higher id makes this copy newer than the last message, so the mark has somewhere to move.
  own.id += 1000;
  own.author = fake->user();
  settle(app_update(app, gateway_message(ev::MessageCreate{std::make_unique<records::Message>(own)})));
  user_does({MessageTag::feed_scrolled, chat::TwoFloats{0, 2000}});
  user_does({MessageTag::feed_scrolled, chat::TwoFloats{0, 2000}});
  // The first scroll to the bottom after the new message may send its mark; the second finds it
  // already sent. Together the new message adds exactly one request.
  EXPECT_EQ(asked("PUT", read), std::max<std::size_t>(at_open, 1) + 1);
}

TEST_F(ChatRequests, AMessageOverTheLimitIsRefusedWithItsNoticeAndNotCut) {
  ready();
  const std::string posted = channel_path(fake->text_channel().id) + "/messages";
  // 4500 characters is 500 over the limit of 4000 named in the notice.
  user_does({MessageTag::draft_changed, std::string(4500, 'a')});
  user_does({MessageTag::send, {}});
  EXPECT_EQ(asked("POST", posted), 0u);
  ASSERT_TRUE(chat().notice);
  EXPECT_EQ(*chat().notice,
            "A mensagem passa de 4000 caracteres. Ligue o plugin Mensagem longa para enviá-la em partes.");
  EXPECT_EQ(chat().draft.size(), 4500u) << "kept to be shortened";

  // Exactly 4000 is the longest draft that goes out, so this pins the limit as inclusive.
  user_does({MessageTag::draft_changed, std::string(4000, 'a')});
  user_does({MessageTag::send, {}});
  const auto sent = fake->service().requests_to("POST", posted);
  // The refused attempt left no request behind, so the one found here belongs to the second send.
  ASSERT_EQ(sent.size(), 1u);
  auto body = json::parse_value(sent[0].body);
  // The parse result and the object are checked before they are used below; a body of another
  // shape stops the test here instead of dereferencing nothing.
  ASSERT_TRUE(body && body->as_object());
  const json::Value* content = body->as_object()->find("content");
  ASSERT_TRUE(content && content->as_string());
  // The full length arrives, so nothing was trimmed on the way out.
  EXPECT_EQ(content->as_string()->size(), 4000u);
}

}  // namespace
}  // namespace tegul::app
