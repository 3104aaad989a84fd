/*
 * Follows messages through the stored history of a conversation: pages merged in, single messages
 * created, edited or deleted, and the find bar that searches them. The history is ordered by id
 * and holds at most 1000 messages. A created message also touches the conversation list, the
 * typing marks, the count of new messages below and the call preview. A history that was never
 * loaded stays absent, and in that case only the list preview changes.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/appliers.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

// Both ends are included, so tree_of(1, 1000) is exactly a full history.
MessageTree tree_of(MessageId first, MessageId last) {
  MessageTree t;
  for (MessageId i = first; i <= last; ++i) t[i] = message(id(10), i, user(2));
  return t;
}

TEST(MessageStore, InsertReplacesAKnownIdAndTrimsTheOldestPastTheCap) {
  MessageTree t = tree_of(1, 1000);
  // The result tells whether the id was new: replacing message 5 gives false and leaves the size
  // alone.
  EXPECT_FALSE(insert_message_capped(t, message(id(10), 5, user(2), "novo")));
  EXPECT_EQ(t.size(), 1000u);
  EXPECT_EQ(t[5].content, "novo");
  EXPECT_TRUE(insert_message_capped(t, message(id(10), 2000, user(2))));
  EXPECT_EQ(t.size(), 1000u);
  EXPECT_EQ(t.begin()->first, 2u);
  // Id 0 is older than all the others, so it is added and evicted at once, yet the call still
  // returns true.
  EXPECT_TRUE(insert_message_capped(t, message(id(10), 0, user(2)))) << "the new one may be the one evicted";
  EXPECT_FALSE(t.contains(0));
}

TEST(MessageStore, PagesMergeOnceAndOlderPagesAtTheCapStillReachOlderMessages) {
  ChatState s = signed_in();
  Id c = id(10);
  std::vector<Message> page;
  for (MessageId i = 1001; i <= 1050; ++i) page.push_back(message(c, i, user(2)));
  merge_message_page(s, c, page);
  // Merging the same page twice must leave 50 messages, since a page may overlap what is already
  // held.
  merge_message_page(s, c, page);
  EXPECT_EQ(s.messages[c].size(), 50u);

  // The history is full, so the 50 older messages bring it to 1050. Trimming the oldest, as a
  // single insert does, would throw away the page just fetched and scrolling back could never get
  // past this point.
  s.messages[c] = tree_of(2001, 3000);
  std::vector<Message> older;
  for (MessageId i = 1951; i <= 2000; ++i) older.push_back(message(c, i, user(2)));
  merge_message_page(s, c, std::move(older));
  EXPECT_EQ(s.messages[c].size(), 1000u);
  EXPECT_EQ(s.messages[c].begin()->first, 1951u) << "the older page is kept";
}

TEST(MessageStore, WindowAroundTakesEightBeforeAndThirtyTwoFrom) {
  // Before 100 come 92 to 99, eight messages. From 100 on there would be room for 32, but the tree
  // ends at 130, which leaves 31, so 39 in all with the target at index 8.
  auto ids = message_window_around(tree_of(90, 130), 100, 8, 32);
  ASSERT_EQ(ids.size(), 39u);
  EXPECT_EQ(ids.front(), 92u);
  EXPECT_EQ(ids[8], 100u);
  EXPECT_EQ(ids.back(), 130u);
  EXPECT_EQ(message_window_around(tree_of(1, 5), 3, 8, 32), (std::vector<MessageId>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(message_window_around({}, 3, 8, 32).empty());
}

TEST(MessageCreated, MovesTheConversationToTheFrontAndUpdatesItsPreview) {
  ChatState s = signed_in(6);
  Id fifth = s.conversations[5].id;
  s.conversations[5].last_message = records::LastMessage{50, id(2), "antiga", {}, false, false};
  std::string long_text;
  for (int i = 0; i < 200; ++i) long_text += "é";
  // Message 40 is older than the preview's 50: the conversation still moves to the front, but the
  // preview keeps its text.
  EXPECT_FALSE(apply_message_created(s, message(fifth, 40, user(7), "mais velha")));
  EXPECT_EQ(s.conversations[0].id, fifth);
  EXPECT_EQ(s.conversations[0].last_message->content, "antiga");
  // The 200 letters take 400 bytes. The preview is cut to 140 characters, and since it is cut by
  // characters no "é" is split in half.
  EXPECT_FALSE(apply_message_created(s, message(fifth, 60, user(7), long_text))) << "history never loaded";
  EXPECT_EQ(s.conversations[0].last_message->content.size(), 280u) << "140 two-byte characters";
  EXPECT_FALSE(s.messages.contains(fifth));
}

// The list under a conversation never shows a text its author took back:
// an edit shows the new text, a delete the message before it, or nothing
// when that one is not held.
TEST(MessageCreated, TheListPreviewFollowsAnEditAndADeleteOfTheLastMessage) {
  ChatState s = signed_in(2);
  const Id c = s.conversations[1].id;
  // Creates an empty history, which marks the conversation as loaded. Without it the messages
  // below would not be kept, and a delete would find nothing to fall back on.
  s.messages[c];
  apply_message_created(s, message(c, 7, user(7), "primeira"));
  apply_message_created(s, message(c, 8, user(7), "segunda"));
  apply_message_edited(s, message(c, 7, user(7), "primeira, corrigida"));
  EXPECT_EQ(s.conversations[0].last_message->content, "segunda") << "only the last message shows";
  apply_message_edited(s, message(c, 8, user(7), "segunda, corrigida"));
  EXPECT_EQ(s.conversations[0].last_message->content, "segunda, corrigida");
  // The preview falls back to message 7 with its corrected text, so it is rebuilt from the stored
  // history and not from an older preview.
  apply_message_deleted(s, {8, c});
  ASSERT_TRUE(s.conversations[0].last_message);
  EXPECT_EQ(s.conversations[0].last_message->id, 7u);
  EXPECT_EQ(s.conversations[0].last_message->content, "primeira, corrigida");
  apply_message_deleted(s, {7, c});
  EXPECT_FALSE(s.conversations[0].last_message);
  const Id other = s.conversations[1].id;
  // No history is held for this conversation, so once message 50 is deleted there is no earlier
  // text to show and the preview is emptied.
  s.conversations[1].last_message = records::LastMessage{50, id(2), "não carregada", {}, false, false};
  apply_message_deleted(s, {49, other});
  EXPECT_TRUE(s.conversations[1].last_message) << "an older message leaves the preview";
  apply_message_deleted(s, {50, other});
  EXPECT_FALSE(s.conversations[1].last_message);
}

TEST(MessageCreated, TheRestAnswerAndTheEchoMergeIntoOneMessageInEitherOrder) {
  // The server's answer to a send and the event announcing the same message can arrive in either
  // order, so both are tried.
  for (bool echo_first : {false, true}) {
    ChatState s = signed_in();
    Id c = id(10);
    s.draft = "olá";
    chat_update(s, {MessageTag::send, {}});
    auto sending = outbox_next_to_send(s.outbox);
    ASSERT_TRUE(sending);
    Message answer = message(c, 77, s.own_user, "olá");
    if (echo_first) {
      EXPECT_TRUE(apply_message_created(s, answer));
    }
    // The local id ties the answer to its outbox entry, which is then removed whether or not the
    // echo has already stored message 77.
    apply_send_finished(s, sending->local_id, answer);
    if (!echo_first) {
      EXPECT_FALSE(apply_message_created(s, answer));
    }
    EXPECT_EQ(s.messages[c].size(), 1u);
    EXPECT_TRUE(s.outbox.entries.empty());
    EXPECT_EQ(s.new_below_count, 0u) << "own messages never count as new below";
  }
}

TEST(MessageCreated, CountsNewMessagesBelowOnlyWhenScrolledAwayAndDropsTypingOfTheAuthor) {
  ChatState s = signed_in();
  Id c = id(10);
  s.typing[c].push_back({id(2), Instant{}});
  // 240 is the largest distance that still counts as being at the bottom; at 241 new messages
  // start to count.
  s.feed_bottom_distance = 240;
  apply_message_created(s, message(c, 1, user(2)));
  EXPECT_EQ(s.new_below_count, 0u);
  EXPECT_FALSE(s.typing.contains(c));
  s.feed_bottom_distance = 241;
  for (MessageId i = 2; i <= 4; ++i) apply_message_created(s, message(c, i, user(2)));
  EXPECT_EQ(s.new_below_count, 3u);
  apply_message_created(s, message(c, 5, s.own_user));
  EXPECT_EQ(s.new_below_count, 3u);
  EXPECT_EQ(s.entrance_queue.items.size(), 4u);
}

TEST(MessageCreated, OpensAndCountsTheCallStagePreview) {
  ChatState s = signed_in();
  Id c = id(10);
  // The call has to be live, on the conversation that gets the messages, and shown in the stage
  // layout for this scenario.
  s.call_ui = CallUi{};
  s.call_ui->channel = c;
  s.call_ui->live = true;
  s.prefs.call_layout = settings::CallLayout::stage;
  // The text is nothing but spaces, so the preview describes the attachment instead of showing an
  // empty line.
  Message with_file = message(c, 1, user(2), "  ");
  with_file.attachments.push_back({});
  apply_message_created(s, std::move(with_file));
  ASSERT_TRUE(s.call_stage_preview);
  EXPECT_EQ(s.call_stage_preview->text, "Enviou um anexo");
  // The line break becomes a space to keep the preview on one line. The newer text replaces the
  // old one while the count goes on to 2.
  apply_message_created(s, message(c, 2, user(2), "a\nb"));
  EXPECT_EQ(s.call_stage_preview->text, "a b");
  EXPECT_EQ(s.call_stage_preview->count, 2u);
}

TEST(FindBar, MatchesTrimmedLowerCaseQueriesSkipsBlockedPeopleAndWrapsSteps) {
  ChatState s = signed_in();
  Id c = id(10);
  for (MessageId i = 1; i <= 3; ++i) s.messages[c][i] = message(c, i, user(2), "Um Gato aqui");
  // Would match the query, but its author is blocked just below, so it must not appear among the
  // results.
  s.messages[c][4] = message(c, 4, user(9), "gato");
  s.blocked_users.push_back(user(9));
  EXPECT_EQ(find_bar_update(s, {FindBarMessage::Kind::open, {}, 0}).tag, ActionTag::focus_find);
  find_bar_update(s, {FindBarMessage::Kind::query, "  GATO ", 0});
  // Matches run from newest to oldest, and typing a query scrolls to the first of them, message 3.
  EXPECT_EQ(find_in_conversation(s), (std::vector<MessageId>{3, 2, 1}));
  EXPECT_EQ(s.scroll_target, 3u);
  // Stepping back from match 0 wraps to index 2, the last of three, which is message 1.
  find_bar_update(s, {FindBarMessage::Kind::step, {}, -1});
  EXPECT_EQ(s.find_bar->match, 2);
  EXPECT_EQ(s.scroll_target, 1u);
  find_bar_update(s, {FindBarMessage::Kind::close, {}, 0});
  EXPECT_TRUE(find_in_conversation(s).empty());
}

TEST(FindBar, LowerCasesBeyondAscii) {
  ChatState s = signed_in();
  Id c = id(10);
  s.messages[c][1] = message(c, 1, user(2), "Vamos à ÉCOLE ÀS 8");
  // Case is ignored but accents are not: "ecole" is no match for "école às", while the capital
  // "ÉCOLE ÀS" is.
  s.messages[c][2] = message(c, 2, user(2), "ecole");
  find_bar_update(s, {FindBarMessage::Kind::open, {}, 0});
  find_bar_update(s, {FindBarMessage::Kind::query, "école às", 0});
  EXPECT_EQ(find_in_conversation(s), (std::vector<MessageId>{1}));
}

}  // namespace
}  // namespace tegul::chat
