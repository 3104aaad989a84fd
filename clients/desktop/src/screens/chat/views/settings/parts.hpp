#pragma once
// The pieces every settings page is made of: group headings, cards of rows
// with a rule between each pair, the two columns that stack on a narrow
// page, rows that choose one of several values, the small buttons, titled
// cards, strips of choices, captions and the short lines of notes and
// checks. Texts come translated.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screens/chat/views/common.hpp"
#include "screens/chat/views/kit/settings.hpp"
#include "tk/widget/text.hpp"

namespace tegul::chat::views {

// Widths the pages choose their layout by.
inline constexpr float two_column_width = 760;
inline constexpr float block_spacing = 8;

// The short muted title above a card (13 px bold).
Element settings_group_heading(std::string text);
// A row of a card: padded at its sides by the card, or a flat row (a whole
// row made a button) whose hover colour spans the card's width.
struct CardRow {
  CardRow(Element e, bool flat_row = false) : element(std::move(e)), flat(flat_row) {}
  Element element;
  bool flat = false;
};
// A card of rows with a rule between each pair.
Element divided_card(std::vector<CardRow> rows);
// Two columns of blocks 8 px apart: side by side 24 px apart from 760 px
// of width, else the right one under the left one.
Element responsive_pair(float width, std::vector<Element> left, std::vector<Element> right);
// A page of one column of blocks, 8 px apart.
Element settings_column(std::vector<Element> blocks, float spacing = block_spacing);
// A whole row made a flat button: nothing at rest, the hover colour under
// the pointer; it sends the message.
CardRow flat_row(Element row, ChatMessage message);
// One choice of a setting: its title and description with a radio mark,
// the whole row a flat button that sends the choice.
CardRow settings_radio_row(std::string title, std::string description, bool selected, ChatMessage message);
// A compact button (12.5 px label, 5 × 12 padding): disabled without a message.
Element small_button(std::optional<char32_t> glyph, std::string text, std::optional<ChatMessage> message,
                     bool danger = false);
// A card with a title (16.5 px bold), an optional muted description and its content.
Element titled_section_card(std::string title, std::optional<std::string> description, Element content);

// One option of a strip of choices.
struct OptionChoice {
  std::string label;
  bool selected = false;
  ChatMessage message;
};
// A framed strip of choices 4 px apart: sized to their labels, or sharing
// the width equally when `fill`.
Element choice_strip(std::vector<OptionChoice> items, bool fill, float text_size = 13.5f);
// The choices of the colour mode, message density, line spacing and overlay
// size, in display order, the current one selected.
std::vector<OptionChoice> theme_mode_choices(std::uint8_t current);
std::vector<OptionChoice> density_choices(std::uint8_t current);
std::vector<OptionChoice> spacing_choices(std::uint8_t current);
std::vector<OptionChoice> overlay_size_choices(std::uint8_t current);

// A field's caption (13 px bold).
Element account_caption(std::string text);
// A rule line: a check glyph, green when met and muted otherwise, and the text.
Element check_mark_line(bool met, std::string text);
// A list line: the glyph in its colour and the text (13.5 px, line height 1.4).
Element glyph_text_line(char32_t glyph, tk::TextStyleFn colour, std::string text);
// A label at the left and its value at the right, the label muted when dimmed.
Element labelled_value_row(std::string label, std::string value, bool dimmed);
// "Você tem alterações não salvas." with "Desfazer" and "Salvar alterações";
// the save button is disabled without its message.
Element unsaved_changes_bar(ChatMessage undo, std::optional<ChatMessage> save);
// A muted note of the size and line height, filling the width.
Element settings_note(std::string text, float size = 12.5f, float line_height = 1.45f);

}  // namespace tegul::chat::views
