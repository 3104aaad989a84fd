/*
 * Checks the menu handlers of servers, channels, member cards and groups, and how a new channel
 * order is applied. Each handler changes the chat state and returns an action for the work outside
 * it; an action of nothing means the press was refused or merely changed local state. Several
 * flows take two calls, where the first stores a pending confirmation, an open menu or an undo
 * record that the next one uses. The fixture's user is a plain member until a test makes them
 * owner.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/dialogs/menus.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::signed_in;
using testing::user;

// Channel 61 "geral" lies in category 60, while 62 "avisos" has no parent. The server belongs to
// id 9, so the own user lacks the owner's rights at first.
struct Menus : ::testing::Test {
  ChatState s = signed_in(0);
  Id server = id(50);
  Instant now{};
  void SetUp() override {
    Guild g;
    g.id = server;
    g.owner_id = id(9);
    s.servers.push_back(g);
    s.selected_server = server;
    Channel category;
    category.id = id(60);
    category.guild_id = server;
    category.name = "Voz";
    category.channel_type = records::ChannelType::category;
    category.position = 1;
    Channel general;
    general.id = id(61);
    general.guild_id = server;
    general.name = "geral";
    general.parent_id = id(60);
    general.position = 2;
    Channel loose;
    loose.id = id(62);
    loose.guild_id = server;
    loose.name = "avisos";
    s.server_channels[server] = {loose, category, general};
  }
  // The target means something different per kind: the channel for open, the new parent for
  // move_to. Left empty, move_to takes the channel out of its category.
  ChatAction channel_menu(ChannelMenuMessage::Kind kind, std::optional<Id> target = std::nullopt) {
    ChannelMenuMessage m;
    m.kind = kind;
    m.id = target;
    return channel_menu_update(s, m, now);
  }
  void become_owner() { s.servers[0].owner_id = s.own_user.id; }
};

TEST_F(Menus, OwnersCannotLeaveMembersConfirmFirst) {
  // Code 4 asks and code 5 carries it out. The first call stores the server in leave_confirm and
  // returns nothing, so a single press cannot leave. For an owner the same code 4 ends with no
  // confirmation waiting.
  EXPECT_TRUE(server_menu_update(s, 4, server, now).is_nothing());
  EXPECT_EQ(s.leave_confirm, server);
  EXPECT_EQ(server_menu_update(s, 5, server, now), (ChatAction{ActionTag::leave_server, server}));
  become_owner();
  server_menu_update(s, 4, server, now);
  EXPECT_FALSE(s.leave_confirm);
}

TEST_F(Menus, PermissionChecksNeedEveryBit) {
  s.server_permissions[server] = records::role_permission::manage_channels;
  EXPECT_TRUE(is_guild_owner(s, server, records::role_permission::manage_channels));
  // Holding one of two requested bits is not enough, so a test for any overlap between the masks
  // would fail here.
  EXPECT_FALSE(is_guild_owner(s, server,
                              records::role_permission::manage_channels | records::role_permission::moderate_messages));
}

TEST_F(Menus, MovingAChannelOutOfItsCategoryPutsItLastAndCanBeUndone) {
  become_owner();
  channel_menu(ChannelMenuMessage::Kind::open, id(61));
  EXPECT_TRUE(channel_menu(ChannelMenuMessage::Kind::move_to, id(60)).is_nothing()) << "already there";
  EXPECT_FALSE(s.pending_channel_move);
  // The menu is opened again because the refused move above already used up the first opening.
  channel_menu(ChannelMenuMessage::Kind::open, id(61));
  ChatAction moved = channel_menu(ChannelMenuMessage::Kind::move_to);
  ASSERT_EQ(moved.tag, ActionTag::reorder_channels);
  // The order covers the whole server, as pairs of parent and channel. Out of its category,
  // "geral" becomes the last entry, with no parent.
  const auto& order = moved.as<ReorderChannels>().order;
  EXPECT_EQ(order.back(), (ChannelOrderEntry{std::nullopt, id(61)}));
  ASSERT_TRUE(s.pending_channel_move);
  EXPECT_EQ(s.pending_channel_move->channel_name, "geral");
  EXPECT_FALSE(s.pending_channel_move->category_name);
  ChatAction undo = channel_menu(ChannelMenuMessage::Kind::undo_move);
  // The undo sends a full order as well, with "geral" back in third place under category 60. The
  // local list changes at the same time, without waiting for an answer.
  EXPECT_EQ(undo.as<ReorderChannels>().order[2], (ChannelOrderEntry{id(60), id(61)}));
  EXPECT_EQ(s.server_channels[server].back().parent_id, id(60));
}

TEST_F(Menus, MarkReadWithoutStoredMessagesSendsTheLargestId) {
  channel_menu(ChannelMenuMessage::Kind::open, id(62));
  ChatAction read = channel_menu(ChannelMenuMessage::Kind::mark_read);
  // With no message stored there is no newest id to send, so the largest signed 64-bit value, 2^63
  // - 1, stands for everything up to now.
  EXPECT_EQ(read.as<MarkRead>(), (MarkRead{id(62), 9'223'372'036'854'775'807ULL, false}));
}

TEST_F(Menus, RemovingAMemberNeedsTheRightTwoPressesAndNoPrivilegedRole) {
  records::MemberProfile member;
  member.user = user(2);
  Role moderator;
  moderator.permissions = records::role_permission::moderate_messages;
  member.roles.push_back(moderator);
  s.user_card_member = member;
  // The permission to remove members is granted, so the refusal below can come only from the
  // target's moderator role. An owner passes that check.
  s.server_permissions[server] = records::role_permission::remove_members;
  EXPECT_TRUE(kick_member_from_card(s, id(2)).is_nothing());
  EXPECT_FALSE(s.kick_confirm) << "a non-owner cannot remove a member with a privileged role";
  become_owner();
  EXPECT_TRUE(kick_member_from_card(s, id(2)).is_nothing());
  // The first press arms the confirmation for this person; the second one sends the removal and
  // clears the card's member data.
  EXPECT_EQ(s.kick_confirm, id(2));
  EXPECT_EQ(kick_member_from_card(s, id(2)), (ChatAction{ActionTag::remove_member, ServerItem{server, id(2), {}}}));
  EXPECT_FALSE(s.user_card_member);
}

TEST_F(Menus, GroupRenameIgnoresSurroundingSpaces) {
  Channel group;
  group.id = id(70);
  group.channel_type = records::ChannelType::group;
  group.name = "Amigos";
  s.conversations.push_back(group);
  s.open_conversation = group.id;
  GroupMenuMessage start;
  start.kind = GroupMenuMessage::Kind::start_rename;
  start.focus = true;
  EXPECT_EQ(group_header_menu_update(s, start, now).tag, ActionTag::focus_group_name);
  // Trimmed, this equals the current name, so nothing is sent. The later " Turma " differs and
  // goes out without its spaces.
  s.group_name_edit = "  Amigos ";
  GroupMenuMessage submit;
  submit.kind = GroupMenuMessage::Kind::submit_rename;
  EXPECT_TRUE(group_header_menu_update(s, submit, now).is_nothing());
  s.group_name_edit = " Turma ";
  EXPECT_EQ(group_header_menu_update(s, submit, now).as<ServerItem>().name, "Turma");
}

TEST(ChannelStates, PositionsCountWithinEachParentAndUnknownEntriesKeepTheirPlace) {
  auto channel = [](std::uint8_t n) {
    Channel c;
    c.id = id(n);
    // A start value no entry of the order can produce, so a position that was left unset would
    // show.
    c.position = 99;
    return c;
  };
  std::vector<Channel> channels{channel(1), channel(2), channel(3), channel(4)};
  channels[0].channel_type = records::ChannelType::category;
  channels[2].parent_id = id(1);
  // Top level: 2, (9 is gone), 1; in category 1: 4, 3.
  ChannelOrder order{{std::nullopt, id(2)}, {std::nullopt, id(9)}, {id(1), id(4)}, {std::nullopt, id(1)}, {id(1), id(3)}};
  apply_channel_states(channels, order);
  // Looks up by id, since the call may change the vector's order. The id must exist, because the
  // result of the search is dereferenced unchecked.
  auto at = [&](std::uint8_t n) {
    return *std::find_if(channels.begin(), channels.end(), [&](const Channel& c) { return c.id == id(n); });
  };
  EXPECT_EQ(at(2).position, 0);
  EXPECT_EQ(at(1).position, 2) << "the missing channel still counts";
  EXPECT_EQ(at(4).position, 0);
  EXPECT_EQ(at(4).parent_id, id(1));
  EXPECT_EQ(at(3).position, 1);
  EXPECT_EQ(at(2).parent_id, std::nullopt);
}

}  // namespace
}  // namespace tegul::chat
