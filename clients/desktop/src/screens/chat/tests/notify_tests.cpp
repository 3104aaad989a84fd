/*
 * Checks who is notified of an arriving message, and with which title and body. notification_text
 * takes the state, the message and the time, and returns nothing when the message should stay
 * quiet. It remembers in the state when a conversation last notified, so calls for one
 * conversation are spaced out in time unless the wait itself is tested. The table at the end
 * avoids this by giving each row a fresh state.
 */
#include <functional>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/feed/notify.hpp"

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
    // Mentions are matched against this name, so the texts below write @eu.
    s.own_user.username = "eu";
    // With no conversation open, the focused window silences nothing unless a test opens one.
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
  // The text also mentions the user, but in a direct conversation the title stays the plain author
  // name.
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
  // Filling one placeholder after the other over the whole title would also replace text that came
  // from a name, turning this author into the channel.
  EXPECT_EQ(first->title, "{place} em #geral");
  auto second = at(message(general, 2, user(3, "{author}"), "@eu"), t + 5s);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->title, "{author} mencionou você em #geral");
}

TEST_F(Notify, ServerMessagesNeedAMentionAReplyOrTheAllLevel) {
  s.prefs.notify = settings::NotifyScope::direct;
  // The first three calls share the time t. The two refused ones must not start the two-second
  // wait, or the reply to the own user would be silenced as well.
  EXPECT_FALSE(at(message(general, 1, user(2, "Ana"), "olá"), t));
  Message reply_to_other = message(general, 2, user(2, "Ana"), "sim");
  reply_to_other.reply_to = records::ReplyPreview{1, id(3), std::nullopt, std::nullopt};
  EXPECT_FALSE(at(reply_to_other, t)) << "a reply to someone else is the other kind";
  Message reply = reply_to_other;
  reply.reply_to->author_id = s.own_user.id;
  EXPECT_EQ(at(reply, t)->title, "Ana respondeu você em #geral");
  // Capitals do not matter in a mention, but the name has to end there: @eus is someone else.
  EXPECT_EQ(at(message(general, 3, user(2, "Ana"), "@EU veja"), t + 5s)->title, "Ana mencionou você em #geral");
  EXPECT_FALSE(at(message(general, 4, user(2, "Ana"), "@eus"), t + 10s));
  s.prefs.notify = settings::NotifyScope::all;
  EXPECT_EQ(at(message(general, 5, user(2, "Ana"), "olá"), t + 15s)->title, "Ana em #geral");
}

TEST_F(Notify, MutesBlocksEventsAndTheFocusedOpenConversationAreQuiet) {
  s.prefs.notify = settings::NotifyScope::all;
  // The server's id in the muted set silences its channels too; the channel's own id need not be
  // there.
  s.muted_chats.insert(server);
  EXPECT_FALSE(at(message(general, 1, user(2)), t));
  s.muted_chats.clear();
  s.blocked_users.push_back(user(2));
  EXPECT_FALSE(at(message(id(10), 2, user(2)), t));
  s.blocked_users.clear();
  Message event = message(id(10), 3, user(2));
  // The message type alone keeps this one quiet, even in a direct conversation.
  event.message_type = records::MessageType::notice_1;
  EXPECT_FALSE(at(event, t));
  s.open_conversation = id(10);
  EXPECT_FALSE(at(message(id(10), 4, user(2)), t));
  // The open conversation is quiet only while the window has the focus. This call also uses t,
  // which works because the refusals before it left no wait behind.
  s.window_focused = false;
  EXPECT_TRUE(at(message(id(10), 5, user(2)), t));
}

TEST_F(Notify, OneNotificationPerConversationEveryTwoSeconds) {
  EXPECT_TRUE(at(message(id(10), 1, user(2)), t));
  EXPECT_FALSE(at(message(id(10), 2, user(2)), t + 1500ms));
  // The wait runs from the notification shown at t. Had the refused message at 1.5 s restarted it,
  // nothing could appear before 3.5 s.
  EXPECT_TRUE(at(message(id(10), 3, user(2)), t + 2s)) << "a suppressed one does not restart the wait";
}

TEST_F(Notify, BodiesFollowThePreviewSwitch) {
  // A text of nothing but white space counts as empty, and the body then speaks of an attachment.
  EXPECT_EQ(at(message(id(10), 1, user(2), "  \n "), t)->body, "Enviou um anexo");
  std::string long_text(150, 'a');
  // Runs of spaces and line breaks shrink to one space before the text is cut. The start "a b c "
  // takes 6 characters and leaves room for 134 more, 140 in all before the ellipsis.
  EXPECT_EQ(at(message(id(10), 2, user(2), "a  b\n\nc " + long_text), t + 10s)->body,
            "a b c " + std::string(134, 'a') + "…");
  // Custom emoji read as their names; a broken token stays as typed.
  std::string art = "<:gato:" + id(7).to_string() + ">";
  // The first token holds a valid id and becomes its name, while "nope" is no id, so the second
  // stays.
  EXPECT_EQ(at(message(id(10), 4, user(2), "oi " + art + "\n <:x:nope>"), t + 15s)->body, "oi :gato: <:x:nope>");
  s.prefs.notify_preview = false;
  EXPECT_EQ(at(message(id(10), 3, user(2), "segredo"), t + 20s)->body, "Nova mensagem");
}

TEST_F(Notify, AClickedNotificationOpensItsConversation) {
  // Replaces the fixture's state, so the server channel from SetUp is gone and has to be added
  // again.
  s = signed_in(2);
  s.server_channels[server] = {};
  Channel c;
  c.id = general;
  c.guild_id = server;
  c.name = "geral";
  s.server_channels[server].push_back(c);
  testing::run(s, MessageTag::open_notified_conversation, general);
  EXPECT_EQ(s.open_conversation, general);
  EXPECT_EQ(s.selected_server, server);
  // Moving to a direct conversation must also leave the server, or home and a server would both be
  // selected.
  testing::run(s, MessageTag::open_notified_conversation, id(11));
  EXPECT_EQ(s.open_conversation, id(11));
  EXPECT_TRUE(s.home_selected);
  EXPECT_FALSE(s.selected_server);
  testing::run(s, MessageTag::open_notified_conversation, id(99));
  EXPECT_EQ(s.open_conversation, id(11)) << "a conversation that is gone opens nothing";
}

// Who is told of what: one fresh state per row, a direct conversation with
// Ana (10), a group (11) and the server channel #geral; the level "direct".
TEST(NotifyDecision, WhoIsNotifiedForWhat) {
  const Id server = id(50), general = id(60), group = id(11);
  const UserProfile ana = user(2, "Ana");
  // Takes the message by value and returns the changed copy, so the reply can be set within a
  // table row.
  auto reply_to = [](Message m, const Id& author) {
    m.reply_to = records::ReplyPreview{9, author, std::nullopt, std::nullopt};
    return m;
  };
  using Setup = std::function<void(ChatState&)>;
  const Setup none = [](ChatState&) {};
  // An empty title means that no notification may appear. The row with a lone @ clears the user
  // name, because a search for @ plus an empty name would match any @ in the text. An unknown
  // conversation has no place to name, so its title is the author alone.
  const struct {
    const char* name;
    Setup setup;
    Message arriving;
    std::optional<std::string> title;
  } cases[] = {
      {"direct message", none, message(id(10), 1, ana), "Ana"},
      {"direct message with a mention", none, message(id(10), 1, ana, "@eu oi"), "Ana"},
      {"group message", none, message(group, 1, ana), "Ana em Turma"},
      {"server message", none, message(general, 1, ana), std::nullopt},
      {"server message, level all", [](ChatState& s) { s.prefs.notify = settings::NotifyScope::all; },
       message(general, 1, ana), "Ana em #geral"},
      {"mention", none, message(general, 1, ana, "oi @EU!"), "Ana mencionou você em #geral"},
      {"mention inside a word", none, message(general, 1, ana, "oi @eus"), std::nullopt},
      {"lone @ without a user name", [](ChatState& s) { s.own_user.username.clear(); },
       message(general, 1, ana, "até @ 5"), std::nullopt},
      {"reply to me", none, reply_to(message(general, 1, ana), id(1)), "Ana respondeu você em #geral"},
      {"reply to someone else", none, reply_to(message(general, 1, ana), id(3)), std::nullopt},
      {"server nickname", [&](ChatState& s) { s.server_profiles[server].by_user[ana.id].display_name = "Aninha"; },
       message(general, 1, ana, "@eu"), "Aninha mencionou você em #geral"},
      {"unknown conversation, level all", [](ChatState& s) { s.prefs.notify = settings::NotifyScope::all; },
       message(id(99), 1, ana), "Ana"},
      {"unknown conversation", none, message(id(99), 1, ana), std::nullopt},
      {"notifications off", [](ChatState& s) { s.prefs.notify = settings::NotifyScope::off; },
       message(id(10), 1, ana), std::nullopt},
      {"tray mute", [](ChatState& s) { s.prefs.tray.mute_notifications = true; }, message(id(10), 1, ana),
       std::nullopt},
      {"do not disturb", [](ChatState& s) { s.own_status = OwnStatus::do_not_disturb; },
       message(id(10), 1, ana, "@eu"), std::nullopt},
      {"away", [](ChatState& s) { s.own_status = OwnStatus::away; }, message(id(10), 1, ana), "Ana"},
      {"conversation muted", [](ChatState& s) { s.muted_chats.insert(id(10)); }, message(id(10), 1, ana),
       std::nullopt},
      {"server muted", [&](ChatState& s) { s.muted_chats.insert(server); }, message(general, 1, ana, "@eu"),
       std::nullopt},
      {"blocked author", [&](ChatState& s) { s.blocked_users.push_back(ana); }, message(id(10), 1, ana),
       std::nullopt},
      {"own message", none, message(id(10), 1, user(1, "Eu")), std::nullopt},
      {"open conversation, window in front",
       [](ChatState& s) {
         s.open_conversation = id(10);
         s.window_focused = true;
       },
       message(id(10), 1, ana), std::nullopt},
      {"open conversation, window behind",
       [](ChatState& s) {
         s.open_conversation = id(10);
         // Differs from the row before only in the focus, which alone turns silence into a
         // notification.
         s.window_focused = false;
       },
       message(id(10), 1, ana), "Ana"},
      {"other conversation, window in front",
       [&](ChatState& s) {
         s.open_conversation = group;
         s.window_focused = true;
       },
       message(id(10), 1, ana), "Ana"},
  };
  for (const auto& c : cases) {
    // A new state for each row keeps the two-second wait and the changes of one row away from the
    // next.
    ChatState s = signed_in(1);
    s.own_user.username = "eu";
    s.open_conversation.reset();
    s.prefs.notify = settings::NotifyScope::direct;
    Channel g;
    g.id = group;
    g.channel_type = records::ChannelType::group;
    g.name = "Turma";
    g.recipients = {ana, user(3, "Bia")};
    s.conversations.push_back(g);
    Channel channel;
    channel.id = general;
    channel.guild_id = server;
    channel.name = "geral";
    s.server_channels[server] = {channel};
    // Runs after the common state is complete, so a row can override any of it, such as the level
    // or the user name.
    c.setup(s);
    const auto got = notification_text(s, c.arriving, Instant{});
    // Only presence and title are compared here; the row's name tells which case failed.
    EXPECT_EQ(got ? std::optional(got->title) : std::nullopt, c.title) << c.name;
  }
}

}  // namespace
}  // namespace tegul::chat
