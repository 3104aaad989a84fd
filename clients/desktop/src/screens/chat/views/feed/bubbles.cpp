/*
 * Builds feed rows as chat bubbles from a FeedRowModel: stored messages, messages still in the
 * outbox, and the day separator. bubble_row first settles whether the message is nothing but media
 * and whether it gets the accent colours, then stacks name, body and meta line into a box, hangs
 * an open menu from it, and sets the pin label above and the reactions below. A space filling the
 * remaining width pushes each bubble to its side. The functions keep no state; presses go out as
 * ChatMessages.
 */
#include "screens/chat/views/feed/bubbles.hpp"

#include <algorithm>

#include "assets/icons.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/feed/body.hpp"
#include "screens/chat/views/feed/marks.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/mouse_area.hpp"
#include "ui/anchored.hpp"
#include "screens/chat/views/feed/message_menu.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "ui/captured_styles.hpp"
#include "ui/colors.hpp"
#include "ui/container_styles.hpp"
#include "ui/feed_styles.hpp"
#include "ui/palette.hpp"
#include "ui/reserve.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float bubble_max_width = 540;
constexpr float media_min_width = 180;
constexpr float media_default_width = 340;
// Twice the bubble's horizontal padding of 14, so a picture keeps its full width inside a padded
// bubble; change the two together.
constexpr float media_side_room = 28;
constexpr float meta_alpha = 0.62f;
constexpr float queued_line_alpha = 0.7f;

// A caption of blanks counts as none. A reply or a forward rules it out, as the bubble then has
// more than media to show.
bool media_only(const Message& m) {
  return (!m.attachments.empty() || m.sticker) && trim(m.content).empty() && !m.reply_to && !m.forwarded_from;
}

tk::TextStyle meta_on_accent(const tk::Theme&) { return {ui::on_accent_text.with_alpha(meta_alpha)}; }

Element meta_text(std::string text, bool accent) {
  tk::Text t = plain(std::move(text), 11.5f);
  if (accent) t.style(&meta_on_accent);
  else t.style(&ui::muted_text_style);
  return t;
}

Element bubble_meta_line(const FeedRowModel& r, const Message& m, bool own, bool accent) {
  tk::Row<ChatMessage> row;
  row.spacing(6).align_items(Alignment::Center);
  if (m.edited_at) row.push(meta_text(tr("editada"), accent));
  row.push(meta_text(clock_time_label(m.created_at), accent));
  if (own) row.push(message_footer_view(r, accent));
  return row;
}

// The widest loaded preview decides, held between 180 and 540; with none loaded the default of 340
// is used. A preview 100 wide gives 180, or 208 once the padding room is added, and one 1200 wide
// gives 540 before that room. A message without attachments, a lone sticker included, gets the
// full maximum.
float bubble_width(const FeedRowModel& r, const Message& m, bool only_media) {
  if (m.attachments.empty()) return bubble_max_width;
  float widest = 0;
  for (const themes::ImageHandle& preview : r.previews) {
    if (preview) widest = std::max(widest, static_cast<float>(preview->width));
  }
  const float w = std::clamp(widest > 0 ? widest : media_default_width, media_min_width, bubble_max_width);
  return only_media ? w : w + media_side_room;
}

}  // namespace

Element bubble_row(const FeedRowModel& r) {
  const Message& m = *r.message;
  const bool opens = r.item.opens_group;
  const bool own = r.own;
  const bool only_media = media_only(m);
  // A bare picture gets no accent even when it is the user's own, so its meta line falls back to
  // the ordinary text colours.
  const bool accent = own && !only_media;

  tk::Column<ChatMessage> bubble;
  if (!own && opens && r.names_shown) {
    bubble.push(author_click_area(m.author, Element(label(r.person.display_name, 13, true).color(name_colour(r, m.author.id)))));
    bubble.push(tk::space(Length::shrink(), Length::fixed(4)));
  }
  const tk::Color text = accent ? ui::on_accent_text : ui::PaletteColors(*r.look.palette).text();
  bubble.push(message_body_view(r, 15, text, false, own ? BodyStyle::own_bubble : BodyStyle::other_bubble));
  bubble.push(tk::space(Length::shrink(), Length::fixed(4)));
  bubble.push(tk::container(bubble_meta_line(r, m, own, accent)).width(Length::fill()).align_x(Alignment::End));
  bubble.push(ui::reserve(bubble_meta_line(r, m, own, accent)));

  Element box = tk::container(Element(bubble))
                    .padding(only_media ? tk::Padding(0) : tk::Padding(9, 14))
                    .max_width(bubble_width(r, m, only_media))
                    .style(ui::message_bubble_style(only_media, accent, opens));
  // The message menu hangs from the bubble.
  if (r.menu) {
    // Wrapping comes before the box joins the column, so the pin label and the chips are not part
    // of what the menu is anchored to.
    box = ui::anchored(std::move(box), message_menu_view(r, *r.menu), true, own)
              .progress(r.menu->progress)
              .on_dismiss(message(MessageTag::close_message_menu));
  }

  tk::Column<ChatMessage> column;
  column.spacing(5).max_width(bubble_max_width).align_items(own ? Alignment::End : Alignment::Start);
  if (m.pinned) {
    column.push(tk::row<ChatMessage>({icon(assets::icon_pin, 12).style(&ui::accent_text_style),
                                      label(tr("Fixada"), 12, true).style(&ui::accent_text_style)})
                    .spacing(5)
                    .align_items(Alignment::Center));
  }
  column.push(std::move(box));
  // Nothing is pushed without chips, since an empty element would still cost the column's spacing
  // of 5.
  if (auto chips = reaction_chips_row(r)) column.push(std::move(*chips));

  Element row;
  if (own) {
    row = tk::row<ChatMessage>({tk::space(Length::fill(), Length::fixed(1)), Element(column)});
  } else {
    // Later rows of a group keep a blank as wide as the avatar, so their bubbles line up with the
    // first one.
    Element avatar = opens ? author_click_area(m.author, avatar_view(r.person, feed_avatar_size, r.avatar))
                           : Element(tk::space(Length::fixed(feed_avatar_size), Length::fixed(1)));
    row = tk::row<ChatMessage>({std::move(avatar), Element(column), tk::space(Length::fill(), Length::fixed(1))})
              .spacing(10)
              .align_items(Alignment::Start);
  }
  // The list adds 3 between rows in this layout, so a group starts 17 below the row before it
  // while rows inside a group stay 3 apart.
  Element padded = tk::container(std::move(row)).width(Length::fill()).padding({opens ? 14.0f : 0.0f, 0, 0, 0});
  // The area spans the full row width, so a right press beside the bubble toggles the menu too.
  return tk::mouse_area(std::move(padded)).on_right_press(message(MessageTag::toggle_message_menu, MessageId{m.id}));
}

Element pending_bubble_row(const FeedRowModel& r) {
  // A pending row is drawn from its outbox entry, which must be set; r.message is not read here.
  const OutboxEntry& e = *r.entry;
  const bool first_of_run = r.item.opens_group;
  const bool failed = e.state == OutboxState::Failed;
  Element content;
  if (failed) {
    // The connection flag does not matter here: a failed entry takes the branch that never reads
    // it.
    content = message_send_state_view(e, 15, false);
  } else {
    const std::string line = r.connection_down ? tr("Na fila · vai quando a conexão voltar") : tr("enviando…");
    content = tk::column<ChatMessage>({plain(e.content, 15).color(ui::on_accent_text),
                                       tk::space(Length::shrink(), Length::fixed(4)),
                                       tk::container(Element(plain(line, 11.5f).color(ui::on_accent_text.with_alpha(queued_line_alpha))))
                                           .width(Length::fill())
                                           .align_x(Alignment::End)});
  }
  auto box = tk::container(std::move(content));
  box.padding({9, 14}).max_width(bubble_max_width).style(ui::queued_bubble_style(first_of_run, failed));
  if (failed) {
    // The reason wraps across the bubble and the buttons need their room: the
    // bubble takes the row's width up to its widest, at the right.
    return tk::container(Element(std::move(box.width(Length::fill()))))
        .width(Length::fill())
        .align_x(Alignment::End)
        .padding({first_of_run ? 12.0f : 0.0f, 0, 0, 0});
  }
  return tk::container(Element(tk::row<ChatMessage>({tk::space(Length::fill(), Length::fixed(1)), Element(std::move(box))})))
      .width(Length::fill())
      .padding({first_of_run ? 12.0f : 0.0f, 0, 0, 0});
}

Element row_day_divider(std::int64_t day, std::int64_t today) {
  // Called once for each side, as each needs its own element. Both fill, so they share the spare
  // width equally and the label sits in the middle.
  auto line = [] {
    return tk::container(Element(tk::space(Length::fill(), Length::fixed(1))))
        .width(Length::fill())
        .height(Length::fixed(1))
        .style(&ui::divider_fill_style);
  };
  return tk::row<ChatMessage>({line(), label(day_label(day, today), 11.5f, true).style(&ui::muted_text_style), line()})
      .spacing(14)
      .padding({12, 0})
      .align_items(Alignment::Center);
}

}  // namespace tegul::chat::views
