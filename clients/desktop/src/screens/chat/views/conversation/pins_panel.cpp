/*
 * Builds the panel that lists the pinned messages of the open conversation, inside the shared
 * modal frame. pinned_panel_view picks between a loading text, an empty text and one card per
 * message, each made by entry. Clicks leave as messages to locate a message, to change its pin or
 * to toggle the panel; the state is only read.
 */
#include "screens/chat/views/conversation/pins_panel.hpp"

#include <string>

#include "assets/icons.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/feed/row_model.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/fonts.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float panel_width = 380;
constexpr float panel_max_height = 520;
// Counted in characters, not bytes, through truncate_chars, so an accented letter weighs the same
// as a plain one.
constexpr std::size_t excerpt_chars = 160;
constexpr float right_inset = 12;
constexpr float top_inset = 72;

Element muted(std::string text) { return plain(std::move(text), 13).style(&ui::muted_text_style); }

// One card: author and time, a shortened text and, for those who may, the button to unpin. The
// card as a whole is a click target that leads to the message in the conversation.
Element entry(const Message& m, bool may_unpin) {
  Element name_row = tk::row<ChatMessage>({label(m.author.display_name, 14, true),
                                           tk::text(clock_time_label(m.created_at))
                                               .font(tk::Font::mono())
                                               .size(12)
                                               .line_height(1.3f)
                                               .style(&ui::muted_text_style)})
                         .spacing(10)
                         .align_items(Alignment::End);
  tk::Column<ChatMessage> column;
  column.spacing(4).width(Length::fill());
  column.push(std::move(name_row));
  column.push(plain(truncate_chars(m.content, excerpt_chars), 14).wrapping(tk::Wrapping::Word));
  // The button sends the pin message with the id of a message already pinned; there is no separate
  // tag for unpinning here.
  if (may_unpin) {
    column.push(tk::button(Element(plain(tr("Desafixar"), 12)))
                    .padding({2, 8})
                    .style(ui::ghost_button_style(true))
                    .on_press(message(MessageTag::pin, m.id)));
  }
  Element card = tk::container(Element(column)).width(Length::fill()).padding(12).style(&ui::surface_frame_style);
  return tk::mouse_area(std::move(card))
      .interaction(tk::Interaction::Pointer)
      .on_press(message(MessageTag::locate_message, m.id));
}

}  // namespace

std::optional<Element> pinned_panel_view(const ChatState& s) {
  // While the closing animation runs the panel is still built although pins_open is already false;
  // without that test it would vanish at once.
  if (!s.pins_open && !closing_layer(s.layer_animations, LayerKind::pins)) return std::nullopt;
  tk::Column<ChatMessage> body;
  body.padding(16).spacing(10).width(Length::fill());
  body.push(tk::row<ChatMessage>({icon(assets::icon_pin, 16).style(&ui::muted_text_style),
                                  tk::text(tr("Mensagens fixadas")).font(ui::heading_font()).size(18).line_height(1.3f)})
                .spacing(10)
                .align_items(Alignment::Center));
  // With no conversation open the lookup counts as not found, which shows the loading text. A
  // missing entry means not loaded yet, an empty list means nothing is pinned.
  const auto pins = s.open_conversation ? s.pins.find(*s.open_conversation) : s.pins.end();
  if (pins == s.pins.end()) {
    body.push(muted(tr("Carregando…")));
  } else if (pins->second.empty()) {
    body.push(muted(tr("Nenhuma mensagem fixada ainda.")));
  } else {
    // The right depends on the conversation and not on the message, so it is asked once for the
    // whole list.
    const bool may_unpin = may_pin_in_open_conversation(s);
    for (const Message& m : pins->second) body.push(entry(m, may_unpin));
  }
  // The panel is as tall as its content up to the maximum height; beyond that the list scrolls
  // inside it.
  Element panel = tk::container(Element(tk::scrollable(Element(body)).width(Length::fill())))
                      .id("pins-panel")
                      .width(Length::fixed(panel_width))
                      .max_height(panel_max_height)
                      .style(&ui::tooltip_box_style);
  return modal_frame(s, LayerKind::pins, std::move(panel), message(MessageTag::toggle_pins),
                     ModalPlacement::top_right(right_inset, top_inset));
}

}  // namespace tegul::chat::views
