/*
 * Handles the server, channel and group header menus and the removal of a member from the user
 * card. Each handler changes the chat state at once and returns the action, if any, that carries
 * the change further; an empty action means there is nothing to send. Channel moves share one
 * path: the current order is taken from the list, a new one is computed and written back, and the
 * old one is kept in pending_channel_move so that it can be undone. Leaving a server and removing
 * a member take two steps, with the awaited confirmation held in the state.
 */
#include "screens/chat/dialogs/menus.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "screens/chat/handlers.hpp"
#include "screens/chat/lists.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using records::ChannelType;
using records::role_permission::manage_channels;
using records::role_permission::remove_members;

// Null for no id, an unknown id or a conversation that is not a group, so a non-null result also
// proves that the id was set. The pointer goes into s.conversations.
const Channel* group_in_conversations(const ChatState& s, const std::optional<Id>& id) {
  if (!id) return nullptr;
  for (const auto& c : s.conversations) {
    if (c.id == *id && c.channel_type == ChannelType::group) return &c;
  }
  return nullptr;
}

bool owns(const ChatState& s, const Id& server) {
  return std::any_of(s.servers.begin(), s.servers.end(),
                     [&](const Guild& g) { return g.id == server && g.owner_id == s.own_user.id; });
}

// The check is for the manage_channels permission in the selected server, whichever server a
// channel belongs to.
bool may_manage(const ChatState& s) {
  return s.selected_server && is_guild_owner(s, *s.selected_server, manage_channels);
}

// The list is changed here before the request is returned, so the move shows without waiting for
// an answer.
ChatAction move_channel(ChatState& s, const Id& channel, const std::optional<Id>& category) {
  if (!may_manage(s)) return {};
  const Id server = *s.selected_server;
  auto list = s.server_channels.find(server);
  if (list == s.server_channels.end()) return {};
  ChannelOrder previous = channel_order_payload(list->second);
  auto moved = channel_menu_move(previous, channel, category);
  if (!moved) return {};
  apply_channel_states(list->second, *moved);
  // Has to follow apply_channel_states, because it compares the parent in the old order with the
  // one now in the list.
  record_channel_move(s, server, channel, std::move(previous));
  return {ActionTag::reorder_channels, ReorderChannels{server, std::move(*moved), 0}};
}

}  // namespace

ChannelOrder channel_order_payload(const std::vector<Channel>& channels) {
  ChannelOrder order;
  for (const auto& row : sorted_channel_tree(channels)) {
    order.push_back({row.in_category ? row.channel->parent_id : std::nullopt, row.channel->id});
  }
  return order;
}

// The moved channel goes after the last entry that is the category or lies in it. With the order
// A, a1 (in A), B, b1 (in B), moving b1 to A first leaves A, a1, B; the search from the back stops
// at a1, and the result is A, a1, b1, B. An empty category gets the channel right behind its own
// entry.
std::optional<ChannelOrder> channel_menu_move(const ChannelOrder& order, const Id& channel,
                                              const std::optional<Id>& category) {
  auto entry = std::find_if(order.begin(), order.end(), [&](const ChannelOrderEntry& e) { return e.id == channel; });
  if (entry == order.end() || entry->parent == category) return std::nullopt;
  if (category &&
      std::none_of(order.begin(), order.end(), [&](const ChannelOrderEntry& e) { return e.id == *category; })) {
    return std::nullopt;
  }
  ChannelOrder out;
  ChannelOrderEntry moved{category, channel};
  for (const auto& e : order) {
    if (e.id != channel) out.push_back(e);
  }
  if (!category) {
    out.push_back(moved);
    return out;
  }
  auto last = std::find_if(out.rbegin(), out.rend(),
                           [&](const ChannelOrderEntry& e) { return e.id == *category || e.parent == category; });
  // The base of a reverse iterator is the element after the one found, which makes this an
  // insertion behind it.
  out.insert(last.base(), moved);
  return out;
}

// For the order A, a1 (in A), a2 (in A), B this writes positions 0, 0, 1, 1. The vector itself is
// not rearranged, and channels that the order does not name keep their parent and position.
void apply_channel_states(std::vector<Channel>& channels, const ChannelOrder& order) {
  // Positions count within each parent; an entry naming no channel here
  // still takes its place.
  std::map<std::optional<Id>, std::int32_t> taken;
  for (const auto& entry : order) {
    std::int32_t position = taken[entry.parent]++;
    for (auto& c : channels) {
      if (c.id != entry.id) continue;
      c.parent_id = entry.parent;
      c.position = position;
    }
  }
}

// Expects the list to hold the new order already and previous the old one. A change of position
// under the same parent is not recorded, and a newly recorded move replaces the one before it, so
// a single move can be undone.
void record_channel_move(ChatState& s, const Id& server, const Id& channel, ChannelOrder previous) {
  auto list = s.server_channels.find(server);
  if (list == s.server_channels.end()) return;
  auto moved =
      std::find_if(list->second.begin(), list->second.end(), [&](const Channel& c) { return c.id == channel; });
  if (moved == list->second.end()) return;
  auto before =
      std::find_if(previous.begin(), previous.end(), [&](const ChannelOrderEntry& e) { return e.id == channel; });
  if (before != previous.end() && before->parent == moved->parent_id) return;
  PendingChannelMove move;
  move.channel_name = moved->name;
  move.server_id = server;
  // Without a parent the category name keeps its default, as the channel then stands outside any
  // category.
  if (moved->parent_id) {
    for (const auto& c : list->second) {
      if (c.id == *moved->parent_id) move.category_name = c.name;
    }
  }
  move.previous_order = std::move(previous);
  s.pending_channel_move = std::move(move);
}

// Roles are fetched again just when the settings of this same server are open.
ChatAction guild_members_refresh_actions(const ChatState& s, const Id& server) {
  ActionList actions{ChatAction{ActionTag::fetch_permissions, server}};
  if (s.server_settings && s.server_settings->server_id == server) actions.push_back({ActionTag::fetch_roles, server});
  return {ActionTag::batch, std::move(actions)};
}

// Whatever the kind, the server menu closes first. The kinds that need no server, such as the
// confirmation and the two cancellations, ignore the argument.
ChatAction server_menu_update(ChatState& s, std::uint8_t kind, const Id& server, Instant now) {
  s.server_menu.reset();
  switch (kind) {
    case 0:
      std::erase_if(s.unread.edit(), [&](const auto& entry) { return entry.second.server == server; });
      return {ActionTag::mark_server_read, server};
    case 3:
      // Takes the selected server in place of the argument, then goes on as kind 2.
      if (!s.selected_server || s.home_selected) return {};
      return server_menu_update(s, 2, *s.selected_server, now);
    case 2: {
      if (s.selected_server != server) return {};
      // The switcher has to be open before its filter is set. The action from opening it is the
      // one returned; the result of the filter message is dropped.
      ChatAction focus = chat_update(s, ChatMessage{MessageTag::open_switcher, {}}, now);
      chat_update(s, ChatMessage{MessageTag::switcher_filter, std::uint8_t{4}}, now);
      return focus;
    }
    case 4:
      // An owner gets no leave confirmation, and neither does a server that is not in the list.
      if (owns(s, server)) return {};
      if (std::any_of(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == server; })) {
        s.leave_confirm = server;
      }
      return {};
    case 5:
      // Taking the id out while reading it means a second confirmation finds nothing and sends
      // nothing.
      if (auto leaving = std::exchange(s.leave_confirm, std::nullopt)) return {ActionTag::leave_server, *leaving};
      return {};
    case 6: s.leave_confirm.reset(); return {};
    case 7: s.kick_confirm.reset(); return {};
    default: return {};
  }
}

ChatAction channel_menu_update(ChatState& s, ChannelMenuMessage m, Instant now) {
  using Kind = ChannelMenuMessage::Kind;
  // Every message closes the menu, and the cases that need its channel work from this saved copy.
  // Only open and toggle_move put a menu back.
  auto was_open = std::exchange(s.channel_menu, std::nullopt);
  auto edit = [&]() -> ChatAction {
    if (!was_open || !may_manage(s)) return {};
    return chat_update(s, ChatMessage{MessageTag::edit_channel, was_open->channel}, now);
  };
  switch (m.kind) {
    case Kind::open:
      if (m.id) {
        const Channel* c = nullptr;
        for (const auto& [server, channels] : s.server_channels) {
          for (const auto& ch : channels) {
            if (ch.id == *m.id) c = &ch;
          }
        }
        // Categories get no menu, and an unknown id leaves it closed.
        if (c && c->channel_type != ChannelType::category) s.channel_menu = ChannelMenu{*m.id, false};
      }
      return {};
    case Kind::close: return {};
    case Kind::toggle_move:
      if (was_open) {
        // Without the right to manage channels the menu stays open but its move list stays shut.
        bool open = !was_open->move_open && may_manage(s);
        s.channel_menu = ChannelMenu{was_open->channel, open};
      }
      return {};
    case Kind::move_to:
      if (!was_open) return {};
      return move_channel(s, was_open->channel, m.id);
    case Kind::mark_read: {
      if (!was_open) return {};
      const Id channel = was_open->channel;
      s.unread.erase(channel);
      // With no messages loaded the newest id is unknown, so the largest possible one stands in
      // and covers them all.
      MessageId newest = std::numeric_limits<std::int64_t>::max();
      if (auto tree = s.messages.find(channel); tree != s.messages.end() && !tree->second.empty()) {
        newest = tree->second.rbegin()->first;
      }
      return {ActionTag::mark_read, MarkRead{channel, newest, false}};
    }
    case Kind::mute:
      if (!was_open) return {};
      return chat_update(s, ChatMessage{MessageTag::set_conversation_mute, was_open->channel}, now);
    case Kind::edit: return edit();
    case Kind::remove_channel:
      // An id in the message replaces the menu's channel, so this works with no menu open; the
      // rest is shared with remove.
      if (m.id) was_open = ChannelMenu{*m.id, false};
      [[fallthrough]];
    case Kind::remove: {
      // Deletion goes through the channel editor: edit opens it for the channel, and
      // delete_channel then acts on what the editor holds.
      ChatAction action = edit();
      if (s.channel_editor) chat_update(s, ChatMessage{MessageTag::delete_channel, {}}, now);
      return action;
    }
    case Kind::undo_move: {
      auto move = std::exchange(s.pending_channel_move, std::nullopt);
      if (!move) return {};
      if (auto list = s.server_channels.find(move->server_id); list != s.server_channels.end()) {
        // Must run before the order is moved into the request below. The request goes out even if
        // the server's list is no longer held.
        apply_channel_states(list->second, move->previous_order);
      }
      return {ActionTag::reorder_channels, ReorderChannels{move->server_id, std::move(move->previous_order), 0}};
    }
    case Kind::dismiss_move: s.pending_channel_move.reset(); return {};
  }
  return {};
}

ChatAction group_header_menu_update(ChatState& s, GroupMenuMessage m, Instant now) {
  using Kind = GroupMenuMessage::Kind;
  const Channel* open_group = group_in_conversations(s, s.open_conversation);
  switch (m.kind) {
    // Opens only when the open conversation is a group, but closes in any case.
    case Kind::toggle: s.group_menu_open = !s.group_menu_open && open_group; return {};
    case Kind::close: s.group_menu_open = false; return {};
    case Kind::start_rename:
      s.group_menu_open = false;
      if (!open_group) return {};
      s.group_name_edit = open_group->name;
      s.group_rename_active = true;
      return m.focus ? ChatAction{ActionTag::focus_group_name, {}} : ChatAction{};
    case Kind::cancel_rename: s.group_rename_active = false; return {};
    case Kind::submit_rename: {
      s.group_rename_active = false;
      // Both names are trimmed before comparing, so adding a space to the end of the name sends no
      // request.
      if (open_group && trim(open_group->name) == trim(s.group_name_edit)) return {};
      if (!open_group) return {};
      // The group dialog's rename request, for the open group.
      return {ActionTag::rename_group, ServerItem{open_group->id, {}, std::string(trim(s.group_name_edit))}};
    }
    case Kind::dialog_search:
      if (s.new_group) s.new_group->search = truncate_chars(m.text, 40);
      if (s.group_dialog) s.group_dialog->search = truncate_chars(m.text, 40);
      return {};
    case Kind::pick_photo:
      s.group_menu_open = false;
      if (group_in_conversations(s, m.id)) return {ActionTag::pick_group_icon, *m.id};
      return {};
    case Kind::photo_failed: s.notice = std::move(m.text); return {};
    case Kind::group_updated:
      if (m.channel) apply_channel_update(s, std::move(*m.channel));
      return {};
    case Kind::group_update_failed: s.notice = std::move(m.text); return {};
  }
  return {};
}

// The first press stores the user in kick_confirm and the second sends the request. Since the id
// is compared, a confirmation begun for one member does not count for another. The card must show
// this very member, who may be neither the user nor the server's owner.
ChatAction kick_member_from_card(ChatState& s, const Id& user) {
  const auto& member = s.user_card_member;
  if (!member || member->user.id != user || !s.selected_server || user == s.own_user.id || member->is_owner) {
    return {};
  }
  const Id server = *s.selected_server;
  bool owner = owns(s, server);
  if (!owner && !is_guild_owner(s, server, remove_members)) return {};
  // Someone who is not the owner cannot remove a member holding a role with any permission at all,
  // even with the right to remove members.
  if (!owner &&
      std::any_of(member->roles.begin(), member->roles.end(), [](const Role& r) { return r.permissions != 0; })) {
    return {};
  }
  if (s.kick_confirm != user) {
    s.kick_confirm = user;
    return {};
  }
  s.kick_confirm.reset();
  s.user_card.reset();
  s.user_card_anchor.reset();
  s.user_card_member.reset();
  return {ActionTag::remove_member, ServerItem{server, user, {}}};
}

}  // namespace tegul::chat
