#include "screens/chat/views/feed/rows.hpp"

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/server_text.hpp"
#include "models/profile.hpp"
#include "screens/chat/people/home_list.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/servers/members.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/feed/body.hpp"
#include "screens/chat/views/feed/bubbles.hpp"
#include "screens/chat/views/feed/entrance.hpp"
#include "screens/chat/views/feed/marks.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "settings/display.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/captured_styles.hpp"
#include "ui/colors.hpp"
#include "ui/container_styles.hpp"
#include "ui/feed_styles.hpp"
#include "ui/mark_styles.hpp"
#include "ui/palette.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;
using Kind = FeedItem::Kind;

constexpr float avatar_size = 38;
constexpr float avatar_gap = 12;
constexpr float compact_time_width = 44;
constexpr float body_text_size = 14.5f;
constexpr float name_size = 14.5f;

// Eight name colours, chosen by the last byte of the author's id.
constexpr std::uint32_t name_colours[8] = {0xE1AFED, 0x88D8AE, 0xDDC276, 0x6BD8DE, 0xFEAAA9, 0x92C9FF, 0xCEB6FC, 0xFBB08E};
constexpr tk::Color own_name_high_contrast = ui::rgb(0xFF9B73);

std::uint8_t appearance() { return settings::display_settings().appearance.load(std::memory_order_relaxed); }

Element muted_small(std::string text, float size, bool mono = false) {
  tk::Text t = plain(std::move(text), size).style(&ui::muted_text_style);
  if (mono) t.font(tk::Font::mono());
  return t;
}

Element author_line(const ChatState& s, const Message& m, const UserProfile& shown, bool with_time) {
  tk::Row<ChatMessage> row;
  row.spacing(8).align_items(Alignment::End);
  const tk::Color colour = name_colour(s, m.author.id);
  row.push(author_click_area(m.author, Element(label(shown.display_name, name_size, true).color(colour).wrapping(tk::Wrapping::None))));
  if (with_time) row.push(muted_small(clock_time_label(m.created_at), 11.5f));
  if (m.pinned) row.push(icon(assets::icon_pin, 12).style(&ui::muted_text_style));
  if (m.edited_at) row.push(muted_small(tr("editada"), 11, true));
  return row;
}

bool is_private_conversation(const ChatState& s) {
  if (!s.open_conversation) return false;
  for (const Channel& c : s.conversations)
    if (c.id == *s.open_conversation) return true;
  return false;
}

Element message_row(const ChatState& s, const FeedItem& item, const Message& m) {
  const settings::Density density = s.prefs.density;
  const UserProfile shown = shown_profile(s, m.author);
  Element body = message_body_view(s, m, body_text_size, ui::current_colors().text(), true, BodyStyle::lines);
  Element content;
  if (density == settings::Density::compact) {
    content = tk::row<ChatMessage>({tk::text(clock_time_label(m.created_at))
                                        .font(tk::Font::mono())
                                        .size(12)
                                        .line_height(1.3f)
                                        .style(&ui::muted_text_style)
                                        .width(Length::fixed(compact_time_width)),
                                    author_line(s, m, shown, false), std::move(body)})
                  .spacing(10)
                  .align_items(Alignment::Start);
  } else if (item.opens_group) {
    Element avatar = author_click_area(m.author, avatar_view(shown, avatar_size));
    Element column = tk::column<ChatMessage>({author_line(s, m, shown, true), std::move(body)}).spacing(1).width(Length::fill());
    content = tk::row<ChatMessage>({std::move(avatar), std::move(column)}).spacing(avatar_gap).align_items(Alignment::Start);
  } else {
    content = tk::row<ChatMessage>({tk::space(Length::fixed(avatar_size + avatar_gap), Length::fixed(1)), std::move(body)});
  }
  if (m.author.id == s.own_user.id) {
    const auto seen = message_seen_count(s, m.channel_id, m.id);
    if (is_private_conversation(s) || (seen && *seen != 0)) {
      content = tk::row<ChatMessage>({std::move(content), message_footer_view(s, m, false)}).spacing(8).align_items(Alignment::End);
    }
  }
  const bool lit = s.hovered_message == m.id || s.message_menu == m.id;
  const float top = density == settings::Density::comfortable && item.opens_group ? 8 : 2;
  Element row = tk::container(std::move(content))
                    .width(Length::fill())
                    .padding({top, 12, 2, 12})
                    .style(ui::optional_surface_style(lit));
  Element area = tk::mouse_area(std::move(row))
                     .on_enter(message(MessageTag::hover_message, std::optional<MessageId>(m.id)))
                     .on_exit(message(MessageTag::hover_message, std::optional<MessageId>()))
                     .on_right_press(message(MessageTag::toggle_message_menu, MessageId{m.id}));
  return jump_target_wrap(s, m.id, std::move(area));
}

Element rule(tk::ContainerStyleFn style) {
  return tk::container(Element(tk::space(Length::fill(), Length::fixed(1))))
      .width(Length::fill())
      .height(Length::fixed(1))
      .style(std::move(style));
}

Element day_divider(std::int64_t day, std::int64_t today) {
  return tk::row<ChatMessage>({rule(&ui::hairline_fill_style), label(day_label(day, today), 12, true).style(&ui::muted_text_style),
                               rule(&ui::hairline_fill_style)})
      .spacing(12)
      .padding({14, 20, 4, 20})
      .align_items(Alignment::Center);
}

Element new_messages_divider(std::uint32_t count) {
  const std::string text = count == 1 ? tr("1 mensagem nova")
                                      : fill_placeholders(tr("{count} mensagens novas"), {{"count", std::to_string(count)}});
  return tk::row<ChatMessage>({rule(&ui::accent_bar_style), label(text, 12, true).style(&ui::accent_soft_text_style)})
      .spacing(10)
      .padding({10, 20, 2, 20})
      .align_items(Alignment::Center);
}

Element event_row(const Message& m) {
  Element badge = tk::container(Element(icon(assets::icon_users, 13).style(&ui::success_text_style)))
                      .width(Length::fixed(26))
                      .height(Length::fixed(26))
                      .center()
                      .style(&ui::surface_box_small_style);
  return tk::container(Element(tk::row<ChatMessage>({std::move(badge), muted_small(i18n::group_event_text(m.content), 13),
                                                     muted_small(clock_time_label(m.created_at), 12)})
                                   .spacing(9)
                                   .align_items(Alignment::Center)))
      .width(Length::fill())
      .padding({10, 12})
      .center_y();
}

Element pending_row(const ChatState& s, const FeedItem& item, const OutboxEntry& e) {
  const bool offline = s.connection_state == 2;
  const bool compact = s.prefs.density == settings::Density::compact;
  Element state = message_send_state_view(e, 14, offline);
  Element row;
  if (compact) {
    row = tk::row<ChatMessage>({tk::space(Length::fixed(compact_time_width), Length::fixed(1)),
                                label(s.own_user.display_name, 14, true), std::move(state)})
              .spacing(10);
  } else {
    tk::Column<ChatMessage> column;
    column.spacing(4).width(Length::fill());
    if (item.opens_group) column.push(label(s.own_user.display_name, 15, true));
    column.push(std::move(state));
    Element avatar = item.opens_group ? avatar_view(s.own_user, avatar_size)
                                      : Element(tk::space(Length::fixed(avatar_size), Length::fixed(1)));
    row = tk::row<ChatMessage>({std::move(avatar), Element(column)}).spacing(avatar_gap);
  }
  return tk::container(std::move(row)).width(Length::fill()).padding({compact ? 2.0f : 10.0f, 12, 4, 12});
}

// Everything a row's picture depends on beyond its message.
RowKey row_key(const ChatState& s, const FeedItem& item, const Message* message, const OutboxEntry* entry) {
  RowKey key;
  key.add(item.kind).add(item.opens_group).add(item.count).add(item.day);
  key.add(s.prefs.density).add(s.prefs.accent).add(appearance()).add(s.pictures_revision);
  key.add(s.connection_state);
  if (message) {
    const Message& m = *message;
    key.add(m.id).add(m.revision);
    key.add(s.hovered_message == m.id).add(s.message_menu == m.id).add(s.highlighted_message == m.id);
    key.add(s.scroll_target == m.id);
    if (s.find_bar) key.add(s.find_bar->query);
    if (m.author.id == s.own_user.id) {
      key.add(message_seen_count(s, m.channel_id, m.id).value_or(0));
      if (auto it = s.read_receipts.find(m.channel_id); it != s.read_receipts.end())
        for (const auto& [user, last] : it->second) key.add(user.bytes).add(last);
    }
    if (auto it = s.plugin_answers.find(m.id); it != s.plugin_answers.end()) key.add(it->second.text);
    for (const EntranceMessage& pop : s.entrance_queue.messages)
      if (pop.message == m.id) key.add(pop.text).add(pop.progress);
  }
  if (entry) key.add(entry->local_id).add(entry->state).add(entry->content).add(entry->error_text);
  return key;
}

Element build_item(const ChatState& s, const FeedItem& item, const Message* message, const OutboxEntry* entry,
                   std::int64_t today) {
  const bool bubbles = s.prefs.density == settings::Density::bubbles;
  switch (item.kind) {
    case Kind::new_messages: return new_messages_divider(item.count);
    case Kind::day: return bubbles ? row_day_divider(item.day, today) : day_divider(item.day, today);
    case Kind::event: return event_row(*message);
    case Kind::message:
      return bubbles ? jump_target_wrap(s, message->id, bubble_row(s, *message, item.opens_group))
                     : message_row(s, item, *message);
    case Kind::pending:
      return bubbles ? pending_bubble_row(s, *entry, item.opens_group) : pending_row(s, item, *entry);
  }
  return tk::space();
}

}  // namespace

tk::Color name_colour(const ChatState& s, const Id& author) {
  const std::uint8_t mode = appearance();
  if (author == s.own_user.id) {
    return mode == settings::appearance_high_contrast ? own_name_high_contrast : ui::current_colors().accent_soft();
  }
  tk::Color c = ui::rgb(name_colours[author.bytes[15] & 7]);
  if (mode & settings::appearance_light) c = {c.r / 2, c.g / 2, c.b / 2, 1};
  return c;
}

UserProfile shown_profile(const ChatState& s, const UserProfile& author) {
  if (s.selected_server) {
    if (const auto* profile = server_profile_for(s, *s.selected_server, author.id)) {
      return models::effective_member_profile(author, *profile);
    }
  }
  return author;
}

std::uint64_t feed_item_id(const FeedItem& item) {
  RowKey key;
  key.add(item.kind);
  switch (item.kind) {
    case Kind::new_messages: break;
    case Kind::day: key.add(item.day); break;
    case Kind::event:
    case Kind::message:
    case Kind::pending: key.add(item.id); break;
  }
  return key.value();
}

Element feed_item_view(const ChatState& s, const MessageTree& messages, const std::vector<const OutboxEntry*>& pending,
                       const FeedItem& item, std::int64_t today) {
  const Message* message = nullptr;
  const OutboxEntry* entry = nullptr;
  if (item.kind == Kind::message || item.kind == Kind::event) {
    auto it = messages.find(item.id);
    if (it == messages.end()) return tk::space();
    message = &it->second;
  } else if (item.kind == Kind::pending) {
    auto it = std::find_if(pending.begin(), pending.end(), [&](const OutboxEntry* e) { return e->local_id == item.id; });
    if (it == pending.end()) return tk::space();
    entry = *it;
  }
  RowKey key = row_key(s, item, message, entry);
  if (item.kind == Kind::day) key.add(today);
  Element row = tk::lazy<ChatMessage>(key.value(), [&s, item, message, entry, today] {
                  return build_item(s, item, message, entry, today);
                }).width(Length::fill());
  if (message && item.kind == Kind::message) {
    return row_entrance_wrap(s, EntranceKind::message, message->id, message->author.id == s.own_user.id, std::move(row));
  }
  if (entry) return row_entrance_wrap(s, EntranceKind::pending, entry->local_id, true, std::move(row));
  return row;
}

}  // namespace tegul::chat::views
