#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/dialogs/inbox.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/feed/typing.hpp"
#include "screens/chat/lists.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

TEST(Typing, ARepeatedEventExtendsTheSameEntry) {
  ChatState s = signed_in();
  Instant t{};
  apply_typing(s, {id(10), id(2)}, t);
  apply_typing(s, {id(10), id(2)}, t + 3s);
  apply_typing(s, {id(10), s.own_user.id}, t);
  ASSERT_EQ(s.typing[id(10)].size(), 1u);
  EXPECT_EQ(s.typing[id(10)][0].expires, t + 11s);
  chat_update(s, {MessageTag::typing_sweep, t + 11s});
  EXPECT_FALSE(s.typing.contains(id(10))) << "an entry lives while its expiry is later than now";
}

TEST(Typing, TheOwnSignalIsSentAtMostEveryFiveSecondsPerConversation) {
  ChatState s = signed_in(2);
  s.draft = "oi";
  Instant t{};
  EXPECT_EQ(send_typing(s, t).tag, ActionTag::typing);
  EXPECT_TRUE(send_typing(s, t + 4900ms).is_nothing());
  EXPECT_EQ(send_typing(s, t + 5s).tag, ActionTag::typing);
  s.open_conversation = id(11);
  EXPECT_EQ(send_typing(s, t + 6s).as<Id>(), id(11));
  s.own_status = OwnStatus::invisible;
  EXPECT_TRUE(send_typing(s, t + 60s).is_nothing());
  s.own_status = OwnStatus::online;
  s.draft = "  ";
  EXPECT_TRUE(send_typing(s, t + 60s).is_nothing());
}

TEST(Unread, MessagesInTheFocusedOpenConversationMarkReadAndPublishOnlyNearTheEnd) {
  ChatState s = signed_in();
  s.feed_bottom_distance = 81;
  EXPECT_EQ(apply_message_unread_state(s, message(id(10), 5, user(2))).as<MarkRead>(), (MarkRead{id(10), 5, false}));
  s.feed_bottom_distance = 80;
  EXPECT_TRUE(apply_message_unread_state(s, message(id(10), 6, user(2))).as<MarkRead>().publish);
  EXPECT_FALSE(apply_message_unread_state(s, message(id(10), 6, user(2))).as<MarkRead>().publish);
  s.own_profile = records::SelfProfile{};
  s.own_profile->read_receipts = false;
  EXPECT_FALSE(apply_message_unread_state(s, message(id(10), 7, user(2))).as<MarkRead>().publish);
  EXPECT_TRUE(apply_message_unread_state(s, message(id(10), 8, s.own_user)).is_nothing());
}

TEST(Unread, AnUnfocusedWindowCountsAndFocusMovesTheCountIntoTheDivider) {
  ChatState s = signed_in();
  s.window_focused = false;
  s.messages[id(10)][5] = message(id(10), 5, user(2));
  apply_message_unread_state(s, message(id(10), 5, user(2)));
  apply_message_unread_state(s, message(id(10), 6, user(2)));
  EXPECT_EQ(s.unread[id(10)].count, 2u);
  s.messages[id(10)][6] = message(id(10), 6, user(2));
  ChatAction a = chat_update(s, {MessageTag::window_focus, true});
  EXPECT_EQ(a.as<MarkRead>().message, 6u);
  EXPECT_EQ(s.unread_divider->count, 2u);
  EXPECT_FALSE(s.unread.contains(id(10)));
}

// Someone keeps writing while the open conversation is read: the divider
// stays above the first message that was new when it was opened.
TEST(Unread, TheDividerStaysPutWhileTheOtherKeepsWriting) {
  ChatState s = signed_in();
  s.window_focused = false;
  const auto arrive = [&s](MessageId n, const records::UserProfile& author) {
    apply_message_unread_state(s, message(id(10), n, author));
    s.messages[id(10)][n] = message(id(10), n, author);
  };
  arrive(4, user(2));
  arrive(5, user(2));
  chat_update(s, {MessageTag::window_focus, true});
  ASSERT_EQ(first_unread_message(s), (UnreadMark{4, 2}));
  arrive(6, user(2));
  arrive(7, s.own_user);
  arrive(8, user(2));
  EXPECT_EQ(first_unread_message(s), (UnreadMark{4, 4}));
  apply_message_unread_state(s, message(id(10), 8, user(2)));
  EXPECT_EQ(first_unread_message(s), (UnreadMark{4, 4})) << "a message heard twice counts once";
  s.messages[id(10)][3] = message(id(10), 3, user(2));
  apply_message_deleted(s, {6, id(10)});
  apply_message_deleted(s, {7, id(10)});
  apply_message_deleted(s, {3, id(10)});
  EXPECT_EQ(first_unread_message(s), (UnreadMark{4, 3})) << "only a new message of someone else leaves the count";
  apply_message_deleted(s, {4, id(10)});
  apply_message_deleted(s, {5, id(10)});
  apply_message_deleted(s, {8, id(10)});
  EXPECT_FALSE(first_unread_message(s)) << "nothing new is left";
}

TEST(Unread, UnknownConversationsAreLearntAndServiceCountsReplaceOurs) {
  ChatState s = signed_in();
  EXPECT_EQ(apply_message_unread_state(s, message(id(77), 1, user(2))), (ChatAction{ActionTag::load_unread, {}}));
  EXPECT_EQ(s.unread[id(77)].count, 1u);
  apply_unread_channel(s, {id(77), std::nullopt, 0});
  EXPECT_FALSE(s.unread.contains(id(77)));
  apply_unread_channel(s, {id(10), std::nullopt, 4});
  EXPECT_FALSE(s.unread.contains(id(10))) << "the focused open conversation is being read";
  apply_unread_channel(s, {id(11), id(50), 4});
  EXPECT_TRUE(s.unread[id(11)].server_channel);
}

// A message in a server whose channels were never loaded this session: the
// service's unread answer names the server, so its tile counts it, and that
// server's list names the channel for the mention in the inbox.
TEST(Unread, AChannelOfAServerNotOpenedIsPlacedFromTheFirstMessage) {
  ChatState s = signed_in();
  s.window_focused = false;
  const Id server = id(50), other_server = id(51), channel = id(61), second = id(62);
  s.servers.resize(2);
  s.servers[0].id = server;
  s.servers[1].id = other_server;
  Channel avisos;
  avisos.id = channel;
  avisos.guild_id = server;
  avisos.name = "avisos";
  const Message mention = message(channel, 1, user(2), "@Eu olha isso");
  record_mention(s, mention, Instant{});
  EXPECT_EQ(apply_message_unread_state(s, mention), (ChatAction{ActionTag::load_unread, {}}));
  EXPECT_TRUE(apply_message_unread_state(s, message(second, 2, user(2))).is_nothing()) << "one question at a time";

  // The answer, asked before the second message came, knows only the first.
  EXPECT_EQ(apply_unread_loaded(s, {{channel, server, 1}, {id(63), other_server, 0}}),
            (ChatAction{ActionTag::load_server, server}));
  EXPECT_EQ(s.unread[channel].server, server);
  EXPECT_EQ(s.unread[second].count, 1u) << "a count the answer may not know yet stays";
  EXPECT_FALSE(s.unread.contains(id(63)));
  EXPECT_TRUE(apply_message_unread_state(s, message(channel, 3, user(2))).is_nothing()) << "its list is on its way";
  EXPECT_EQ(s.unread[channel].count, 2u);

  apply_channels_loaded(s, server, {avisos});
  ASSERT_EQ(s.activity_entries.size(), 1u);
  EXPECT_EQ(s.activity_entries[0].kind.first, "#avisos");
  EXPECT_TRUE(s.unread[channel].server_channel);
  EXPECT_TRUE(s.channels_to_place.lists_asked.empty());
  // A channel that the unread answer places at once asks for its list itself.
  apply_unread_channel(s, {id(64), other_server, 1});
  EXPECT_EQ(apply_message_unread_state(s, message(id(64), 4, user(2))), (ChatAction{ActionTag::load_server, other_server}));
  EXPECT_EQ(s.unread[id(64)].count, 2u);
}

}  // namespace
}  // namespace tegul::chat
