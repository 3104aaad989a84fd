/*
 * Checks how friend requests, reactions, group invitations and plugin results change the chat
 * state. Most steps call the functions in question directly, while the tab changes and the long
 * message go through the message dispatch. Friend, reaction and group events end up in one
 * activity list, newest entry first. Plugin results act on the draft and the outbox, and a refusal
 * leaves its reason in the notice.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/people/social.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::direct;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::run;
using testing::user;

// A plugin result is applied together with the run it answers. These tests need just the entry
// point and the conversation filled in.
PluginRun fit_context(const Id& conversation) {
  PluginRun run;
  run.entry = PluginEntry::fit_to_limit;
  run.conversation = conversation;
  return run;
}

TEST(Friends, AnAcceptedRequestAddsOneActivityEntryWhenFriendsActivityIsOn) {
  ChatState s = signed_in(0);
  Instant t{};
  // The outgoing request is stored first, so that the friend_ result below is a change from a
  // pending request.
  apply_relationship(s, {user(2, "Bia"), records::RelationshipKind::outgoing}, t);
  friend_request_result(s, {user(2, "Bia"), records::RelationshipKind::friend_}, t);
  EXPECT_EQ(s.add_friend_notice, "Agora você e Bia são amigos.");
  ASSERT_EQ(s.activity_entries.size(), 1u);
  EXPECT_TRUE(s.new_friend_card);

  ChatState quiet = signed_in(0);
  // Turning the friends activity off silences the entry alone; the relationship itself still
  // becomes friend_.
  quiet.prefs.activity.friends = false;
  apply_relationship(quiet, {user(2), records::RelationshipKind::outgoing}, t);
  apply_relationship(quiet, {user(2), records::RelationshipKind::friend_}, t);
  EXPECT_TRUE(quiet.activity_entries.empty());
  EXPECT_EQ(quiet.relationships[0].kind, records::RelationshipKind::friend_);
}

TEST(Friends, ThePageTabAndTheAddFriendTabAreKeptApart) {
  ChatState s = signed_in(0);
  EXPECT_EQ(s.friends_tab, 1) << "the page starts on \"Todos\"";
  run(s, MessageTag::add_friend_dialog, AddFriendMessage{AddFriendMessage::Kind::open, 0});
  run(s, MessageTag::add_friend_dialog, AddFriendMessage{AddFriendMessage::Kind::tab, 1});
  s.add_friend_notice = "Pedido enviado para Bia.";
  s.friend_search = "bi";
  // Changing the page tab clears the notice of the last request but leaves the search text and the
  // dialog's tab alone.
  run(s, MessageTag::add_friend_tab, std::uint8_t{3});
  EXPECT_EQ(s.friends_tab, 3);
  EXPECT_EQ(s.add_friend_tab, 1) << "the dialog keeps its own tab";
  EXPECT_FALSE(s.add_friend_notice);
  EXPECT_EQ(s.friend_search, "bi") << "the search stays across tabs";
}

TEST(Activity, ReactionsToOwnMessagesAreRecordedOncePerEmojiAndTheListKeepsFifty) {
  ChatState s = signed_in();
  s.prefs.activity.reactions = true;
  // A reaction names its message by id, so the message has to be held in the state, with the own
  // user as author, for the reaction to count.
  s.messages[id(10)][5] = message(id(10), 5, s.own_user);
  Instant t{};
  reaction_activity(s, {id(10), 5, id(2), "👍"}, t);
  // Same person, message and emoji as the line before, so it adds nothing. The other emoji below
  // does, which makes two entries from three reactions.
  reaction_activity(s, {id(10), 5, id(2), "👍"}, t);
  reaction_activity(s, {id(10), 5, id(2), "🎉"}, t);
  EXPECT_EQ(s.activity_entries.size(), 2u);
  // Together with the two reactions this makes 62 entries. The list is cut to 50 from the old end,
  // so "59", the last one added, stands in front.
  for (std::uint8_t n = 0; n < 60; ++n) {
    ActivityKind kind;
    kind.tag = ActivityKindTag::notification;
    kind.first = std::to_string(n);
    activity_add(s.activity_entries, user(3), kind, t);
  }
  EXPECT_EQ(s.activity_entries.size(), 50u);
  EXPECT_EQ(s.activity_entries.front().kind.first, "59");
}

TEST(Activity, GroupsByBlockedOrKnownOwnersAddNothing) {
  ChatState s = signed_in(1);
  Channel group = direct(70, user(2, "Bia"));
  group.channel_type = records::ChannelType::group;
  group.owner_id = id(2);
  s.blocked_users.push_back(user(2));
  group_added_activity(s, group, {});
  EXPECT_TRUE(s.activity_entries.empty());
  // The group is the same in both calls, so unblocking the owner is what lets the entry through.
  s.blocked_users.clear();
  group_added_activity(s, group, {});
  ASSERT_EQ(s.activity_entries.size(), 1u);
  EXPECT_EQ(s.activity_entries[0].kind.first, "Bia");
}

TEST(Plugins, FitToLimitPartsQueueOnlyWhenTheyAllFit) {
  ChatState s = signed_in();
  // 97 waiting messages plus three parts reach 100 exactly and are accepted.
  for (int i = 0; i < 97; ++i) send_queue_push(s.outbox, id(10), "x", std::nullopt);
  s.draft = "longo";
  apply_plugin_result(s, fit_context(id(10)), std::vector<std::string>{"a", "b", "c"});
  EXPECT_EQ(s.outbox.entries.size(), 100u);
  EXPECT_TRUE(s.draft.empty());
  ChatState full = signed_in();
  // 98 plus three would make 101. None of the parts is queued, not even the two that would fit, so
  // a text is never sent in pieces with its end missing.
  for (int i = 0; i < 98; ++i) send_queue_push(full.outbox, id(10), "x", std::nullopt);
  apply_plugin_result(full, fit_context(id(10)), std::vector<std::string>{"a", "b", "c"});
  EXPECT_EQ(full.outbox.entries.size(), 98u);
  EXPECT_EQ(full.notice, "Há mensagens demais na fila de envio. Tente de novo.");
}

TEST(Plugins, OneRunAtATimeAndLongTextsGoToTheFittingPlugin) {
  ChatState s = signed_in();
  s.installed_plugins.push_back({"longo", "Mensagem longa", true, 20000});
  s.draft = std::string(4001, 'a');
  // The text is too long to go out as it is, so sending returns a run of the installed plugin's
  // fit_to_limit entry.
  ChatAction run = chat_update(s, {MessageTag::send, {}});
  ASSERT_EQ(run.tag, ActionTag::run_plugin_action);
  EXPECT_EQ(run.as<PluginRun>().entry, PluginEntry::fit_to_limit);
  EXPECT_TRUE(run_plugin_action(s, "longo", "x", PluginEntry::compose, std::nullopt).is_nothing());
  EXPECT_EQ(s.notice, "Um plugin ainda está trabalhando. Aguarde um instante.");
  PluginRun compose;
  compose.entry = PluginEntry::compose;
  // Applying a result ends the current run, and the 30000 characters are cut to 20000. The next
  // refusal is therefore about the empty draft and no longer about a busy plugin.
  apply_plugin_result(s, compose, PluginText{"", std::string(30000, 'b')});
  EXPECT_EQ(s.draft.size(), 20000u);
  s.draft.clear();
  EXPECT_TRUE(run_plugin_action(s, "longo", "x", PluginEntry::compose, std::nullopt).is_nothing());
  EXPECT_EQ(s.notice, "Não há texto para o plugin usar.");
}

TEST(Plugins, ValuesAreTakenPerPluginAndDroppedWithIt) {
  ChatState s = signed_in(0);
  set_plugin_value(s, "a", "k2", "2");
  set_plugin_value(s, "a", "k1", "1");
  set_plugin_value(s, "b", "k", "x");
  auto taken = take_plugin_values(s, "a");
  EXPECT_EQ(taken, (std::map<std::string, std::string>{{"k1", "1"}, {"k2", "2"}}));
  // An empty list means that no plugin is installed any more, so the value kept for "b" goes too.
  apply_plugins_changed(s, {});
  EXPECT_TRUE(s.plugin_values.empty());
}

}  // namespace
}  // namespace tegul::chat
