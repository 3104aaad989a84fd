/*
 * Checks how dragging a channel or category changes a server's order. channel_drag_reorder is
 * tested first as a pure function from a list, a dragged id and a target to a new order. The
 * fixture then drives the same rule through chat_update, where drag_start, drag_over or
 * drag_to_end, and drop must come in that sequence and share the drag kept in ChatState. A drop
 * that changes something rearranges the local list and returns the request for the server; one
 * that changes nothing returns no action.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/servers/channel_drag.hpp"
#include "screens/chat/dialogs/menus.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using records::ChannelType;
using testing::id;
using testing::signed_in;

// Parent 0 leaves parent_id unset, which puts the channel at the top level; real ids in these
// tests therefore start above 0.
Channel channel(std::uint8_t n, ChannelType type, std::int32_t position, std::uint8_t parent = 0) {
  Channel c;
  c.id = id(n);
  c.guild_id = id(50);
  c.name = "c" + std::to_string(n);
  c.channel_type = type;
  c.position = position;
  if (parent) c.parent_id = id(parent);
  return c;
}

// 70 saguão; category 60 {61 geral, 62 voz}; category 65 {66 jogos}; 71 avisos.
std::vector<Channel> server_list() {
  return {channel(71, ChannelType::text, 6),          channel(66, ChannelType::text, 5, 65),
          channel(60, ChannelType::category, 1),      channel(61, ChannelType::text, 2, 60),
          channel(65, ChannelType::category, 4),      channel(62, ChannelType::voice, 3, 60),
          channel(70, ChannelType::text, 0)};
}

// (parent, id) pairs; parent 0 is the top level.
ChannelOrder order(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> rows) {
  ChannelOrder out;
  for (auto [parent, n] : rows) {
    out.push_back({parent ? std::optional<Id>(id(parent)) : std::nullopt, id(n)});
  }
  return out;
}

// One drop and its result. An empty expected value means the drop changes nothing, which differs
// from an order equal to the old one: no request may follow from it.
struct DragCase {
  const char* name;
  std::uint8_t dragged;
  std::uint8_t target;  // 0: the end zone
  std::optional<ChannelOrder> expected;
};

// The list is given out of sequence on purpose, so the function has to sort by position before
// moving anything. By position it reads 70, 60 {61, 62}, 65 {66}, 71. Dropping 61 on 66 takes it
// out of 60 and puts it just before 66, with 65 as its new parent. A dragged category moves as a
// block with its channels and stays at the top level, even when the target lies inside another
// category.
TEST(ChannelDragReorder, NewOrderForEachKindOfDrop) {
  const DragCase cases[] = {
      {"within a category, before its neighbour", 62, 61,
       order({{0, 70}, {0, 60}, {60, 62}, {60, 61}, {0, 65}, {65, 66}, {0, 71}})},
      {"onto a channel of another category", 61, 66,
       order({{0, 70}, {0, 60}, {60, 62}, {0, 65}, {65, 61}, {65, 66}, {0, 71}})},
      {"onto a category: first inside it", 70, 65,
       order({{0, 60}, {60, 61}, {60, 62}, {0, 65}, {65, 70}, {65, 66}, {0, 71}})},
      {"out of a category onto a top-level channel", 66, 71,
       order({{0, 70}, {0, 60}, {60, 61}, {60, 62}, {0, 65}, {0, 66}, {0, 71}})},
      {"end zone: last at the top level", 61, 0,
       order({{0, 70}, {0, 60}, {60, 62}, {0, 65}, {65, 66}, {0, 71}, {0, 61}})},
      {"a category takes its channels along", 65, 60,
       order({{0, 70}, {0, 65}, {65, 66}, {0, 60}, {60, 61}, {60, 62}, {0, 71}})},
      {"a category onto a channel inside another lands before that category", 65, 61,
       order({{0, 70}, {0, 65}, {65, 66}, {0, 60}, {60, 61}, {60, 62}, {0, 71}})},
      {"a category to the end zone", 60, 0,
       order({{0, 70}, {0, 65}, {65, 66}, {0, 71}, {0, 60}, {60, 61}, {60, 62}})},
      {"already just before the target", 61, 62, std::nullopt},
      {"already first in the category", 61, 60, std::nullopt},
      {"already last at the top level", 71, 0, std::nullopt},
      {"onto itself", 61, 61, std::nullopt},
      {"a category onto one of its own channels", 60, 62, std::nullopt},
      {"unknown target", 61, 99, std::nullopt},
      {"unknown dragged id", 99, 61, std::nullopt},
  };
  const auto channels = server_list();
  for (const auto& c : cases) {
    std::optional<Id> target;
    if (c.target) target = id(c.target);
    EXPECT_EQ(channel_drag_reorder(channels, id(c.dragged), target), c.expected) << c.name;
  }
}

// The own user owns the server, which is what allows the reordering here; a test that needs a
// non-manager changes owner_id afterwards. Server and channel list are rebuilt for each test, so
// drops do not build on one another across tests.
struct ChannelDragDrop : ::testing::Test {
  ChatState s = signed_in(0);
  Id server = id(50);
  Instant now{};
  void SetUp() override {
    Guild g;
    g.id = server;
    g.owner_id = s.own_user.id;
    s.servers.push_back(g);
    s.selected_server = server;
    s.server_channels[server] = server_list();
  }
  ChatAction send(MessageTag tag, std::optional<Id> row = std::nullopt) {
    ChatMessage m{tag, {}};
    if (row) m = ChatMessage{tag, *row};
    return chat_update(s, std::move(m), now);
  }
  ChatAction drag(std::uint8_t from, std::uint8_t over) {
    send(MessageTag::drag_start, id(from));
    send(MessageTag::drag_over, id(over));
    return send(MessageTag::drop);
  }
};

TEST_F(ChannelDragDrop, ManagerDropRearrangesTheListAndSendsTheOrder) {
  ChatAction action = drag(61, 66);
  ASSERT_EQ(action.tag, ActionTag::reorder_channels);
  const auto& request = action.as<ReorderChannels>();
  EXPECT_EQ(request.server, server);
  EXPECT_EQ(request.order, order({{0, 70}, {0, 60}, {60, 62}, {0, 65}, {65, 61}, {65, 66}, {0, 71}}));
  EXPECT_EQ(channel_order_payload(s.server_channels[server]), request.order) << "the local list follows";
  EXPECT_FALSE(s.channel_drag);
  // Channel 61 leaves category 60 for 65, so the move is also kept as pending, with the new
  // category's name.
  ASSERT_TRUE(s.pending_channel_move) << "a change of category can be undone";
  EXPECT_EQ(s.pending_channel_move->category_name, "c65");
}

TEST_F(ChannelDragDrop, NothingForNonManagersNoOpsOrMissingTargets) {
  const ChannelOrder before = channel_order_payload(s.server_channels[server]);
  s.servers[0].owner_id = id(9);
  EXPECT_TRUE(drag(61, 66).is_nothing()) << "not a manager";
  // With the permission granted the user manages channels again without owning the server, so the
  // refusals that follow come from the drop itself and not from a lacking right.
  s.server_permissions[server] = records::role_permission::manage_channels;
  EXPECT_TRUE(drag(61, 62).is_nothing()) << "order unchanged";
  EXPECT_TRUE(drop_moved_channel(s, ChannelDrag{id(61), std::nullopt, true, 0}).is_nothing()) << "no target";
  s.selected_server.reset();
  EXPECT_TRUE(drop_moved_channel(s, ChannelDrag{id(61), id(66), true, 0}).is_nothing()) << "no server";
  EXPECT_EQ(channel_order_payload(s.server_channels[server]), before);
  EXPECT_FALSE(s.pending_channel_move);
}

// The last place hovered decides, in both directions. In the first drag the row replaces the end
// zone, so 61 lands before 70 and heads the list; in the second the end zone replaces the row, so
// 66 goes last. The second drag starts from the list the first one already rearranged.
TEST_F(ChannelDragDrop, EnteringARowAfterTheEndZoneTargetsTheRow) {
  send(MessageTag::drag_start, id(61));
  send(MessageTag::drag_to_end);
  send(MessageTag::drag_over, id(70));
  ChatAction action = send(MessageTag::drop);
  ASSERT_EQ(action.tag, ActionTag::reorder_channels);
  EXPECT_EQ(action.as<ReorderChannels>().order.front(), (ChannelOrderEntry{std::nullopt, id(61)}));

  send(MessageTag::drag_start, id(66));
  send(MessageTag::drag_over, id(70));
  send(MessageTag::drag_to_end);
  action = send(MessageTag::drop);
  ASSERT_EQ(action.tag, ActionTag::reorder_channels);
  EXPECT_EQ(action.as<ReorderChannels>().order.back(), (ChannelOrderEntry{std::nullopt, id(66)}));
}

// A press and release on one row counts as a click, which for category 60 folds it instead of
// moving it.
TEST_F(ChannelDragDrop, ReleaseOnTheSameRowIsAClick) {
  send(MessageTag::drag_start, id(60));
  send(MessageTag::drag_over, id(60));
  EXPECT_TRUE(send(MessageTag::drop).is_nothing());
  EXPECT_TRUE(s.collapsed_categories.contains(id(60)));
}

}  // namespace
}  // namespace tegul::chat
