/*
 * Turns one item of the feed's list into the element drawn for it, in two stages. feed_row_view
 * gathers a model and an entrance factor from the chat state; feed_row_element then wraps a lazy
 * element keyed by that model, inside which build_item picks the layout by kind and density. Plain
 * message rows nest a second lazy element for their body, keyed without the hover. The key
 * functions give a row its identity in the list, and the feed finds a message's row by building
 * the same key again.
 */
#include "screens/chat/views/feed/rows.hpp"

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/server_text.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/feed/body.hpp"
#include "screens/chat/views/feed/bubbles.hpp"
#include "screens/chat/views/feed/entrance.hpp"
#include "screens/chat/views/feed/marks.hpp"
#include "screens/chat/views/feed/message_menu.hpp"
#include "screens/chat/views/feed/row_model.hpp"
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
#include "ui/top_probe.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;
using Kind = FeedItem::Kind;

// Shared by opening, continuing and waiting rows, so that their bodies start at the same place:
// the avatar's width plus this gap.
constexpr float avatar_gap = 12;
// The time column before text scaling. message_row and pending_row both pass it through text_room
// and use the same spacing, so a waiting line starts where the author names above it do.
constexpr float compact_time_width = 44;
constexpr float body_text_size = 14.5f;
constexpr float name_size = 14.5f;

// Eight name colours, chosen by the last byte of the author's id.
constexpr std::uint32_t name_colours[8] = {0xE1AFED, 0x88D8AE, 0xDDC276, 0x6BD8DE, 0xFEAAA9, 0x92C9FF, 0xCEB6FC, 0xFBB08E};
constexpr tk::Color own_name_high_contrast = ui::rgb(0xFF9B73);

Element muted_small(std::string text, float size, bool mono = false) {
  tk::Text t = plain(std::move(text), size).style(&ui::muted_text_style);
  if (mono) t.font(tk::Font::mono());
  return t;
}

// Compact rows pass with_time as false, because they show the time in a column of their own.
Element author_line(const FeedRowModel& r, const Message& m, bool with_time) {
  tk::Row<ChatMessage> row;
  row.spacing(8).align_items(Alignment::End);
  const tk::Color colour = name_colour(r, m.author.id);
  row.push(author_click_area(m.author, Element(label(isolated_name(r.person.display_name), name_size, true).color(colour).wrapping(tk::Wrapping::None))));
  if (with_time) row.push(muted_small(clock_time_label(m.created_at), 11.5f));
  if (m.pinned) row.push(icon(assets::icon_pin, 12).style(&ui::muted_text_style));
  if (m.edited_at) row.push(muted_small(tr("editada"), 11, true));
  return row;
}

// The body of a plain row, kept while only the hover over the row changes:
// it is built from the row's model without the hover, so the pointer
// passing over the row builds, lays out and records the row's frame and its
// hover bar again, never its text, pictures and reactions.
Element kept_body(const FeedRowModel& r) {
  // Any further field that only follows the pointer has to be cleared on this copy as well, or it
  // changes the key and the body is built again on each hover.
  FeedRowModel still = r;
  still.lit = false;
  still.bar_shown = false;
  still.menu.reset();
  // As wide as the body it holds: the whole row but for a blocked sender's line.
  const Length width = r.blocked ? Length::shrink() : Length::fill();
  // The builder holds its own copy of the model, so it does not depend on r still existing when
  // the lazy element calls it.
  return tk::lazy<ChatMessage>(still, [still] {
           return message_body_view(still, body_text_size, ui::PaletteColors(*still.look.palette).text(), true,
                                    BodyStyle::lines);
         })
      .width(width);
}

// Built from the inside out: body, author and avatar, footer, padding and tint, hover bar, mouse
// area, jump mark. Needs r.message to be set.
Element message_row(const FeedRowModel& r) {
  const Message& m = *r.message;
  const settings::Density density = r.look.density;
  Element body = kept_body(r);
  Element content;
  if (density == settings::Density::compact) {
    content = tk::row<ChatMessage>({tk::text(clock_time_label(m.created_at))
                                        .font(tk::Font::mono())
                                        .size(12)
                                        .line_height(1.3f)
                                        .style(&ui::muted_text_style)
                                        .width(Length::fixed(text_room(r.look.text_scale, compact_time_width))),
                                    author_line(r, m, false), std::move(body)})
                  .spacing(10)
                  .align_items(Alignment::Start);
  } else if (r.item.opens_group) {
    Element avatar = author_click_area(m.author, avatar_view(r.person, feed_avatar_size, r.avatar));
    Element column = tk::column<ChatMessage>({author_line(r, m, true), std::move(body)}).spacing(1).width(Length::fill());
    content = tk::row<ChatMessage>({std::move(avatar), std::move(column)}).spacing(avatar_gap).align_items(Alignment::Start);
  } else {
    // A message that continues a group has no avatar; the space takes its width plus the gap, so
    // the text lines up with that of the message that opened the group.
    content = tk::row<ChatMessage>({tk::space(Length::fixed(feed_avatar_size + avatar_gap), Length::fixed(1)), std::move(body)});
  }
  // In a private conversation each of the user's own messages gets the footer. Elsewhere it needs
  // a seen count that is present and not zero: 3 shows it, 0 or no count does not.
  if (r.own && (r.private_conversation || (r.seen_count && *r.seen_count != 0))) {
    // The message takes the room the mark leaves, so the mark stays whole at the right.
    content = tk::row<ChatMessage>({tk::container(std::move(content)).width(Length::fill()), message_footer_view(r, false)})
                  .spacing(8)
                  .align_items(Alignment::End);
  }
  // The walk marks every compact message as opening a group, so the density is tested too;
  // otherwise each compact row would get 8 above it instead of 2.
  const float top = density == settings::Density::comfortable && r.item.opens_group ? 8 : 2;
  Element row = tk::container(std::move(content))
                    .width(Length::fill())
                    .padding({top, 12, 2, 12})
                    .style(ui::optional_surface_style(r.lit));
  // The mouse area goes round the row together with its hover bar. Leaving sends an empty id, so
  // no message counts as hovered until another row is entered.
  Element area = tk::mouse_area(with_hover_bar(r, std::move(row)))
                     .on_enter(message(MessageTag::hover_message, std::optional<MessageId>(m.id)))
                     .on_exit(message(MessageTag::hover_message, std::optional<MessageId>()))
                     .on_right_press(message(MessageTag::toggle_message_menu, MessageId{m.id}));
  return jump_target_wrap(r.jump_target, r.highlighted, std::move(area));
}

// The width fills, so rules in a row share what the label leaves: one on each side centres it, a
// single one before it pushes it to the right end.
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

// Only a count of exactly 1 takes the singular text; 5 fills the template as "5 mensagens novas".
Element new_messages_divider(std::uint32_t count) {
  const std::string text = count == 1 ? tr("1 mensagem nova")
                                      : fill_placeholders(tr("{count} mensagens novas"), {{"count", std::to_string(count)}});
  return tk::row<ChatMessage>({rule(&ui::accent_bar_style), label(text, 12, true).style(&ui::accent_soft_text_style)})
      .spacing(10)
      .padding({10, 20, 2, 20})
      .align_items(Alignment::Center);
}

// A notice gets no mouse area, so it has no hover bar and no menu on a right press, unlike a
// message.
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

// Needs r.entry to be set. The entry's content and progress both come from the send state view;
// this only places it in line with the stored messages.
Element pending_row(const FeedRowModel& r) {
  const OutboxEntry& e = *r.entry;
  const bool compact = r.look.density == settings::Density::compact;
  Element state = message_send_state_view(e, 14, r.connection_down);
  Element row;
  if (compact) {
    row = tk::row<ChatMessage>({tk::space(Length::fixed(text_room(r.look.text_scale, compact_time_width)), Length::fixed(1)),
                                label(isolated_name(r.person.display_name), 14, true), std::move(state)})
              .spacing(10);
  } else {
    tk::Column<ChatMessage> column;
    column.spacing(4).width(Length::fill());
    // After a message of the user's own, no waiting entry opens a group. After someone else's, the
    // first of three does and shows name and avatar, while the other two are only indented.
    if (r.item.opens_group) column.push(label(isolated_name(r.person.display_name), 15, true));
    column.push(std::move(state));
    Element avatar = r.item.opens_group ? avatar_view(r.person, feed_avatar_size, r.avatar)
                                        : Element(tk::space(Length::fixed(feed_avatar_size), Length::fixed(1)));
    row = tk::row<ChatMessage>({std::move(avatar), Element(column)}).spacing(avatar_gap);
  }
  return tk::container(std::move(row)).width(Length::fill()).padding({compact ? 2.0f : 10.0f, 12, 4, 12});
}

Element build_item(const FeedRowModel& r) {
  const bool bubbles = r.look.density == settings::Density::bubbles;
  switch (r.item.kind) {
    case Kind::new_messages: return new_messages_divider(r.item.count);
    case Kind::day: return bubbles ? row_day_divider(r.item.day, r.today) : day_divider(r.item.day, r.today);
    case Kind::event: return event_row(*r.message);
    case Kind::message:
      // message_row puts on the jump mark itself, so only the bubble is wrapped here; wrapping
      // both would nest two containers with the same id.
      return bubbles ? jump_target_wrap(r.jump_target, r.highlighted, bubble_row(r)) : message_row(r);
    case Kind::pending: return bubbles ? pending_bubble_row(r) : pending_row(r);
  }
  // The switch covers every kind and returns from each case, so this is reached only by a value
  // outside the enum.
  return tk::space();
}

}  // namespace

// The user's own name takes the palette's accent, or a fixed colour in high contrast. Any other
// author keeps one colour everywhere, since it depends on the id alone.
tk::Color name_colour(const FeedRowModel& r, const Id& author) {
  const std::uint8_t mode = r.look.appearance;
  if (author == r.own_id) {
    return mode == settings::appearance_high_contrast ? own_name_high_contrast
                                                      : ui::PaletteColors(*r.look.palette).accent_soft();
  }
  // The lowest three bits give an index from 0 to 7. A last byte of 0x2A is 42, and 42 & 7 is 2,
  // which picks 0xDDC276.
  tk::Color c = ui::rgb(name_colours[author.bytes[15] & 7]);
  // Halving each channel darkens the pastel for a light background: a red of 0.86 becomes 0.43,
  // with the alpha kept at 1.
  if (mode & settings::appearance_light) c = {c.r / 2, c.g / 2, c.b / 2, 1};
  return c;
}

// The kind goes in first, so a day and a message that happen to have the same number still differ.
// A new-messages divider needs nothing more, as the walk places it only at the one marked message.
std::uint64_t feed_item_id(const FeedItem& item) {
  RowKey key;
  key.add(item.kind);
  switch (item.kind) {
    case Kind::new_messages: break;
    // Keyed by the day and not by the message under it, so the divider stays the same row when the
    // oldest messages of that day go.
    case Kind::day: key.add(item.day); break;
    case Kind::event:
    case Kind::message:
    case Kind::pending: key.add(item.id); break;
  }
  return key.value();
}

// Kind and id are all that feed_item_id reads for a message, so the other fields can keep their
// defaults.
tk::ElementKey feed_message_key(MessageId message) {
  FeedItem item;
  item.kind = Kind::message;
  item.id = message;
  return tk::ElementKey(feed_item_id(item));
}

// The entrance factor is kept beside the model and not in it. Dividers and notices leave it at 0,
// and without a model it is not asked for.
FeedRowView feed_row_view(const ChatState& s, const RowLook& look, const MessageTree& messages,
                          const std::vector<const OutboxEntry*>& pending, const FeedItem& item, std::int64_t today) {
  FeedRowView v{feed_row_model(s, look, messages, pending, item, today), item.kind, item.id, 0};
  if (v.model && item.kind == Kind::message) v.entrance = row_entrance_factor(s, EntranceKind::message, item.id);
  if (v.model && item.kind == Kind::pending) v.entrance = row_entrance_factor(s, EntranceKind::pending, item.id);
  return v;
}

Element feed_row_element(const FeedRowView& v) {
  if (!v.model) return tk::space();
  const FeedRowModel& model = *v.model;
  // A changed entrance factor only changes the wrapper put on below; the key stays equal, so
  // build_item need not run again while a row is coming in.
  Element row = tk::lazy<ChatMessage>(model, [model] { return build_item(model); }).width(Length::fill());
  if (v.kind == Kind::message) return row_entrance_wrap(EntranceKind::message, v.id, model.own, v.entrance, std::move(row));
  // Waiting entries are the user's own by nature, hence the fixed true where a message passes
  // model.own.
  if (v.kind == Kind::pending) return row_entrance_wrap(EntranceKind::pending, v.id, true, v.entrance, std::move(row));
  // A divider or a notice at the top edge reports the message it stands for,
  // so that what the feed knows of its top never lags behind a jump.
  return ui::top_probe(message(MessageTag::set_return_marker, MessageId{v.id}), std::move(row));
}

Element feed_item_view(const ChatState& s, const RowLook& look, const MessageTree& messages,
                       const std::vector<const OutboxEntry*>& pending, const FeedItem& item, std::int64_t today) {
  return feed_row_element(feed_row_view(s, look, messages, pending, item, today));
}

}  // namespace tegul::chat::views
