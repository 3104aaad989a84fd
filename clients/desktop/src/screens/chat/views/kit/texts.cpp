/*
 * Lays out short, mostly muted texts for places that have nothing else to show, and for headings
 * and hints. The pane messages go through muted for their look and centred for their place, and
 * differ only in size. The others build their own container or row, since they need a fixed
 * height, a set distance from the top or a glyph.
 */
#include "screens/chat/views/kit/texts.hpp"

#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/fonts.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// The 180 px at the top place the hint at a fixed distance below the list's start, whatever the
// list's height.
constexpr tk::Padding empty_list_padding{180, 16, 0, 16};
constexpr tk::Padding card_title_padding{10, 12};

tk::Text muted(std::string text, float size) { return plain(std::move(text), size).style(&ui::muted_text_style); }

// Filling both directions is what gives the content room to be centred in; a container shrunk to
// its content would leave it at the start.
Element centred(Element content) {
  return tk::container(std::move(content)).width(Length::fill()).height(Length::fill()).center();
}

}  // namespace

Element empty_state_text(std::string text) {
  // align_x centres the lines of a wrapped text against each other; the container centres the
  // block as a whole.
  return centred(muted(std::move(text), 14).align_x(Alignment::Center));
}

Element centered_status_text(std::string text) {
  return centred(muted(std::move(text), 15).align_x(Alignment::Center));
}

Element empty_conversations_hint() {
  Element column = tk::column<ChatMessage>({icon(assets::icon_message_square, 22).style(&ui::muted_text_style),
                                            muted(tr("Suas conversas aparecem aqui."), 12.5f)})
                       .spacing(8)
                       .align_items(Alignment::Center);
  return tk::container(std::move(column)).width(Length::fill()).padding(empty_list_padding).center_x();
}

Element picker_message(std::string_view text, float height) {
  return tk::container(Element(muted(std::string(text), 13).line_height(1.4f).align_x(Alignment::Center)))
      .width(Length::fill())
      .height(Length::fixed(height))
      .padding({0, 16})
      .center();
}

Element server_settings_card_title(std::string title, std::string_view line) {
  Element column = tk::column<ChatMessage>({label(std::move(title), 20, true), muted(std::string(line), 11.5f)})
                       .spacing(2);
  return tk::container(std::move(column)).padding(card_title_padding).style(&ui::card_well_style);
}

Element hint_row(char32_t glyph, std::string text) {
  return tk::row<ChatMessage>({icon(glyph, 14).style(&ui::muted_text_style), muted(std::move(text), 12.5f)})
      .spacing(7)
      .align_items(Alignment::Center);
}

}  // namespace tegul::chat::views
