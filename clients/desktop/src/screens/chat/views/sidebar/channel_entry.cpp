/*
 * Builds one entry of a server's channel list, and the keys by which an entry or the whole list
 * can be kept instead of built again. channel_entry_view makes the row from leading, the unread
 * pill and the small buttons, wraps it in a mouse area, then adds the menu card, the drop markers
 * and the people in a voice room. The state is only read here; presses, hovering and menu choices
 * leave as messages. The key functions must take in whatever the view draws, or return none, since
 * an entry whose key is unchanged stays as it was.
 */
#include "screens/chat/views/sidebar/channel_entry.hpp"

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "models/unicode.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/dialogs/mutes.hpp"
#include "screens/chat/indexes.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/pieces/rows.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "screens/chat/text.hpp"
#include "ui/anchored.hpp"
#include "ui/captured_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/container_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using records::ChannelType;
using tk::Alignment;
using tk::Length;

constexpr float row_height = 34;
constexpr float category_height = 28;
constexpr float selection_bar_width = 3;
constexpr float member_avatar = 20;
constexpr float member_mark = 14;
constexpr float member_mark_box = 20;
constexpr float main_menu_width = 240;
constexpr float move_menu_width = 200;

// The server whose list holds the channel.
std::optional<Id> server_of(const ChatState& s, const Id& channel) {
  const auto listing = server_listing(s, channel);
  if (!listing) return std::nullopt;
  return listing->first;
}

// The count as the entry shows it, not as the state holds it: with 7 unread in a channel whose
// server is in hide_unread_ids the result is 0, so its name is not bold for them and no pill is
// pushed.
std::uint32_t unread_count(const ChatState& s, const Channel& c, bool selected) {
  if (selected) return 0;
  // Looking the server up walks every channel of every server: only when something is hidden at all.
  if (!s.hide_unread_ids.empty()) {
    if (s.hide_unread_ids.contains(c.id)) return 0;
    // The channel's own guild_id spares the walk in server_of; a channel found in no server can
    // still be hidden by its own id above.
    const auto server = c.guild_id ? c.guild_id : server_of(s, c.id);
    if (server && s.hide_unread_ids.contains(*server)) return 0;
  }
  auto it = s.unread.find(c.id);
  return it == s.unread.end() ? 0 : it->second.count;
}

// Types other than voice and category fall to the default and look like text channels. unread must
// come from unread_count, so that a hidden count does not make the name bold.
Element leading(const ChatState& s, const Channel& c, bool selected, std::uint32_t unread) {
  switch (c.channel_type) {
    case ChannelType::voice:
      return tk::row<ChatMessage>({icon(assets::icon_volume, 16).style(&ui::muted_text_style),
                                   plain(isolated_name(c.name), 14).elide().style(&ui::muted_text_style)})
          .spacing(8)
          .align_items(Alignment::Center);
    case ChannelType::category: {
      const char32_t chevron = s.collapsed_categories.contains(c.id) ? assets::icon_chevron_right : assets::icon_chevron_down;
      return tk::row<ChatMessage>({icon(chevron, 12).style(&ui::muted_text_style),
                                   label(isolated_name(models::to_upper(c.name)), 11.5f, true).elide().style(&ui::muted_text_style)})
          .spacing(5)
          .align_items(Alignment::Center);
    }
    default: {
      Element hash = tk::container(Element(icon(assets::icon_hash, 16).style(selected ? &ui::accent_soft_text_style
                                                                                        : &ui::muted_text_style)))
                         .width(Length::fixed(16))
                         .center_x();
      // Bold marks both the open channel and one with unread messages; unread is already 0 for the
      // open one, so selected has to be tested too.
      const bool strong = selected || unread > 0;
      return tk::row<ChatMessage>({std::move(hash), label(isolated_name(c.name), 14, strong)
                                                        .elide()
                                                        .style(strong ? &ui::body_text_style : &ui::muted_text_style)})
          .spacing(8)
          .align_items(Alignment::Center);
    }
  }
}

// The live microphone and deafen state of a room member: from the call shown
// when it is this room's, else from the room record.
std::pair<bool, bool> member_marks(const ChatState& s, const Id& room, const records::VoiceMember& m) {
  if (s.call_ui && s.call_ui->channel == room) {
    const std::string identity = m.user.id.to_string();
    for (const auto& p : s.call_ui->snapshot.participants)
      if (p.identity == identity) return {p.muted, p.deafened};
  }
  // Also reached in the shown call's own room, for a person the room record lists but the snapshot
  // does not.
  return {m.muted, m.deafened};
}

Element mark(char32_t glyph) {
  return tk::container(Element(icon(glyph, member_mark).style(&ui::body_text_style)))
      .width(Length::fixed(member_mark_box))
      .height(Length::fixed(member_mark_box))
      .center();
}

// channel_list_key adds the same picture and marks for each person, so a further live detail shown
// here has to be added there as well.
Element member_row(const ChatState& s, const Id& room, const records::VoiceMember& m) {
  const auto [muted, deafened] = member_marks(s, room, m);
  tk::Row<ChatMessage> row;
  row.spacing(8).align_items(Alignment::Center);
  row.push(avatar_view(m.user, member_avatar));
  row.push(plain(isolated_name(m.user.display_name), 13).style(&ui::muted_text_style));
  if (muted) row.push(mark(assets::icon_mic_off));
  if (deafened) row.push(mark(assets::icon_headphone_off));
  Element button = tk::button(Element(row))
                       .padding({3, 8})
                       .style(ui::menu_row_button_style(false))
                       .on_press_bounds(open_card_beside(m.user));
  // The avatar starts at 26 + 8 = 34 px from the left, level with the room's name, which follows
  // 10 px of padding, a 16 px glyph and 8 px of spacing.
  return tk::container(std::move(button)).padding({0, 4, 0, 26});
}

ChatMessage channel_menu(ChannelMenuMessage::Kind kind) {
  ChannelMenuMessage m;
  m.kind = kind;
  return message(MessageTag::channel_menu_action, m);
}

// The menu of a channel: its main list, or the categories it can move to.
Element channel_menu_card(const ChatState& s, const Channel& c, bool manager) {
  using Kind = ChannelMenuMessage::Kind;
  tk::Column<ChatMessage> entries;
  entries.spacing(1).width(Length::fill());
  // s.channel_menu must be set here; channel_entry_view checks it before calling. A user who is
  // not a manager gets the main list even if move_open is set.
  const bool move_list = manager && s.channel_menu->move_open;
  if (move_list) {
    entries.push(category_choice_item(tr("Sem categoria"), std::nullopt, !c.parent_id));
    if (s.selected_server)
      if (auto list = s.server_channels.find(*s.selected_server); list != s.server_channels.end())
        for (const TreeRow& row : sorted_channel_tree(list->second))
          if (row.channel->channel_type == ChannelType::category)
            entries.push(category_choice_item(row.channel->name, row.channel->id, c.parent_id == row.channel->id));
  } else {
    auto server = server_of(s, c.id);
    const bool muted = channel_mute_state(s, c.id) || (server && channel_mute_state(s, *server));
    entries.push(menu_item_with_submenu_mark(assets::icon_check, tr("Marcar como lido"), channel_menu(Kind::mark_read),
                                             false, false));
    entries.push(menu_item_with_submenu_mark(muted ? assets::icon_bell : assets::icon_bell_off,
                                             muted ? tr("Reativar canal") : tr("Silenciar canal"),
                                             channel_menu(Kind::mute), false, false));
    // Marking as read and muting are for everyone; editing, moving and deleting need a manager. Of
    // the two closing flags, the first is set for the deletion alone and the second for the entry
    // that opens the move list.
    if (manager) {
      entries.push(tk::container(ui::hairline_divider<ChatMessage>()).width(Length::fill()).padding(4));
      entries.push(menu_item_with_submenu_mark(assets::icon_pencil, tr("Editar canal"), channel_menu(Kind::edit), false,
                                               false));
      entries.push(menu_item_with_submenu_mark(assets::icon_grip_vertical, tr("Mover para"),
                                               channel_menu(Kind::toggle_move), false, true));
      entries.push(menu_item_with_submenu_mark(assets::icon_trash, tr("Apagar canal"), channel_menu(Kind::remove), true,
                                               false));
    }
  }
  return tk::container(Element(entries))
      .width(Length::fixed(move_list ? move_menu_width : main_menu_width))
      .padding(8)
      .style(&ui::floating_menu_style);
}

// Looks in the selected server's list alone. With no server selected, no list for it, or an id the
// list does not hold, the answer is false, so such a dragged id is treated as a plain channel.
bool is_category_id(const ChatState& s, const Id& id) {
  if (!s.selected_server) return false;
  auto it = s.server_channels.find(*s.selected_server);
  if (it == s.server_channels.end()) return false;
  for (const Channel& c : it->second)
    if (c.id == id) return c.channel_type == ChannelType::category;
  return false;
}

}  // namespace

// What channel_entry_view reads for an entry at rest has to be added below. The unread count goes
// in as shown, not as stored: in a hidden channel a rise from 3 to 4 adds 0 both times, and the
// kept entry stands.
std::optional<std::uint64_t> channel_entry_key(const ChatState& s, const Channel& c, bool is_child, bool manager) {
  if (s.channel_drag || (s.channel_menu && s.channel_menu->channel == c.id)) return std::nullopt;
  // A voice room with nobody in it draws no member rows, so it can still have a key.
  if (auto room = s.voice_rooms.find(c.id); room != s.voice_rooms.end() && !room->second.participants.empty()) return std::nullopt;
  const bool selected = s.open_conversation == c.id;
  RowKey key;
  key.add(c.id).add(c.name).add(c.channel_type).add(is_child).add(selected).add(s.drop_hover == c.id);
  key.add(unread_count(s, c, selected)).add(s.collapsed_categories.contains(c.id));
  key.add(manager);
  return key.value();
}

// Mixes in revisions rather than contents, so the key costs little but also changes with news from
// other servers, such as an unread count elsewhere.
std::optional<std::uint64_t> channel_list_key(const ChatState& s, const Id& server, bool manager, bool with_hover) {
  if (s.channel_drag || s.channel_menu) return std::nullopt;
  RowKey key;
  key.add(server).add(manager).add(i18n::current_language());
  key.add(s.server_channels.revision()).add(s.voice_rooms.revision()).add(s.unread.revision());
  key.add(s.hide_unread_ids.revision()).add(s.collapsed_categories.revision());
  key.add(s.open_conversation.has_value()).add(s.open_conversation.value_or(Id{}));
  if (with_hover) key.add(s.drop_hover.has_value()).add(s.drop_hover.value_or(Id{}));
  // The people in the server's rooms: their pictures come and go with the
  // picture cache, and their microphones follow the call shown.
  for (const auto& [room, record] : s.voice_rooms) {
    // Skipping empty rooms first saves the server lookup, which walks the channel lists.
    if (record.participants.empty()) continue;
    const auto listing = server_listing(s, room);
    if (!listing || listing->first != server) continue;
    key.add(room);
    for (const records::VoiceMember& m : record.participants) {
      // Asked for at the size member_row draws. While there is no picture 0 is added, so its
      // arrival gives a new key and the list is built again.
      const themes::ImageHandle picture = avatar_picture(m.user, member_avatar);
      const auto [muted, deafened] = member_marks(s, room, m);
      key.add(m.user.id).add(picture ? picture->id : 0).add(muted).add(deafened);
    }
  }
  return key.value();
}

// Built from the inside out: row, fixed-height content, selection bar, frame, outer margin, mouse
// area, anchored menu. The people in a room are put beside the mouse area, not in it, so a press
// on a person neither starts a drag nor opens the channel's menu.
Element channel_entry_view(const ChatState& s, const Channel& c, bool is_child, bool manager) {
  const bool category = c.channel_type == ChannelType::category;
  const bool selected = s.open_conversation == c.id;
  const bool hovered = !s.channel_drag && s.drop_hover == c.id;
  // A press on the row sends drag_start, so a drag may exist that has not moved; until it has, the
  // row is not drawn as dragged and no drop marker shows.
  const bool moving = s.channel_drag && s.channel_drag->moved;
  const bool dragged = moving && s.channel_drag->dragged == c.id;
  const std::uint32_t unread = unread_count(s, c, selected);

  tk::Row<ChatMessage> row;
  row.spacing(6).align_items(Alignment::Center);
  row.push(leading(s, c, selected, unread));
  row.push(tk::horizontal_space());
  if (category && manager)
    row.push(small_glyph_button(assets::icon_plus, message(MessageTag::new_channel, NewChannel{0, c.id})));
  if (unread > 0) row.push(count_pill_99(unread));
  if (hovered && manager && !category)
    row.push(small_glyph_button(assets::icon_pencil, message(MessageTag::edit_channel, c.id)));

  Element content = tk::container(Element(row.width(Length::fill())))
                        .width(Length::fill())
                        .height(Length::fixed(category ? category_height : row_height))
                        .padding({0, category ? 8.0f : 10.0f})
                        .center_y();
  if (selected && !category) {
    content = tk::row<ChatMessage>({std::move(content), tk::container(Element(tk::space()))
                                                            .width(Length::fixed(selection_bar_width))
                                                            .height(Length::fixed(row_height))
                                                            .style(&ui::accent_left_tab_style)});
  }
  Element framed = tk::container(std::move(content))
                       .width(Length::fill())
                       .style(ui::channel_row_style(selected, category, hovered, dragged));
  // Top, right, bottom, left. A category takes 10 + 28 + 2 = 40 px in height and any other entry 1
  // + 34 + 1 = 36, before markers and room members.
  Element outer = tk::container(std::move(framed)).width(Length::fill()).padding(category ? tk::Padding{10, 0, 2, 0}
                                                                                          : tk::Padding{1, 0, 1, 0});
  ChannelMenuMessage open_menu;
  open_menu.kind = ChannelMenuMessage::Kind::open;
  open_menu.id = c.id;
  // A left press on the row sends drag_start and no message to open the channel. Enter and leave
  // are sent with or without a drag.
  Element area = tk::mouse_area(std::move(outer))
                     .on_press(message(MessageTag::drag_start, c.id))
                     .on_right_press(message(MessageTag::channel_menu_action, open_menu))
                     .on_enter(message(MessageTag::drag_over, c.id))
                     .on_exit(message(MessageTag::drag_leave, c.id))
                     .interaction(s.channel_drag ? tk::Interaction::Grabbing : tk::Interaction::Pointer);

  if (s.channel_menu && s.channel_menu->channel == c.id && !category) {
    area = ui::anchored(std::move(area), channel_menu_card(s, c, manager), true, false)
               .on_dismiss(channel_menu(ChannelMenuMessage::Kind::close));
  }

  // Where a dragged channel would land: after a category it is put into,
  // before anything else.
  bool marker_before = false, marker_after = false;
  // Nothing is marked on the dragged channel's own row. A channel dragged over a category gets the
  // line after the header; a category over a category, or anything over a channel, gets it before.
  if (moving && s.channel_drag->state == 0 && s.channel_drag->hovered == c.id && s.channel_drag->dragged != c.id) {
    if (category && !is_category_id(s, s.channel_drag->dragged)) {
      marker_after = true;
    } else {
      marker_before = true;
    }
  }

  tk::Column<ChatMessage> entry;
  entry.width(Length::fill());
  if (marker_before) entry.push(drop_marker_line());
  entry.push(std::move(area));
  if (c.channel_type == ChannelType::voice) {
    if (auto room = s.voice_rooms.find(c.id); room != s.voice_rooms.end())
      for (const auto& m : room->second.participants) entry.push(member_row(s, c.id, m));
  }
  if (marker_after) entry.push(drop_marker_line());
  if (!is_child) return entry;
  return tk::container(Element(entry)).width(Length::fill());
}

}  // namespace tegul::chat::views
