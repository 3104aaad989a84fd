/*
 * Sends inbox messages through chat_update and checks the panel, the activity entries and the card
 * announcing a new friend. Entries are addressed by their position in activity_entries, people and
 * conversations by id. Opening an entry marks it read, closes the panel and returns the action
 * that leads to what it is about. The last tests call record_mention and record_missed_call
 * directly to see which events become entries at all.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/dialogs/inbox.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;
using Kind = InboxMessage::Kind;

// The payload is shared through a pointer under the single inbox tag, and its kind selects the
// operation. Kinds that need neither an id nor a position leave them at their defaults.
ChatAction inbox(ChatState& s, Kind kind, Id who = {}, std::uint64_t position = 0) {
  InboxMessage m;
  m.kind = kind;
  m.id = who;
  m.position = position;
  return chat_update(s, ChatMessage{MessageTag::inbox, std::make_shared<InboxMessage>(std::move(m))});
}

ActivityEntry entry(ActivityKindTag tag, std::optional<Id> conversation = {}, std::optional<MessageId> msg = {}) {
  ActivityEntry e;
  e.user = user(2, "Bia");
  e.kind.tag = tag;
  e.kind.conversation = conversation;
  e.kind.message = msg;
  return e;
}

TEST(Inbox, TheBellTogglesThePanelAndClearsTheFriendNotice) {
  ChatState s = signed_in();
  // The card is set before the panel opens because opening is what clears it; the second toggle
  // merely closes the panel.
  s.new_friend_card = user(3);
  EXPECT_TRUE(inbox(s, Kind::toggle).is_nothing());
  EXPECT_TRUE(s.inbox_open);
  EXPECT_FALSE(s.new_friend_card);
  inbox(s, Kind::toggle);
  EXPECT_FALSE(s.inbox_open);

  InboxMessage filter{Kind::filter, 2, 0, {}};
  chat_update(s, ChatMessage{MessageTag::inbox, std::make_shared<InboxMessage>(filter)});
  EXPECT_EQ(s.inbox_filter, 2);

  s.activity_entries = {entry(ActivityKindTag::friend_accepted), entry(ActivityKindTag::call, id(10))};
  inbox(s, Kind::mark_all_read);
  for (const ActivityEntry& e : s.activity_entries) EXPECT_TRUE(e.read);
}

TEST(Inbox, OpeningAnEntryMarksItReadClosesThePanelAndGoesWhereItPoints) {
  ChatState base = signed_in(2);  // conversations 10 and 11, 10 open
  // Message 7 is loaded in the conversation that is not open, so opening its entry has to switch
  // conversation as well as scroll.
  base.messages[id(11)][7] = message(id(11), 7, user(3), "@Eu olha");
  struct Case {
    ActivityEntry entry;
    ActionTag tag;
    std::optional<Id> opened;  // the open conversation afterwards
  };
  const Case cases[] = {
      {entry(ActivityKindTag::friend_accepted), ActionTag::open_direct, id(10)},
      {entry(ActivityKindTag::call, id(11)), ActionTag::fetch_newest, id(11)},
      {entry(ActivityKindTag::added_to_group, id(11)), ActionTag::fetch_newest, id(11)},
      // The loaded message is scrolled to; a missing one leaves the opening's own action.
      {entry(ActivityKindTag::notification, id(11), 7), ActionTag::reveal_message, id(11)},
      {entry(ActivityKindTag::reaction, id(11), 8), ActionTag::fetch_newest, id(11)},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that the conversation opened by one does not carry over into
    // the next.
    ChatState s = base;
    s.inbox_open = true;
    // The entry under test sits at position 1 behind another one, which shows that the position is
    // respected and its neighbour stays unread.
    s.activity_entries = {entry(ActivityKindTag::friend_accepted), c.entry};
    ChatAction a = inbox(s, Kind::open_entry, {}, 1);
    EXPECT_EQ(a.tag, c.tag) << int(c.entry.kind.tag);
    // The action carries the friend's user id, not a conversation's. Conversation 10 simply
    // remains open here, as the direct conversation is opened by whoever carries out the action.
    if (c.tag == ActionTag::open_direct) EXPECT_EQ(a.as<Id>(), id(2));
    EXPECT_EQ(s.open_conversation, c.opened);
    EXPECT_TRUE(s.activity_entries[1].read);
    EXPECT_FALSE(s.activity_entries[0].read);
    EXPECT_FALSE(s.inbox_open);
  }
  ChatState s = base;
  s.activity_entries = {entry(ActivityKindTag::notification, id(11), 7)};
  inbox(s, Kind::open_entry, {}, 0);
  EXPECT_EQ(s.scroll_target, MessageId{7});
}

TEST(Inbox, APositionPastTheListDoesNothing) {
  ChatState s = signed_in();
  s.inbox_open = true;
  s.activity_entries = {entry(ActivityKindTag::friend_accepted), entry(ActivityKindTag::friend_accepted)};
  // Two entries make 0 and 1 the valid positions. A position may be out of date by the time it
  // arrives, so it must be checked before the list is read, and the panel stays as it was.
  EXPECT_TRUE(inbox(s, Kind::open_entry, {}, 3).is_nothing());
  EXPECT_TRUE(s.inbox_open);
  EXPECT_FALSE(s.activity_entries[0].read);
}

TEST(Inbox, FriendButtonsAndCallBack) {
  ChatState s = signed_in();
  s.inbox_open = true;
  ChatAction decline = inbox(s, Kind::decline_friend, id(4));
  // Declining and accepting reuse the actions row_second and row_first, with the person's id as
  // payload.
  EXPECT_EQ(decline, (ChatAction{ActionTag::row_second, id(4)}));
  EXPECT_TRUE(s.inbox_open);  // declining keeps the panel
  EXPECT_EQ(inbox(s, Kind::accept_friend, id(4)), (ChatAction{ActionTag::row_first, id(4)}));
  EXPECT_FALSE(s.inbox_open);

  s.inbox_open = true;
  s.new_friend_card = user(4);
  // Writing to the new friend also clears the card, since it has served its purpose.
  EXPECT_EQ(inbox(s, Kind::write_friend, id(4)), (ChatAction{ActionTag::open_direct, id(4)}));
  EXPECT_FALSE(s.inbox_open);
  EXPECT_FALSE(s.new_friend_card);

  s.inbox_open = true;
  ChatAction call = inbox(s, Kind::call_back, id(10));
  ASSERT_EQ(call.tag, ActionTag::call_command);
  EXPECT_EQ(call.as<CallCommand>(), (CallCommand{0, id(10), false}));
  EXPECT_FALSE(s.inbox_open);
}

TEST(Inbox, TheFriendNoticeOpensTheProfileOrGoesAway) {
  ChatState s = signed_in();
  // With no card there is no person to show, so the request must leave user_card empty.
  EXPECT_TRUE(inbox(s, Kind::notice_profile).is_nothing());
  EXPECT_FALSE(s.user_card);

  s.new_friend_card = user(5, "Caio");
  inbox(s, Kind::notice_profile);
  ASSERT_TRUE(s.user_card);
  EXPECT_EQ(s.user_card->id, id(5));
  EXPECT_FALSE(s.new_friend_card);

  s.new_friend_card = user(5, "Caio");
  inbox(s, Kind::dismiss_notice);
  EXPECT_FALSE(s.new_friend_card);
}

TEST(Inbox, TheSettingsIconOpensTheNotificationsSection) {
  ChatState s = signed_in();
  s.inbox_open = true;
  inbox(s, Kind::settings);
  EXPECT_FALSE(s.inbox_open);
  EXPECT_EQ(s.settings_section, std::uint8_t{4});
}

TEST(Inbox, MentionsAreRecordedOnlyWhenTheyWouldBeMissed) {
  ChatState s = signed_in(2);  // own username "Eu"; conversation 10 open
  Channel text;
  text.id = id(60);
  text.name = "geral";
  text.channel_type = records::ChannelType::text;
  // The channel is listed under server 50 so that a mention in it can be titled with the channel's
  // name.
  s.server_channels[id(50)].push_back(text);
  const Instant at{};

  record_mention(s, message(id(10), 1, s.own_user, "@eu"), at);                 // own message
  s.blocked_users.push_back(user(3));
  record_mention(s, message(id(11), 2, user(3), "@eu olha"), at);               // blocked author
  record_mention(s, message(id(11), 3, user(2), "email@eu.com"), at);           // not a mention
  record_mention(s, message(id(10), 4, user(2), "@Eu oi"), at);                 // read as it arrives
  EXPECT_TRUE(s.activity_entries.empty());

  // Message 4 was skipped above because its conversation was open in a focused window. Without the
  // focus the same message counts as missed.
  s.window_focused = false;
  record_mention(s, message(id(10), 4, user(2), "@Eu oi"), at);
  record_mention(s, message(id(10), 4, user(2), "@Eu oi"), at);  // reported twice
  record_mention(s, message(id(60), 5, user(2), "@eu " + std::string(200, 'x')), at);
  // Three reports give two entries: message 4 came twice and is stored once.
  ASSERT_EQ(s.activity_entries.size(), 2u);
  // The newest entry is first, so the mention in the server channel, recorded last, is at position
  // 0.
  const ActivityKind& server = s.activity_entries[0].kind;
  EXPECT_EQ(server.tag, ActivityKindTag::notification);
  EXPECT_EQ(server.first, "#geral");
  // The excerpt keeps 140 characters, the four of the mention and its space plus 136 of the 200
  // that follow, and then an ellipsis.
  EXPECT_EQ(server.second, "@eu " + std::string(136, 'x') + "…");
  EXPECT_EQ(server.message, MessageId{5});
  EXPECT_EQ(s.activity_entries[1].kind.first, "Ana");  // the direct conversation's title
  EXPECT_FALSE(s.activity_entries[1].read);
}

TEST(Inbox, MissedCallsFollowTheirSwitch) {
  ChatState s = signed_in();
  records::CallSession call;
  call.id = id(70);
  call.channel_id = id(10);
  call.caller = user(2);
  call.state = "ended";
  // The call has ended, but the own participant's state says it was answered, so it is not a
  // missed one.
  call.participants.push_back({s.own_user, "accepted"});
  record_missed_call(s, call, {});
  EXPECT_TRUE(s.activity_entries.empty());

  call.participants[0].state = "missed";
  // From here the call itself qualifies, so the switch is what holds the entry back.
  s.prefs.activity.missed_calls = false;
  record_missed_call(s, call, {});
  EXPECT_TRUE(s.activity_entries.empty());

  s.prefs.activity.missed_calls = true;
  record_missed_call(s, call, {});
  // The same call may be reported more than once; its id, stored in the entry, keeps it to one.
  record_missed_call(s, call, {});
  ASSERT_EQ(s.activity_entries.size(), 1u);
  EXPECT_EQ(s.activity_entries[0].kind.tag, ActivityKindTag::call);
  EXPECT_EQ(s.activity_entries[0].kind.other, id(70));

  // A new id rules out the duplicate check, and the own participant still says missed, so it is
  // being the caller that keeps this call out.
  call.id = id(71);
  call.caller = s.own_user;
  call.state = "missed";
  record_missed_call(s, call, {});
  EXPECT_EQ(s.activity_entries.size(), 1u);
}

}  // namespace
}  // namespace tegul::chat
