/*
 * Works out where a dragged channel or category lands and puts that order into effect. The order
 * is a flat list in which a category is followed by the entries that name it as parent, so moving
 * a category means moving a run of entries. channel_drag_reorder only computes: it cuts the
 * dragged run out, finds the insertion point in what remains and puts the run back.
 * drop_moved_channel checks the permission and the target, applies the computed order to the local
 * list at once and returns the request for it.
 */
#include "screens/chat/servers/channel_drag.hpp"

#include <algorithm>

#include "screens/chat/handlers.hpp"
#include "screens/chat/dialogs/menus.hpp"

namespace tegul::chat {
namespace {

using records::ChannelType;

bool is_category(const std::vector<Channel>& channels, const Id& id) {
  return std::any_of(channels.begin(), channels.end(),
                     [&](const Channel& c) { return c.id == id && c.channel_type == ChannelType::category; });
}

// The entry's index and, for a category, the end of the block that holds it
// and its channels.
std::pair<std::size_t, std::size_t> block_of(const ChannelOrder& order, std::size_t at, bool category) {
  std::size_t end = at + 1;
  // Counts on a category's channels following it directly: the first entry with another parent
  // ends the block.
  if (category) {
    while (end < order.size() && order[end].parent == order[at].id) ++end;
  }
  return {at, end};
}

std::optional<std::size_t> index_of(const ChannelOrder& order, const Id& id) {
  auto it = std::find_if(order.begin(), order.end(), [&](const ChannelOrderEntry& e) { return e.id == id; });
  if (it == order.end()) return std::nullopt;
  return static_cast<std::size_t>(it - order.begin());
}

}  // namespace

std::optional<ChannelOrder> channel_drag_reorder(const std::vector<Channel>& channels, const Id& dragged,
                                                 const std::optional<Id>& target) {
  const ChannelOrder before = channel_order_payload(channels);
  auto from = index_of(before, dragged);
  if (!from || (target && !index_of(before, *target))) return std::nullopt;
  if (target == dragged) return std::nullopt;
  const bool moving_category = is_category(channels, dragged);

  auto [first, last] = block_of(before, *from, moving_category);
  ChannelOrder moving(before.begin() + static_cast<std::ptrdiff_t>(first),
                      before.begin() + static_cast<std::ptrdiff_t>(last));
  // Insertion indexes are positions in rest, where the dragged entries no longer count. Dropping x
  // on z in [x, y, z] gives rest [y, z] and index 1, so the result is [y, x, z].
  ChannelOrder rest;
  rest.insert(rest.end(), before.begin(), before.begin() + static_cast<std::ptrdiff_t>(first));
  rest.insert(rest.end(), before.begin() + static_cast<std::ptrdiff_t>(last), before.end());

  std::size_t insert_at = rest.size();
  if (target && !index_of(rest, *target)) return std::nullopt;  // a category onto one of its own channels
  if (!target) {
    // Only the first entry changes parent; the channels behind a moved category still name it as
    // theirs.
    moving.front().parent.reset();
  } else if (moving_category) {
    // Categories stay at the top level: a drop on a channel inside a category
    // lands before that category.
    const ChannelOrderEntry& row = rest[*index_of(rest, *target)];
    // With [A, a1, B, b1], B dropped on a1 resolves to A at index 0 and gives [B, b1, A, a1].
    const Id top = row.parent.value_or(row.id);
    insert_at = *index_of(rest, top);
  } else if (is_category(channels, *target)) {
    insert_at = *index_of(rest, *target) + 1;
    moving.front().parent = *target;
  } else {
    insert_at = *index_of(rest, *target);
    moving.front().parent = rest[insert_at].parent;
  }
  ChannelOrder after = std::move(rest);
  after.insert(after.begin() + static_cast<std::ptrdiff_t>(insert_at), moving.begin(), moving.end());
  if (after == before) return std::nullopt;
  return after;
}

ChatAction drop_moved_channel(ChatState& s, const ChannelDrag& drag) {
  if (!s.selected_server || !is_guild_owner(s, *s.selected_server, records::role_permission::manage_channels)) {
    return {};
  }
  std::optional<Id> target;
  if (drag.state != 1) {
    if (!drag.hovered) return {};
    target = drag.hovered;
  }
  const Id server = *s.selected_server;
  auto list = s.server_channels.find(server);
  if (list == s.server_channels.end()) return {};
  auto moved = channel_drag_reorder(list->second, drag.dragged, target);
  if (!moved) return {};
  // Taken before the list is rearranged, so the move is recorded with the order it started from.
  ChannelOrder previous = channel_order_payload(list->second);
  apply_channel_states(list->second, *moved);
  record_channel_move(s, server, drag.dragged, std::move(previous));
  return {ActionTag::reorder_channels, ReorderChannels{server, channel_order_payload(list->second), 0}};
}

}  // namespace tegul::chat
