#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/notify.hpp"

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

struct Notify : ::testing::Test {
  ChatState s = signed_in(1);
  Id server = id(50);
  Id general = id(60);
  Instant t{};
  void SetUp() override {
    s.own_user.username = "eu";
    s.open_conversation.reset();
    Channel c;
    c.id = general;
    c.guild_id = server;
    c.name = "geral";
    s.server_channels[server] = {c};
  }
  std::optional<ChatNotification> at(const Message& m, Instant when) { return notification_text(s, m, when); }
};

TEST_F(Notify, DirectMessagesWinOverMentionsAndDoNotDisturbSilencesAll) {
  auto n = at(message(id(10), 1, user(2, "Ana"), "oi @eu"), t);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->title, "Ana");
  EXPECT_EQ(n->body, "oi @eu");
  s.own_status = OwnStatus::do_not_disturb;
  EXPECT_FALSE(at(message(id(10), 2, user(2, "Ana"), "oi @eu"), t + 10s));
  s.own_status = OwnStatus::away;
  EXPECT_TRUE(at(message(id(10), 3, user(2, "Ana"), "oi"), t + 20s));
}

TEST_F(Notify, NamesThatLookLikePlaceholdersStayAsWritten) {
  s.prefs.notify = settings::NotifyScope::all;
  auto first = at(message(general, 1, user(2, "{place}"), "olá"), t);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->title, "{place} em #geral");
  auto second = at(message(general, 2, user(3, "{author}"), "@eu"), t + 5s);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->title, "{author} mencionou você em #geral");
}

TEST_F(Notify, ServerMessagesNeedAMentionAReplyOrTheAllLevel) {
  s.prefs.notify = settings::NotifyScope::direct;
  EXPECT_FALSE(at(message(general, 1, user(2, "Ana"), "olá"), t));
  Message reply_to_other = message(general, 2, user(2, "Ana"), "sim");
  reply_to_other.reply_to = records::ReplyPreview{1, id(3), std::nullopt, std::nullopt};
  EXPECT_FALSE(at(reply_to_other, t)) << "a reply to someone else is the other kind";
  Message reply = reply_to_other;
  reply.reply_to->author_id = s.own_user.id;
  EXPECT_EQ(at(reply, t)->title, "Ana respondeu você em #geral");
  EXPECT_EQ(at(message(general, 3, user(2, "Ana"), "@EU veja"), t + 5s)->title, "Ana mencionou você em #geral");
  EXPECT_FALSE(at(message(general, 4, user(2, "Ana"), "@eus"), t + 10s));
  s.prefs.notify = settings::NotifyScope::all;
  EXPECT_EQ(at(message(general, 5, user(2, "Ana"), "olá"), t + 15s)->title, "Ana em #geral");
}

TEST_F(Notify, MutesBlocksEventsAndTheFocusedOpenConversationAreQuiet) {
  s.prefs.notify = settings::NotifyScope::all;
  s.muted_chats.insert(server);
  EXPECT_FALSE(at(message(general, 1, user(2)), t));
  s.muted_chats.clear();
  s.blocked_users.push_back(user(2));
  EXPECT_FALSE(at(message(id(10), 2, user(2)), t));
  s.blocked_users.clear();
  Message event = message(id(10), 3, user(2));
  event.message_type = records::MessageType::notice_1;
  EXPECT_FALSE(at(event, t));
  s.open_conversation = id(10);
  EXPECT_FALSE(at(message(id(10), 4, user(2)), t));
  s.window_focused = false;
  EXPECT_TRUE(at(message(id(10), 5, user(2)), t));
}

TEST_F(Notify, OneNotificationPerConversationEveryTwoSeconds) {
  EXPECT_TRUE(at(message(id(10), 1, user(2)), t));
  EXPECT_FALSE(at(message(id(10), 2, user(2)), t + 1500ms));
  EXPECT_TRUE(at(message(id(10), 3, user(2)), t + 2s)) << "a suppressed one does not restart the wait";
}

TEST_F(Notify, BodiesFollowThePreviewSwitch) {
  EXPECT_EQ(at(message(id(10), 1, user(2), "  \n "), t)->body, "Enviou um anexo");
  std::string long_text(150, 'a');
  EXPECT_EQ(at(message(id(10), 2, user(2), "a  b\n\nc " + long_text), t + 10s)->body,
            "a b c " + std::string(134, 'a') + "…");
  // Custom emoji read as their names; a broken token stays as typed.
  std::string art = "<:gato:" + id(7).to_string() + ">";
  EXPECT_EQ(at(message(id(10), 4, user(2), "oi " + art + "\n <:x:nope>"), t + 15s)->body, "oi :gato: <:x:nope>");
  s.prefs.notify_preview = false;
  EXPECT_EQ(at(message(id(10), 3, user(2), "segredo"), t + 20s)->body, "Nova mensagem");
}

}  // namespace
}  // namespace tegul::chat
