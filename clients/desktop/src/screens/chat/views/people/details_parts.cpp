/*
 * Estimates how wide a label will be drawn, turns that estimate into one font size for a row of
 * buttons, and builds the panel's headings, tiles, buttons and menu rows. The room functions say
 * how much of a button is left for its label, fitted_size finds the size at which the row's
 * longest label fits that room, and the tile and danger builders draw with it. The room functions
 * repeat the paddings and glyph sizes of those builders, so the two sides have to change together.
 * Nothing is kept between calls.
 */
#include "screens/chat/views/people/details_parts.hpp"

#include <algorithm>
#include <utility>

#include "i18n/tr.hpp"
#include "models/unicode.hpp"
#include "screens/chat/text.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/side_panel_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views::people {
namespace {

using tk::Alignment;
using tk::Length;

// Height at normal text size; details_action_tile multiplies it by `grown`, so 1.5 gives 81.
constexpr float tile_height = 54;
constexpr float danger_height = 34;
// Shared by the tile's padding and tile_label_room, which keeps the estimate in step with the
// drawing.
constexpr float tile_side_padding = 2;
constexpr float danger_glyph = 15, danger_gap = 6;
// The mean advance of a letter of the bold label font, in ems: Latin
// letters, the other alphabets (Cyrillic, Greek) and ideographs.
constexpr float latin_advance = 0.56f, alphabet_advance = 0.67f, ideograph_advance = 1.0f;
// The floor for both the estimate in fitted_size and the final fit in details_row_label.
constexpr float smallest_label = 8;

}  // namespace

// Adds up one average advance per character, in ems, and scales the sum once. Five Latin letters
// at size 13 come to 5 * 0.56 * 13 = 36.4. The loop has no step of its own: next_scalar moves
// `pos` past each character.
float estimated_label_width(std::string_view text, float size) {
  float ems = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = models::next_scalar(text, pos);
    // Tested from the highest range down, so the order matters. Digits, spaces and punctuation
    // below 0x370 count as Latin letters.
    ems += c >= 0x2e80 ? ideograph_advance : c >= 0x370 ? alphabet_advance : latin_advance;
  }
  return ems * size;
}

// The estimate grows linearly with the size, so measuring at size 1 gives the ems, and width / ems
// is the largest size that fits. With nominal 13 and width 50, ten Latin letters are 5.6 ems and
// give about 8.9; twenty would give about 4.5 and are raised to 8.
float fitted_size(const std::vector<std::string>& texts, float nominal, float width) {
  float size = nominal;
  for (const std::string& text : texts) {
    const float at_one = estimated_label_width(text, 1);
    // An empty text would divide by zero, and a width of zero or less would give a useless size;
    // both leave the size as it is.
    if (at_one > 0 && width > 0) size = std::min(size, width / at_one);
  }
  return std::max(size, smallest_label);
}

tk::Text details_row_label(std::string text, float size) { return label(std::move(text), size, true).fit(smallest_label).elide(); }

// Takes off the padding on both sides and 2 more to spare: a tile 100 wide leaves 94.
float tile_label_room(float width) { return width - 2 * tile_side_padding - 2; }
// Takes off the glyph, the gap after it and 8 to spare: a button 100 wide leaves 71.
float danger_label_room(float width) { return width - danger_glyph - danger_gap - 8; }

Element details_muted_text(std::string text) { return plain(std::move(text), 13).line_height(1.4f).style(&ui::muted_text_style); }

Element details_small_heading(std::string text) { return label(std::move(text), 12.5f, true).style(&ui::muted_text_style); }

Element details_section_header(std::string title, std::optional<ChatMessage> see_all) {
  tk::Row<ChatMessage> row;
  row.align_items(Alignment::Center).width(Length::fill());
  // The title takes the free width, which pushes the link to the far end.
  row.push(label(std::move(title), 12, true).style(&ui::muted_text_style).width(Length::fill()));
  if (see_all)
    row.push(tk::button(Element(label(tr("Ver tudo"), 12, true))).padding(0).style(&ui::accent_link_button_style).on_press(std::move(*see_all)));
  return tk::container(Element(row)).width(Length::fill()).padding({14, 18, 6, 18});
}

Element details_action_tile(char32_t glyph, std::string text, ChatMessage press, float size, std::string id, float grown) {
  // The glyph takes its own height only: with a taller line the label would
  // run past the tile's padding and lose its descenders to the clip.
  Element face = tk::container(Element(tk::column<ChatMessage>({icon(glyph, 17).line_height(1.0f).center(),
                                                                details_row_label(std::move(text), size)})
                                           .spacing(3)
                                           .align_items(Alignment::Center)))
                     .width(Length::fill())
                     .height(Length::fill())
                     .center()
                     .clip(true);
  Element button = tk::button(std::move(face))
                       .width(Length::fill())
                       .height(Length::fixed(tile_height * grown))
                       .padding({9, tile_side_padding})
                       .style(&ui::neutral_frame_button_style)
                       .on_press(std::move(press));
  // The id goes on the outer container, which also takes the tile's share of the row.
  return tk::container(std::move(button)).id(std::move(id)).width(Length::fill());
}

Element details_danger_button(char32_t glyph, std::string text, ChatMessage press, float size) {
  Element face = tk::container(Element(tk::row<ChatMessage>({icon(glyph, danger_glyph), details_row_label(std::move(text), size)})
                                           .spacing(danger_gap)
                                           .align_items(Alignment::Center)))
                     .width(Length::fill())
                     .height(Length::fill())
                     .center()
                     .clip(true);
  return tk::button(std::move(face))
      .width(Length::fill())
      .height(Length::fixed(danger_height))
      .padding(0)
      .style(&ui::danger_text_button_style)
      .on_press(std::move(press));
}

Element details_menu_item(char32_t glyph, std::string text, ChatMessage press, bool danger) {
  // Both stay tk::Text until the row is built, so that the colour can still be set on them below.
  tk::Text mark = icon(glyph, 15).center();
  tk::Text words = plain(std::move(text), 13);
  if (danger) {
    mark.style(&ui::soft_danger_text_style);
    words.style(&ui::soft_danger_text_style);
  } else {
    mark.style(&ui::body_text_style);
    words.style(&ui::body_text_style);
  }
  return tk::button(Element(tk::row<ChatMessage>({Element(mark), Element(words)}).spacing(10).align_items(Alignment::Center)))
      .width(Length::fill())
      .padding({9, 10})
      .style(ui::menu_row_button_style(false))
      .on_press(std::move(press));
}

}  // namespace tegul::chat::views::people
