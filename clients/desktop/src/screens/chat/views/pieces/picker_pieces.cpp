/*
 * Builds three small widgets for the picker: a chip that sends a GIF tab message, a menu entry
 * that sends whatever message it is given, and a padded status line that sends none. They hold no
 * state; the caller says which chip is selected.
 */
#include "screens/chat/views/pieces/picker_pieces.hpp"

#include "screens/chat/views/feed/gif.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {

using tk::Alignment;
using tk::Length;

Element gif_category_chip(std::string text, bool selected, std::uint8_t category) {
  GifMessage m;
  m.kind = GifMessage::Kind::tab;
  // The number is cast unchecked, so the caller must pass a value that GifTab defines.
  m.tab = static_cast<GifTab>(category);
  return tk::button(Element(plain(std::move(text), 12)))
      .padding({3, 10})
      .style(ui::selectable_chip_button_style(selected))
      .on_press(gif_message(std::move(m)));
}

Element picker_menu_item(char32_t glyph, std::string text, std::optional<ChatMessage> m) {
  Element row = tk::row<ChatMessage>({icon(glyph, 14).style(&ui::muted_text_style), plain(std::move(text), 13)})
                    .spacing(10)
                    .align_items(Alignment::Center);
  auto button = tk::button(std::move(row)).width(Length::fill()).padding({7, 10}).style(ui::menu_item_button_style(false));
  // Without a message no press handler is set, so the entry is still drawn but cannot be pressed.
  if (m) button.on_press(std::move(*m));
  return button;
}

Element picker_status_text(std::string text) {
  return tk::container(Element(plain(std::move(text), 13).style(&ui::muted_text_style)))
      .width(Length::fill())
      .padding(20)
      .center();
}

}  // namespace tegul::chat::views
