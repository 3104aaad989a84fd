/*
 * Builds dialog cards and the controls that go in them, from the caller's texts, messages and
 * elements, and keeps no state. The calls nest: confirm_dialog makes the hint and hands on to
 * dialog_with_actions, which adds the footer and hands on to dialog_card, which adds the heading,
 * the scroll and the border. Title rows, paragraphs, buttons and the counted text box are separate
 * pieces that a caller places in a body or footer.
 */
#include "screens/chat/views/kit/dialogs.hpp"

#include <algorithm>

#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/control_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/fonts.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// No padding below, because the 22 at the top of body_padding already parts heading and body. Both
// use 22 on the left, so their texts line up.
constexpr tk::Padding heading_padding{16, 20, 0, 22};
constexpr float heading_glyph = 14;
constexpr float heading_label = 11.5f;
constexpr float heading_gap = 7;
constexpr tk::Padding body_padding{22, 20, 18, 22};
constexpr float body_spacing = 14;
constexpr tk::Padding footer_padding{14, 20};
constexpr float footer_spacing = 10;
constexpr float title_size = 19;
// Used for the button and for the container of its content alike; the two have to agree for the
// label to sit in the middle.
constexpr float button_height = 38;
constexpr tk::Padding button_padding{0, 16};
constexpr float button_glyph = 16;
constexpr float button_label = 14;
constexpr float button_gap = 6;
constexpr float hint_size = 12.5f;
constexpr float paragraph_size = 14;
constexpr float paragraph_line_height = 1.45f;
// The bar of a card that scrolls, thin enough for the card's side padding.
constexpr tk::Scrollbar card_scrollbar{4, 3, 4};

// The title fills the width, which pushes the close button to the right end. The button is a
// square of the given side with no padding, so the glyph is centred by the container alone: 17 in
// 34, or 16 in 30 for the compact row.
Element title_row(std::string title, ChatMessage close, float side, float glyph) {
  Element button = tk::button(Element(tk::container(Element(icon(assets::icon_x, glyph)))
                                          .width(Length::fill())
                                          .height(Length::fill())
                                          .center()))
                       .width(Length::fixed(side))
                       .height(Length::fixed(side))
                       .padding(0)
                       .style(ui::ghost_button_style(false))
                       .on_press(std::move(close));
  Element text =
      tk::text(std::move(title)).font(ui::heading_font()).size(title_size).line_height(1.3f).width(Length::fill());
  return tk::row<ChatMessage>({std::move(text), std::move(button)}).spacing(10).align_items(Alignment::Center);
}

// A footer button's content, centred in its 38 px height.
Element button_content(Element content) {
  return tk::container(std::move(content)).height(Length::fixed(button_height)).center_y();
}

}  // namespace

// The width is fixed and the height is left to the content. Heading and body go into the scroll
// together, so the heading moves with the rest when the card is too tall for its room.
Element dialog_card(const DialogHeading& heading, Element body, float width) {
  const tk::TextStyleFn colour = heading.danger ? tk::TextStyleFn(&ui::danger_text_style) : &ui::accent_text_style;
  Element line = tk::row<ChatMessage>({icon(heading.glyph, heading_glyph).style(colour),
                                       label(heading.label, heading_label, true).style(colour)})
                     .spacing(heading_gap)
                     .align_items(Alignment::Center)
                     .padding(heading_padding);
  Element content = card_content(Element(tk::column<ChatMessage>({std::move(line), std::move(body)}).width(Length::fill())));
  // Clipped, so that a row the card's scroll cuts stops inside its border.
  return tk::container(std::move(content)).width(Length::fixed(width)).clip(true).style(&ui::dialog_card_style);
}

Element card_content(Element content) {
  return tk::scrollable(std::move(content)).vertical_scrollbar(card_scrollbar).width(Length::fill());
}

// The footer becomes part of the body given to dialog_card, so it scrolls along with the content
// and does not stay fixed at the bottom.
Element dialog_with_actions(const DialogHeading& heading, tk::Column<ChatMessage> body, Element extra,
                            std::vector<Element> buttons, float width) {
  // Set here on the caller's column, replacing any spacing, padding or width it already had.
  body.spacing(body_spacing).padding(body_padding).width(Length::fill());
  tk::Row<ChatMessage> footer;
  footer.spacing(footer_spacing).align_items(Alignment::Center).width(Length::fill());
  // Filling the width, this container pushes the buttons to the right end even when extra is
  // empty. They follow in the order of the vector.
  footer.push(tk::container(std::move(extra)).width(Length::fill()));
  for (Element& b : buttons) footer.push(std::move(b));
  Element content = tk::column<ChatMessage>(
      {Element(body), ui::divider_horizontal<ChatMessage>(),
       tk::container(Element(footer)).width(Length::fill()).padding(footer_padding).style(&ui::plain_container_style)});
  return dialog_card(heading, std::move(content), width);
}

Element confirm_dialog(const DialogHeading& heading, tk::Column<ChatMessage> body, std::optional<std::string> hint,
                       std::vector<Element> buttons, float width) {
  // Without a hint a space stands in: it fills the width but adds no height of its own, so the
  // buttons alone set the height of the footer.
  Element extra = hint ? Element(plain(std::move(*hint), hint_size).style(&ui::muted_text_style).width(Length::fill()))
                       : Element(tk::space(Length::fill(), Length::shrink()));
  return dialog_with_actions(heading, std::move(body), std::move(extra), std::move(buttons), width);
}

Element dialog_title_row(std::string title, ChatMessage close) { return title_row(std::move(title), std::move(close), 34, 17); }

Element compact_dialog_title_row(std::string title, ChatMessage close) {
  return title_row(std::move(title), std::move(close), 30, 16);
}

Element dialog_paragraph(std::string text) { return dialog_paragraph(std::move(text), paragraph_size); }

Element dialog_paragraph(std::string text, float size) {
  return plain(std::move(text), size)
      .line_height(paragraph_line_height)
      .style(&ui::muted_text_style)
      .width(Length::fill());
}

// Glyph and message are both optional. Without a glyph the label stands alone, and the row's
// spacing has nothing to part.
Element action_button(std::optional<char32_t> glyph, std::string text, std::optional<ChatMessage> message,
                      bool danger) {
  tk::Row<ChatMessage> content;
  content.spacing(button_gap).align_items(Alignment::Center);
  if (glyph) content.push(icon(*glyph, button_glyph));
  content.push(label(std::move(text), button_label, true));
  auto button = tk::button(button_content(Element(content)))
                    .height(Length::fixed(button_height))
                    .padding(button_padding)
                    .style(danger ? tk::ButtonStyleFn(&ui::danger_button_style) : ui::primary_button_style(8));
  // Without a message the button is still drawn but gets no press handler, so a caller can show an
  // action that is not available yet.
  if (message) button.on_press(std::move(*message));
  return button;
}

// Has the same height, padding and label size as action_button, so the two line up side by side in
// a footer.
Element secondary_action_button(std::string text, ChatMessage message) {
  return tk::button(button_content(Element(label(std::move(text), button_label, true))))
      .height(Length::fixed(button_height))
      .padding(button_padding)
      .style(ui::secondary_button_style(false))
      .on_press(std::move(message));
}

Element cancel_button(ChatMessage message) { return secondary_action_button(tr("Cancelar"), std::move(message)); }

// The counter is stacked over the field and aligned to the bottom right, so it takes no room from
// the text. The height is that of the whole box, inset included.
Element counted_text_box(tk::TextInput<ChatMessage> field, std::string count, float height, std::uint16_t text_scale) {
  constexpr float text_size = 14, inset = 12;
  // The height of one line at the user's text scale, from the size times a line height of 1.3: 14
  // gives 18.2 before scaling.
  const float line = text_room(text_scale, text_size * 1.3f);
  // Padding below the line stretches the field to the inside of the box. With a height of 96 and a
  // line of 18.2 it is 96 - 24 - 18.2 = 53.8. With a height of 40 the result would be -2.2, so it
  // is held at 0.
  Element input = field.size(text_size)
                      .padding({0, 0, std::max(0.f, height - 2 * inset - line), 0})
                      .width(Length::fill())
                      .style(&ui::bare_input_style);
  Element counter = tk::container(Element(plain(std::move(count), 12).style(&ui::muted_text_style)))
                        .width(Length::fill())
                        .height(Length::fill())
                        .align_x(Alignment::End)
                        .align_y(Alignment::End);
  return tk::container(Element(tk::stack<ChatMessage>({std::move(input), std::move(counter)})))
      .width(Length::fill())
      .height(Length::fixed(height))
      .padding(inset)
      .style(&ui::card_well_style);
}

}  // namespace tegul::chat::views
