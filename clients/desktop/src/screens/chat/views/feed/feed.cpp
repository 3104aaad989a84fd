#include "screens/chat/views/feed/feed.hpp"

#include <algorithm>
#include <memory>

#include "assets/icons.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/quiet.hpp"
#include "screens/chat/views/feed/row_model.hpp"
#include "screens/chat/views/feed/rows.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/virtual_list.hpp"
#include "ui/feed_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float estimated_row = 56;
constexpr tk::Padding feed_padding{6, 0, 10, 8};
constexpr tk::Padding bubble_feed_padding{18, 28, 18, 28};
constexpr float bubble_row_spacing = 3;
// The information notice floats just above the composer, over the feed's
// end; while one shows, the feed ends this much higher, so the last message
// stays in sight above it.
constexpr float notice_room = 48;

ChatMessage scrolled(const tk::Viewport& v) {
  const float from_bottom = std::max(v.offset.y, 0.0f);
  const float to_top = std::max(v.content_bounds.height - v.bounds.height - from_bottom, 0.0f);
  return message(MessageTag::feed_scrolled, TwoFloats{from_bottom, to_top});
}

Element jump_button(std::uint32_t below) {
  Element button = tk::button(Element(icon(assets::icon_arrow_down, 18).center()))
                       .padding(12)
                       .style(ui::quiet_button_style(6))
                       .on_press(message(MessageTag::jump_to_bottom));
  tk::Column<ChatMessage> column;
  column.spacing(4).align_items(Alignment::Center);
  if (below != 0) column.push(count_pill_99(below));
  column.push(tk::container(std::move(button)).style(&ui::jump_card_style));
  return tk::container(Element(column))
      .width(Length::fill())
      .height(Length::fill())
      .padding({0, 16, 16, 0})
      .align_x(Alignment::End)
      .align_y(Alignment::End);
}

// The day of the topmost visible message, when no divider shows it.
std::optional<Element> floating_day_chip(const ChatState& s, const Id& conversation, std::int64_t today) {
  const std::optional<std::int64_t> day = floating_day(s, conversation);
  if (!day) return std::nullopt;
  Element chip = tk::container(Element(label(day_label(*day, today), 12, true).style(&ui::muted_text_style)))
                     .padding({4, 12})
                     .style(&ui::jump_card_style);
  return Element(tk::container(std::move(chip)).width(Length::fill()).padding({8, 0, 0, 0}).align_x(Alignment::Center));
}

}  // namespace

Element feed_view(const ChatState& s, const Id& conversation, std::int64_t today) {
  const MessageTree& messages = s.messages.at(conversation);
  auto pending = std::make_shared<const std::vector<const OutboxEntry*>>(outbox_entries_of(s.outbox, conversation));
  std::shared_ptr<const FeedRows> rows = feed_rows_of(s, conversation, *pending);
  const std::size_t count = rows->size();
  const bool bubbles = s.prefs.density == settings::Density::bubbles;
  auto look = std::make_shared<const RowLook>(row_look(s));
  auto list = tk::virtual_list<ChatMessage>(
      count, [rows](std::size_t i) { return tk::ElementKey(feed_item_id((*rows)[i])); }, {});
  // The rows whose model showed a GIF of several frames, playing or not (one
  // may start by itself as the feed scrolls), as the list asked for them.
  auto animated = std::make_shared<std::vector<MessageId>>();
  const auto moves = [](const GifShown& g) { return g.frames && g.frames->frames.size() > 1; };
  // A row whose view model stayed the same keeps its element.
  list.models<FeedRowView>(
      [rows, pending, look, animated, moves, &s, &messages, today](std::size_t i) {
        FeedRowView view = feed_row_view(s, *look, messages, *pending, (*rows)[i], today);
        if (view.model && view.model->message && std::ranges::any_of(view.model->gifs, moves) &&
            std::ranges::find(*animated, view.model->message->id) == animated->end())
          animated->push_back(view.model->message->id);
        return view;
      },
      &feed_row_element);
  if (rows->kept) list.kept_rows(rows->kept->since, rows->kept->from, rows->kept->to, rows->kept->shift);
  // The screen around the feed is kept and touched when the pointer alone
  // moved to another message, a message's menu alone opened or closed, or
  // the animation clock alone moved on: only the rows of the messages
  // hovered and with their menu open when the feed was built and now, and
  // those showing an animated GIF, read anything new (the list asks again
  // those it was told of at the touches before).
  list.touched_rows([&s, hovered = s.hovered_message, menu = s.message_menu, animated] {
    std::vector<tk::ElementKey> keys;
    for (const std::optional<MessageId>& m : {hovered, s.hovered_message, menu, s.message_menu})
      if (m) keys.push_back(feed_message_key(*m));
    for (const MessageId m : *animated) keys.push_back(feed_message_key(m));
    return keys;
  });
  Element feed = list.id("feed")
                     .anchor_bottom()
                     .revision(rows->revision)
                     .estimated_row_height(estimated_row)
                     .spacing(bubbles ? bubble_row_spacing : 0)
                     .on_scroll(scrolled)
                     .width(Length::fill())
                     .height(Length::fill());
  tk::Padding padding = bubbles ? bubble_feed_padding : feed_padding;
  if (s.notice) padding.bottom += notice_room;
  tk::Stack<ChatMessage> stack;
  stack.push(tk::container(std::move(feed)).width(Length::fill()).height(Length::fill()).padding(padding).align_y(Alignment::End));
  if (auto day = floating_day_chip(s, conversation, today)) stack.push(std::move(*day));
  if (s.feed_bottom_distance > jump_button_offset) stack.push(jump_button(s.new_below_count));
  return Element(stack.width(Length::fill()).height(Length::fill()));
}

}  // namespace tegul::chat::views
