/*
 * Builds three strips for the conversation pane straight from the chat state: the find bar, the
 * pinned message bar and the channel move notice. Each view first checks whether its part of the
 * state applies and returns nothing if it does not, so the caller can leave the strip out. Nothing
 * is cached: matches, pin counts and texts are worked out anew on each call. The controls change
 * nothing themselves but send messages under the find_bar, toggle_pins and channel_menu_action
 * tags.
 */
#include "screens/chat/views/conversation/bars.hpp"

#include <algorithm>
#include <string>

#include "assets/icons.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/card_styles.hpp"
#include "ui/colors.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/feed_styles.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;

constexpr float find_box_height = 34;
constexpr float icon_button_side = 30;
constexpr float pin_mark_width = 3;
constexpr float pin_mark_height = 30;
// This limits the string before layout; the label's elide then shortens what is still too wide for
// the bar.
constexpr std::size_t pin_preview_chars = 120;
constexpr float move_close_side = 22;

tk::TextStyle green(const tk::Theme&) { return {ui::success_green}; }

// The delta matters to a step, where −1 goes to the previous match and 1 to the next; other kinds
// leave it at 0. A changed query carries text and is built by the input's own handler.
ChatMessage find(FindBarMessage::Kind kind, std::int32_t delta = 0) {
  FindBarMessage f;
  f.kind = kind;
  f.delta = delta;
  return message(MessageTag::find_bar, std::move(f));
}

// With an empty press the button is still drawn but gets no message, so the row keeps its width
// when stepping is impossible. The box and the button share one side length, and no padding comes
// between them.
Element conversation_icon_button(const char* id, char32_t glyph, std::optional<ChatMessage> press) {
  Element box = tk::container(Element(icon(glyph, 16)))
                    .id(id)
                    .width(Length::fixed(icon_button_side))
                    .height(Length::fixed(icon_button_side))
                    .center();
  auto button = tk::button(std::move(box))
                    .width(Length::fixed(icon_button_side))
                    .height(Length::fixed(icon_button_side))
                    .padding(0)
                    .style(ui::ghost_icon_button_style(false));
  if (press) button.on_press(std::move(*press));
  return button;
}

Element find_counter(bool searching, std::size_t matches, std::int64_t current) {
  // An element is returned even without a search, so the counter's place in the row stays filled
  // and the buttons after it keep their position among the children.
  if (!searching) return tk::space();
  if (matches == 0) return plain(tr("Nada encontrado"), 13).style(&ui::muted_text_style);
  // The current match is counted from zero in the state and from one on screen: index 2 of 7
  // matches reads "3 de 7".
  return tk::row<ChatMessage>({label(std::to_string(current + 1), 13, true),
                               plain(fill_placeholders(tr(" de {n}"), {{"n", std::to_string(matches)}}), 13)
                                   .style(&ui::muted_text_style)})
      .align_items(Alignment::Center);
}

// A linear scan through the blocked list, run once for a bar and not once per message.
bool blocked(const ChatState& s, const Id& user) {
  return std::any_of(s.blocked_users.begin(), s.blocked_users.end(), [&](const UserProfile& u) { return u.id == user; });
}

}  // namespace

std::optional<Element> find_bar_view(const ChatState& s) {
  if (!s.find_bar) return std::nullopt;
  // The search runs over the conversation each time the open bar is built, and its result supplies
  // both the counter and the state of the step buttons.
  const std::vector<MessageId> matches = find_in_conversation(s);
  const bool searching = !trim(s.find_bar->query).empty();
  // Enter sends the same step as the next button, but without the check for matches, so whoever
  // handles a step can receive one while there is nothing to step through.
  Element input = tk::text_input<ChatMessage>(tr("Buscar nesta conversa"), s.find_bar->query)
                      .id("find-input")
                      .on_input([](std::string text) {
                        FindBarMessage f;
                        f.kind = FindBarMessage::Kind::query;
                        f.text = std::move(text);
                        return message(MessageTag::find_bar, std::move(f));
                      })
                      .on_submit(find(FindBarMessage::Kind::step, 1))
                      .size(14)
                      .padding(0)
                      .width(Length::fill())
                      .style(&ui::bare_input_style);
  Element box = tk::container(Element(tk::row<ChatMessage>({icon(assets::icon_search, 15).style(&ui::muted_text_style),
                                                            std::move(input)})
                                          .spacing(10)
                                          .align_items(Alignment::Center)))
                    .width(Length::fill())
                    .height(Length::fixed(find_box_height))
                    .padding({0, 12})
                    .align_y(Alignment::Center)
                    .style(&ui::find_box_style);
  // Without matches this yields no message, which leaves both arrows without a press; close always
  // has one.
  const auto step = [&](std::int32_t delta) {
    return matches.empty() ? std::nullopt : std::optional<ChatMessage>(find(FindBarMessage::Kind::step, delta));
  };
  Element row = tk::row<ChatMessage>({std::move(box), find_counter(searching, matches.size(), s.find_bar->match),
                                      conversation_icon_button("find-previous", assets::icon_chevron_up, step(-1)),
                                      conversation_icon_button("find-next", assets::icon_chevron_down, step(1)),
                                      shortcut_keycap("Enter"), plain(tr("próximo"), 13).style(&ui::muted_text_style),
                                      conversation_icon_button("find-close", assets::icon_x,
                                                               find(FindBarMessage::Kind::close))})
                    .spacing(8)
                    .align_items(Alignment::Center);
  // The hairline lies outside the padded container, so the bar's side padding does not shorten it.
  return tk::column<ChatMessage>({tk::container(std::move(row)).id("find-bar").width(Length::fill()).padding({8, 14}),
                                  ui::hairline_divider<ChatMessage>()})
      .width(Length::fill());
}

std::optional<Element> pinned_bar_view(const ChatState& s) {
  if (!s.open_conversation) return std::nullopt;
  // A conversation with no entry in the message map gets no bar, the same as one that has no
  // pinned message.
  const auto it = s.messages.find(*s.open_conversation);
  if (it == s.messages.end()) return std::nullopt;
  const Message* newest = nullptr;
  std::size_t count = 0;
  // Walking from the end makes the first pinned message found the newest. The loop goes on after
  // that because the title needs the count: with pins at positions 2 and 5 of 9, the one at 5 is
  // shown and the count is 2. Messages not held in the state are not counted.
  for (auto m = it->second.rbegin(); m != it->second.rend(); ++m) {
    if (!m->second.pinned) continue;
    if (!newest) newest = &m->second;
    ++count;
  }
  if (!newest) return std::nullopt;
  std::string preview;
  // The user's own message is tested first and is shown as it is. For a blocked author a fixed
  // sentence replaces the content, so the bar does not reveal the blocked person's words.
  if (newest->author.id != s.own_user.id && blocked(s, newest->author.id)) {
    preview = tr("mensagem de alguém que você bloqueou");
  } else {
    preview = newest->content;
    // Line breaks become spaces before the cut, since the bar has a single line for the preview.
    std::replace(preview.begin(), preview.end(), '\n', ' ');
    preview = truncate_chars(preview, pin_preview_chars);
  }
  // The number appears from two pins on: three give "Mensagem fixada · 3", a single one leaves the
  // title bare.
  const std::string title =
      count >= 2 ? fill_placeholders(tr("Mensagem fixada · {n_pinned}"), {{"n_pinned", std::to_string(count)}})
                 : tr("Mensagem fixada");
  Element texts = tk::column<ChatMessage>({label(title, 12, true).style(&ui::accent_soft_text_style),
                                           plain(std::move(preview), 13).elide()})
                      .spacing(1);
  // The coloured mark is an empty container that gets its 3 × 30 size and style directly. The
  // texts fill the remaining width and are clipped, so a long preview cannot push the pin icon
  // out.
  Element row = tk::row<ChatMessage>({tk::container(Element(tk::space()))
                                          .width(Length::fixed(pin_mark_width))
                                          .height(Length::fixed(pin_mark_height))
                                          .style(&ui::accent_bar_style),
                                      tk::container(std::move(texts)).width(Length::fill()).clip(true),
                                      icon(assets::icon_pin, 15).style(&ui::muted_text_style).center()})
                    .spacing(10)
                    .align_items(Alignment::Center);
  // The whole bar is one button, and its message does not say which pinned message was shown.
  return tk::container(Element(tk::button(std::move(row))
                                   .width(Length::fill())
                                   .padding({8, 18})
                                   .style(&ui::row_button_style)
                                   .on_press(message(MessageTag::toggle_pins))))
      .id("pinned-bar")
      .width(Length::fill());
}

std::optional<Element> channel_move_notice_view(const ChatState& s) {
  const auto& move = s.pending_channel_move;
  // The notice belongs to the server where the move happened. Choosing another server or the home
  // screen hides it without clearing the pending move, so it returns with that server as long as
  // the move is still pending.
  if (!move || s.home_selected || s.selected_server != move->server_id) return std::nullopt;
  const std::string text =
      move->category_name
          ? fill_placeholders(tr("#{canal} foi para {categoria}"),
                              {{"canal", move->channel_name}, {"categoria", *move->category_name}})
          : fill_placeholders(tr("#{canal} saiu da categoria"), {{"canal", move->channel_name}});
  // Both messages carry just their kind and do not name the channel, so the pending move must
  // still be in the state when they are handled.
  ChannelMenuMessage undo, dismiss;
  undo.kind = ChannelMenuMessage::Kind::undo_move;
  dismiss.kind = ChannelMenuMessage::Kind::dismiss_move;
  Element close_box = tk::container(Element(icon(assets::icon_x, 12)))
                          .width(Length::fixed(move_close_side))
                          .height(Length::fixed(move_close_side))
                          .center();
  Element row =
      tk::row<ChatMessage>(
          {icon(assets::icon_check, 14).style(&green).center(), plain(text, 13.5f),
           tk::button(Element(label(tr("Desfazer"), 13.5f, true)))
               .padding({2, 6})
               .style(&ui::move_undo_button_style)
               .on_press(message(MessageTag::channel_menu_action, undo)),
           tk::button(std::move(close_box))
               .width(Length::fixed(move_close_side))
               .height(Length::fixed(move_close_side))
               .padding(0)
               .style(ui::ghost_icon_button_style(false))
               .on_press(message(MessageTag::channel_menu_action, dismiss))})
          .spacing(10)
          .align_items(Alignment::Center);
  Element card = tk::container(std::move(row)).id("move-notice").padding({7, 12}).style(&ui::floating_menu_style);
  // The outer container takes the full width so that the card, which is only as wide as its row,
  // can be centred in it.
  return tk::container(std::move(card)).width(Length::fill()).padding({0, 0, 8, 0}).align_x(Alignment::Center);
}

}  // namespace tegul::chat::views
