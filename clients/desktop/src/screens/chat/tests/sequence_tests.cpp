// The road of one message through a lost connection, as the application
// drives it: typed, queued, failed while offline, the gateway back with a
// Ready, sent again with the same nonce, answered, and echoed.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/appliers.hpp"
#include "screens/chat/lists.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/feed/notify.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/feed/typing.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

// The order of the calls is the point: each step works on the outbox and the history as the step
// before left them.
TEST(Sequence, AMessageSurvivesALostConnectionAndArrivesOnce) {
  ChatState s = signed_in(2);
  Instant t{};
  s.draft = "chegou?";
  chat_update(s, {MessageTag::send, {}}, t);
  // Sending puts the draft in the outbox, and the entry's local_id ties the later answers to it.
  auto first = outbox_next_to_send(s.outbox);
  ASSERT_TRUE(first);

  s.connection_state = 2;
  s.reconnect = Reconnect{1, 2};
  // A network error does not drop the entry. The returned delay tells the caller when to call
  // outbox_retry_due, and until then the entry is not offered for sending.
  auto wait = apply_send_finished(s, first->local_id, tl::unexpected(ServiceError::network("caiu")));
  EXPECT_EQ(wait, RetryDelay{4s});
  EXPECT_FALSE(outbox_next_to_send(s.outbox)) << "waiting for its retry";

  reconnect_outbox_summary(s);
  clear_online_users(s);
  // The Ready lists the same conversations, so the open one stays open and the outbox entry is
  // kept.
  apply_ready(s, {}, s.conversations);
  EXPECT_EQ(s.timed_banner->count, 1u) << "one message still to send";
  EXPECT_TRUE(select_first_guild(s).is_nothing()) << "a conversation is already open";

  // Stands for the timer going off after the delay; it makes the entry sendable again.
  outbox_retry_due(s.outbox, first->local_id);
  auto again = outbox_next_to_send(s.outbox);
  ASSERT_TRUE(again);
  // A new nonce would make the retry look like a second message.
  EXPECT_EQ(again->nonce, first->nonce);

  Message echo = message(id(10), 500, s.own_user, "chegou?");
  EXPECT_TRUE(apply_message_unread_state(s, echo).is_nothing()) << "own messages are read";
  // The echo comes in before the answer to the send, the harder order, since both carry message
  // 500.
  EXPECT_TRUE(apply_message_created(s, echo));
  EXPECT_FALSE(notification_text(s, echo, t + 1s));
  // The answer clears the outbox entry and must not add a second copy: the history still holds one
  // message.
  apply_send_finished(s, again->local_id, echo);
  EXPECT_TRUE(s.outbox.entries.empty());
  EXPECT_EQ(s.messages[id(10)].size(), 1u);
  EXPECT_EQ(s.conversations.front().last_message->id, 500u);
}

TEST(Sequence, OthersMessagesRaiseUnreadUntilTheConversationIsOpened) {
  ChatState s = signed_in(2);
  // Conversation 10 is the open one, so a message in 11 counts as unread and raises a
  // notification.
  Message other = message(id(11), 900, user(3, "Caio"), "oi");
  ChatAction read = apply_message_unread_state(s, other);
  EXPECT_TRUE(read.is_nothing());
  apply_message_created(s, other);
  auto note = notification_text(s, other, Instant{});
  ASSERT_TRUE(note);
  EXPECT_EQ(note->title, "Caio");
  // The new message moves conversation 11 to the front of the list.
  EXPECT_EQ(s.conversations.front().id, id(11));
  EXPECT_EQ(total_unread_count(s), 1u);
  EXPECT_EQ(chat_update(s, {MessageTag::open_dm, id(11)}).tag, ActionTag::fetch_newest);
  // The page contains message 900, which is already stored from the live event.
  merge_message_page(s, id(11), {other});
  // Marking as read clears the total, but the divider keeps the count of 1, so the feed can still
  // show where the new messages began.
  EXPECT_EQ(mark_open_channel_read(s).as<MarkRead>().message, 900u);
  EXPECT_EQ(total_unread_count(s), 0u);
  EXPECT_EQ(s.unread_divider->count, 1u);
}

TEST(Sequence, TheMessageMenuDeletesByKeyAfterAskingOrAtOnce) {
  ChatState s = signed_in(1);
  s.messages[id(10)][5] = message(id(10), 5, s.own_user, "primeira");
  s.messages[id(10)][6] = message(id(10), 6, s.own_user, "segunda");
  // Sends a shortcut through chat_update; code 3 stands for Delete and 4 for Shift+Delete.
  auto key = [&](std::uint8_t code) {
    return chat_update(s, {MessageTag::message_menu, MessageMenuMessage{MessageMenuMessage::Kind::shortcut, code, {}}});
  };
  EXPECT_TRUE(key(3).is_nothing()) << "Delete with no menu open";
  chat_update(s, {MessageTag::toggle_message_menu, MessageId{5}});
  // Delete returns no action yet: it swaps the menu for a confirmation that remembers message 5.
  EXPECT_TRUE(key(3).is_nothing());
  EXPECT_EQ(s.delete_confirm, 5u);
  EXPECT_FALSE(s.message_menu);
  chat_update(s, {MessageTag::append_to_draft, std::string("x")});
  EXPECT_TRUE(s.draft.empty()) << "typing does not reach the composer under the confirmation";
  chat_update(s, {MessageTag::escape, {}});
  EXPECT_FALSE(s.delete_confirm) << "Escape cancels the confirmation";
  // After Escape no message is pending, so a late confirmation must not delete anything.
  EXPECT_TRUE(chat_update(s, {MessageTag::message_menu, MessageMenuMessage{MessageMenuMessage::Kind::confirm_delete, 0, {}}})
                  .is_nothing());
  chat_update(s, {MessageTag::toggle_message_menu, MessageId{6}});
  // The reference takes its conversation from the open one and its message from the menu.
  EXPECT_EQ(key(4), (ChatAction{ActionTag::delete_message, MessageRef{id(10), 6}})) << "Shift+Delete asks nothing";
  EXPECT_FALSE(s.delete_confirm || s.message_menu);
}

}  // namespace
}  // namespace tegul::chat
