/*
 * Feeds server events to the functions that change ChatState, then checks both the state left
 * behind and the action returned for the caller to run. The list tests cover the order of
 * channels, what closes when a server or channel goes away, and when a member list is to be
 * fetched. The mute tests cover the dialog, snapshots and single updates, the timed ones with a
 * clock they set themselves. States come from signed_in and are filled by hand, so a test holds
 * just the servers and channels it names.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/appliers.hpp"
#include "screens/chat/lists.hpp"
#include "screens/chat/dialogs/mutes.hpp"
#include "screens/chat/servers/members.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::direct;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

// Sets just the fields that place a channel in a list; the rest keep their defaults.
Channel text_channel(std::uint8_t n, const Id& server, std::int32_t position) {
  Channel c;
  c.id = id(n);
  c.guild_id = server;
  c.position = position;
  return c;
}

// Channels 61 and 64 share position 1 and must keep the order they arrived in, which an unstable
// sort would not promise. After sorting, 61 comes first, so it is the one whose newest messages
// are fetched.
TEST(Lists, ChannelsSortStablyByPositionAndTheSelectedServerOpensItsDefault) {
  ChatState s = signed_in(0);
  Id server = id(50);
  s.selected_server = server;
  ChatAction a = apply_channels_loaded(s, server,
                                       {text_channel(63, server, 3), text_channel(61, server, 1),
                                        text_channel(62, server, 2), text_channel(64, server, 1)});
  std::vector<Id> order;
  for (const auto& c : s.server_channels[server]) order.push_back(c.id);
  EXPECT_EQ(order, (std::vector<Id>{id(61), id(64), id(62), id(63)}));
  EXPECT_EQ(a, (ChatAction{ActionTag::fetch_newest, id(61)}));
}

// Channel 63 goes between positions 0 and 2. Channel 64 ties with 62 at position 2 and lands after
// it, so a newcomer does not push an existing channel down.
TEST(Lists, ANewChannelTakesItsPlaceByPosition) {
  ChatState s = signed_in(0);
  Id server = id(50);
  s.server_channels[server] = {text_channel(61, server, 0), text_channel(62, server, 2)};
  apply_channel_update(s, text_channel(63, server, 1));
  apply_channel_update(s, text_channel(64, server, 2));
  std::vector<Id> order;
  for (const auto& c : s.server_channels[server]) order.push_back(c.id);
  EXPECT_EQ(order, (std::vector<Id>{id(61), id(63), id(62), id(64)}));
}

// Messages are stored by channel, not by server, so removing the server has to go through its
// channels to drop them.
TEST(Lists, DeletingTheSelectedServerShowsHomeAndForgetsItsMessages) {
  ChatState s = signed_in(0);
  Guild g;
  g.id = id(50);
  s.servers.push_back(g);
  s.selected_server = g.id;
  s.server_channels[g.id] = {text_channel(61, g.id, 0)};
  s.open_conversation = id(61);
  s.messages[id(61)][1] = message(id(61), 1, user(2));
  apply_guild_deleted(s, g.id);
  EXPECT_FALSE(s.selected_server || s.open_conversation);
  EXPECT_TRUE(s.home_selected) << "another server's removal must not leave the window on nothing";
  EXPECT_FALSE(s.messages.contains(id(61)));
}

// Removed from a server (or the server deleted) while administering it: its
// settings and editors close; those of another server stay.
TEST(Lists, ARemovedServerTakesItsSettingsAndEditorsAlong) {
  // The second round matters as much as the first: code that closed every editor on any removal
  // would pass with the removed server alone.
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "the removed server" : "another server");
    ChatState s = signed_in(0);
    Guild g;
    g.id = id(50);
    s.servers.push_back(g);
    const Id administered = same ? g.id : id(51);
    s.server_settings.emplace().server_id = administered;
    s.channel_editor.emplace().server = administered;
    s.room_permissions_editor.emplace().server_id = administered;
    s.invite_dialog.emplace().server = administered;
    // A mute can target a whole server as well as a channel, so the server's own id is used here.
    s.mute_dialog.emplace().target_id = administered;
    apply_guild_deleted(s, g.id);
    EXPECT_EQ(s.server_settings.has_value(), !same);
    EXPECT_EQ(s.channel_editor.has_value(), !same);
    EXPECT_EQ(s.room_permissions_editor.has_value(), !same);
    EXPECT_EQ(s.invite_dialog.has_value(), !same) << "no code to make for a server that is gone";
    EXPECT_EQ(s.mute_dialog.has_value(), !same);
  }
}

// Asking whether a fetch is due is not a plain query: the call that returns the server also
// records the request, so the next call returns nothing. Another arrival makes the list due again
// even though no answer has come yet, since the pending answer may lack the newest member.
TEST(Lists, MemberArrivalsAskForAFreshListWhileTheMembersPanelIsOn) {
  ChatState s = signed_in(0);
  Guild g;
  g.id = id(50);
  s.servers.push_back(g);
  s.selected_server = g.id;
  // An empty entry counts as a loaded list, so nothing is due until someone arrives.
  s.server_members[g.id] = {};
  EXPECT_FALSE(members_fetch_due(s));
  apply_guild_member(s, g.id);
  EXPECT_EQ(s.servers[0].member_count, 1u);
  EXPECT_EQ(members_fetch_due(s), g.id);
  EXPECT_FALSE(members_fetch_due(s)) << "one request at a time";
  apply_guild_member(s, g.id);
  EXPECT_EQ(members_fetch_due(s), g.id);
  s.prefs.show_members = false;
  // Clearing the recorded requests makes sure that the hidden panel, not a request still under
  // way, is what holds the fetch back.
  s.member_fetches.clear();
  EXPECT_FALSE(members_fetch_due(s));
}

// Why a member list failed stays until the list is asked for again, which
// showing the panel again does; the list's arrival also ends it.
TEST(Lists, AFailedMemberListWaitsForTheNextAsk) {
  ChatState s = signed_in(0);
  Guild g;
  g.id = id(50);
  s.servers.push_back(g);
  s.selected_server = g.id;
  ASSERT_EQ(members_fetch_due(s), g.id);
  apply_members_failed(s, g.id, "Sem acesso.");
  EXPECT_EQ(s.member_fetch_errors[g.id], "Sem acesso.");
  EXPECT_FALSE(members_fetch_due(s)) << "not asked again by itself";
  EXPECT_EQ(s.member_fetch_errors[g.id], "Sem acesso.");
  // The first toggle hides the panel and the second shows it again, which counts as asking anew.
  chat_update(s, {MessageTag::toggle_members, {}});
  chat_update(s, {MessageTag::toggle_members, {}});
  EXPECT_EQ(members_fetch_due(s), g.id);
  EXPECT_FALSE(s.member_fetch_errors.contains(g.id)) << "the panel waits again";

  apply_members_failed(s, g.id, "Sem acesso.");
  apply_members_loaded(s, g.id, {});
  EXPECT_FALSE(s.member_fetch_errors.contains(g.id));
  // With a list already in place, a late failure is ignored and no error covers the members shown.
  apply_members_failed(s, g.id, "Sem acesso.");
  EXPECT_FALSE(s.member_fetch_errors.contains(g.id)) << "a loaded list stays";
}

TEST(Lists, UpdatesWaitForAMovedDragAndTellANewGroupOwnerOnce) {
  ChatState s = signed_in(0);
  Id server = id(50);
  s.server_channels[server] = {text_channel(61, server, 0)};
  Channel renamed = text_channel(61, server, 0);
  renamed.name = "novo";
  // While a drag has moved, the update must leave the list as it is. The same update is sent again
  // once the drag is cleared, and then the new name goes in.
  s.channel_drag = ChannelDrag{id(61), id(62), true, 0};
  apply_channel_update(s, renamed);
  EXPECT_EQ(s.server_channels[server][0].name, "");
  s.channel_drag.reset();
  apply_channel_update(s, renamed);
  EXPECT_EQ(s.server_channels[server][0].name, "novo");

  Channel group = direct(70, user(2, "Bia"));
  group.channel_type = records::ChannelType::group;
  s.conversations.push_back(group);
  // The notice comes from the change of owner to the signed-in user. The second, identical update
  // changes nothing, so it must not bring the notice back.
  group.owner_id = s.own_user.id;
  apply_channel_update(s, group);
  EXPECT_EQ(s.notice, "Você agora é o dono de Bia.");
  s.notice.reset();
  apply_channel_update(s, group);
  EXPECT_FALSE(s.notice);
}

// In a server the next channel takes over and its newest messages are requested. A conversation
// outside servers has no such default, so the id is cleared and there is nothing to fetch.
TEST(Lists, DeletingTheOpenChannelOpensTheServersDefaultButAGroupLeavesNothingOpen) {
  ChatState s = signed_in(1);
  Id server = id(50);
  s.server_channels[server] = {text_channel(61, server, 0), text_channel(62, server, 1)};
  s.open_conversation = id(61);
  EXPECT_EQ(apply_channel_deleted(s, id(61)), (ChatAction{ActionTag::fetch_newest, id(62)}));
  s.open_conversation = id(10);
  EXPECT_TRUE(apply_channel_deleted(s, id(10)).is_nothing());
  EXPECT_FALSE(s.open_conversation);
  EXPECT_TRUE(s.conversations.empty());
}

// The server or channel of the open conversation removed while the user was
// in the middle of something there: the delete confirmation, the menu, the
// edit and the reply do not wait for the next time a conversation is open
// to come back.
TEST(Lists, ARemovedConversationLeavesNothingArmed) {
  // Both removals must clear the same things, though they enter through different functions.
  for (const bool whole_server : {true, false}) {
    SCOPED_TRACE(whole_server ? "server deleted" : "channel deleted");
    ChatState s = signed_in(0);
    Guild g;
    g.id = id(50);
    s.servers.push_back(g);
    s.selected_server = g.id;
    s.server_channels[g.id] = {text_channel(61, g.id, 0), text_channel(62, g.id, 1)};
    s.open_conversation = id(61);
    s.messages[id(61)][7] = message(id(61), 7, s.own_user);
    // The confirmation and the menu hold a bare message number with no channel beside it. Left
    // set, they could apply to a message 7 in whichever conversation is opened next.
    s.delete_confirm = 7;
    s.message_menu = 7;
    s.editing.emplace().message = 7;
    s.reply_to.emplace().message = 7;
    s.room_permissions_editor.emplace().channel_id = id(61);
    s.room_permissions_editor->server_id = g.id;
    s.mute_dialog.emplace().target_id = id(61);
    if (whole_server) {
      apply_guild_deleted(s, g.id);
    } else {
      apply_channel_deleted(s, id(61));
    }
    EXPECT_FALSE(s.delete_confirm);
    EXPECT_FALSE(s.message_menu);
    EXPECT_FALSE(s.editing);
    EXPECT_FALSE(s.reply_to);
    EXPECT_FALSE(s.room_permissions_editor) << "the rules of a room that is gone cannot be saved";
    EXPECT_FALSE(s.mute_dialog) << "nor can it be muted";
  }
}

// Removed from the server with their menu open in its settings, the member
// does not bring the menu back by joining again; someone still listed keeps
// theirs open while their roles change.
TEST(Lists, AMemberMenuClosesWhenItsMemberLeavesTheList) {
  ChatState s = signed_in(0);
  const Id server = id(50);
  s.server_settings.emplace().server_id = server;
  Member bruno;
  bruno.user = user(2, "Bruno");
  s.server_settings->member_menu = bruno.user.id;
  apply_members_loaded(s, server, {bruno});
  EXPECT_EQ(s.server_settings->member_menu, bruno.user.id);
  apply_members_loaded(s, id(51), {});
  EXPECT_EQ(s.server_settings->member_menu, bruno.user.id) << "another server's list says nothing of this one";
  apply_members_loaded(s, server, {});
  apply_members_loaded(s, server, {bruno});
  EXPECT_FALSE(s.server_settings->member_menu);
}

json::Time at(std::int64_t seconds) { return json::Time{seconds, 0}; }
// The time that test_clock reports. It is shared and keeps its value between tests, so a test that
// installs test_clock sets it first.
json::Time clock_value;
json::Time test_clock() { return clock_value; }

// The first update picks the second duration, eight hours, and the one with 2 confirms. From 36000
// the mute runs 28800 seconds: it still holds at 64799 and is over at exactly 64800, so the end
// itself is not muted.
TEST(Mutes, EightHoursEndExactlyEightHoursLater) {
  ChatState s = signed_in(1);
  s.utc_now = test_clock;
  clock_value = at(36000);
  s.mute_dialog = MuteDialog{"Ana", id(10)};
  mute_dialog_update(s, 0, 1);
  mute_dialog_update(s, 1, 1);
  ChatAction a = mute_dialog_update(s, 2, 0);
  ASSERT_EQ(a.tag, ActionTag::batch);
  EXPECT_EQ(a.as<ActionList>()[0].as<MuteRequest>(), (MuteRequest{0, true, 1, id(10)}));
  EXPECT_EQ(a.as<ActionList>()[1].tag, ActionTag::save_settings);
  clock_value = at(36000 + 28799);
  EXPECT_TRUE(channel_mute_state(s, id(10)));
  clock_value = at(36000 + 28800);
  EXPECT_FALSE(channel_mute_state(s, id(10)));
}

// At time 100 the mute ending at 50 is over and the one ending at 500 runs. The two ids from the
// settings file are absent from the snapshot and have no known end, so they are dropped; sending
// them back could make a finished mute permanent.
TEST(Mutes, ASnapshotIsTheTruthAndNeverPushesBackAnEndedMuteAsPermanent) {
  ChatState s = signed_in(0);
  s.muted_chats = {id(20), id(21)};  // from the settings file: ends unknown
  records::Mute ended{id(22), records::MuteTargetType::channel, at(50), false};
  records::Mute running{id(23), records::MuteTargetType::guild, at(500), true};
  ChatAction a = apply_mutes_snapshot(s, {ended, running}, at(100));
  ASSERT_EQ(a.as<ActionList>().size(), 1u) << "only the save";
  EXPECT_EQ(s.muted_chats, (IdSet{id(23)}));
  EXPECT_TRUE(s.hide_unread_ids.contains(id(23)));
}

// The mute starts at 1000 and ends at 4600. A snapshot without it at 2000 causes the request to be
// sent again next to the save; at 5000 it is over, so just the save is left and the local mute
// goes.
TEST(Mutes, AnUnconfirmedMuteOfThisDeviceIsSentAgainWhileItRuns) {
  ChatState s = signed_in(1);
  s.utc_now = test_clock;
  clock_value = at(1000);
  s.mute_dialog = MuteDialog{"Ana", id(10)};
  mute_dialog_update(s, 2, 0);  // one hour, request lost
  ChatAction again = apply_mutes_snapshot(s, {}, at(2000));
  ASSERT_EQ(again.as<ActionList>().size(), 2u);
  EXPECT_EQ(again.as<ActionList>()[0].as<MuteRequest>().target_id, id(10));
  EXPECT_EQ(apply_mutes_snapshot(s, {}, at(5000)).as<ActionList>().size(), 1u) << "ended: not pushed";
  EXPECT_TRUE(s.muted_chats.empty());
}

// A later update replaces the earlier one, so the hidden mark can go while the mute stays.
TEST(Mutes, UpdatesMuteAndUnmuteWithTheirHiddenMarks) {
  ChatState s = signed_in(1);
  apply_mute_update(s, {id(10), records::MuteTargetType::channel, true, std::nullopt, true});
  EXPECT_TRUE(s.hide_unread_ids.contains(id(10)));
  apply_mute_update(s, {id(10), records::MuteTargetType::channel, true, std::nullopt, false});
  EXPECT_FALSE(s.hide_unread_ids.contains(id(10)));
  EXPECT_EQ(apply_mute_update(s, {id(10), records::MuteTargetType::channel, false, std::nullopt, false}).tag,
            ActionTag::save_settings);
  // The id set and the detailed entries are kept side by side, and unmuting has to clear both.
  EXPECT_FALSE(s.muted_chats.contains(id(10)) || s.mutes.contains(id(10)));
}

}  // namespace
}  // namespace tegul::chat
