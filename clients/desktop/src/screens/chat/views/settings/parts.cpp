/*
 * Turns texts, flags and messages into the finished elements that settings pages are put together
 * from. Nothing here keeps state: the values come in as arguments, the selected or enabled look is
 * worked out from them, and a press reports back through the ChatMessage that was placed in the
 * button. Rows are wrapped as CardRow and gathered by divided_card, whose padding depends on the
 * row's flat mark. The choice functions pair each value with the message that sets it, and
 * choice_strip draws such a list. Elements are taken by value and moved into their parent, so a
 * caller hands them over for good.
 */
#include "screens/chat/views/settings/parts.hpp"

#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/fonts.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float heading_size = 13;
constexpr tk::Padding heading_padding{6, 0, 0, 2};
constexpr tk::Padding card_padding{0, 16};
constexpr float pair_gap = 24;
// Must match card_padding at the sides: divided_card leaves flat rows unpadded, so the button
// supplies the same 16 px and its content lines up with the other rows and the dividers.
constexpr tk::Padding flat_row_padding{0, 16};
constexpr float small_label = 12.5f;
constexpr float small_glyph = 13;
constexpr tk::Padding small_padding{5, 12};
constexpr tk::Padding titled_padding{18, 20};
constexpr float titled_size = 16.5f;
constexpr float strip_spacing = 4;
constexpr float check_glyph = 12;
constexpr float bar_spacing = 10;
constexpr float bar_beside_width = 540;

// Moves each block out of its own copy of the list, so the loop needs non-const references. An
// empty list gives an empty column that still fills the width.
Element column_of(std::vector<Element> blocks, float spacing) {
  tk::Column<ChatMessage> column;
  column.spacing(spacing).width(Length::fill());
  for (Element& b : blocks) column.push(std::move(b));
  return column;
}

// Translates the text itself, so callers pass the untranslated words. The message is what a press
// on this option sends.
OptionChoice choice(std::string_view text, bool selected, ChatMessage message) {
  return {tr(text), selected, std::move(message)};
}

// Packs one setting change: the kind says which setting, the value its new state. In these
// functions theme_mode_choices sends kind 4 and spacing_choices kind 7.
ChatMessage appearance(std::uint8_t kind, std::uint8_t value) {
  return message(MessageTag::appearance_setting, AppearanceSetting{kind, value, 0});
}

}  // namespace

Element settings_group_heading(std::string text) {
  return tk::container(Element(label(std::move(text), heading_size, true).style(&ui::muted_text_style)))
      .padding(heading_padding);
}

// Dividers go before each row but the first, so three rows get two rules, and one row or none gets
// no rule.
Element divided_card(std::vector<CardRow> rows) {
  tk::Column<ChatMessage> column;
  column.width(Length::fill());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) column.push(tk::container(ui::hairline_divider<ChatMessage>()).padding(card_padding).width(Length::fill()));
    // A flat row goes in bare so its button, and with it the hover colour, reaches both edges of
    // the card. Padding it here as well would indent its content twice.
    if (rows[i].flat) {
      column.push(std::move(rows[i].element));
    } else {
      column.push(tk::container(std::move(rows[i].element)).padding(card_padding).width(Length::fill()));
    }
  }
  return tk::container(Element(column)).width(Length::fill()).style(&ui::card_well_style);
}

// Both columns are built before the width is looked at, so the two layouts hold the same blocks.
// At exactly 760 they stand side by side, each filling its share of the row.
Element responsive_pair(float width, std::vector<Element> left, std::vector<Element> right) {
  Element a = column_of(std::move(left), block_spacing);
  Element b = column_of(std::move(right), block_spacing);
  if (width >= two_column_width)
    return tk::row<ChatMessage>({std::move(a), std::move(b)}).spacing(pair_gap).width(Length::fill());
  // Stacked, the gap between the columns equals the gap between blocks, so the two lists read as
  // one.
  return tk::column<ChatMessage>({std::move(a), std::move(b)}).spacing(block_spacing).width(Length::fill());
}

Element settings_column(std::vector<Element> blocks, float spacing) { return column_of(std::move(blocks), spacing); }

// The true in the result is what tells divided_card to leave the padding to this button.
CardRow flat_row(Element row, ChatMessage message) {
  Element button = tk::button(std::move(row))
                       .width(Length::fill())
                       .padding(flat_row_padding)
                       .style(ui::list_row_button_style(false))
                       .on_press(std::move(message));
  return {std::move(button), true};
}

CardRow settings_radio_row(std::string title, std::string description, bool selected, ChatMessage message) {
  // The radio mark gets a copy of the message and the row's button the original, so a press on
  // either sends the same choice. The copy has to be taken before the move on the next line.
  Element row = settings_row(std::nullopt, std::move(title), std::move(description), radio_button(selected, message));
  return flat_row(std::move(row), std::move(message));
}

// An absent glyph leaves just the label, with no gap in its place. The danger flag changes the
// button's style alone, not whether it can be pressed.
Element small_button(std::optional<char32_t> glyph, std::string text, std::optional<ChatMessage> message, bool danger) {
  tk::Row<ChatMessage> content;
  content.spacing(6).align_items(Alignment::Center);
  if (glyph) content.push(icon(*glyph, small_glyph));
  content.push(label(std::move(text), small_label, true));
  auto button = tk::button(Element(content))
                    .padding(small_padding)
                    .style(danger ? ui::tinted_button_style(true, false) : ui::secondary_button_style(false));
  // A button given no on_press is disabled, so an absent message is how callers switch it off.
  if (message) button.on_press(std::move(*message));
  return button;
}

Element titled_section_card(std::string title, std::optional<std::string> description, Element content) {
  tk::Column<ChatMessage> head;
  // The title and description stand 3 px apart in a column of their own, so the 16 px gap below
  // separates the content from both together.
  head.spacing(3).width(Length::fill());
  head.push(label(std::move(title), titled_size, true));
  if (description) head.push(plain(std::move(*description), 12.5f).style(&ui::muted_text_style).width(Length::fill()));
  return tk::container(Element(tk::column<ChatMessage>({Element(head), std::move(content)}).spacing(16).width(Length::fill())))
      .width(Length::fill())
      .padding(titled_padding)
      .style(&ui::hairline_card_style);
}

// To share the width, each level has to fill: the frame, the row, the chip and the centred box
// around the label. If one of them shrank to its content, the chips inside it could no longer
// divide the strip equally.
Element choice_strip(std::vector<OptionChoice> items, bool fill, float text_size) {
  tk::Row<ChatMessage> row;
  row.spacing(strip_spacing);
  if (fill) row.width(Length::fill());
  for (OptionChoice& item : items) {
    Element text = label(std::move(item.label), text_size, true);
    // Unfilled chips take the label as it is, since a box that fills the width would stretch them.
    Element content = fill ? Element(tk::container(std::move(text)).width(Length::fill()).center_x()) : std::move(text);
    auto chip = tk::button(std::move(content))
                    .padding({7, 12})
                    .style(ui::option_button_style(item.selected))
                    .on_press(std::move(item.message));
    if (fill) chip.width(Length::fill());
    row.push(std::move(chip));
  }
  auto frame = tk::container(Element(row)).padding(3).style(&ui::card_well_style);
  if (fill) frame.width(Length::fill());
  return frame;
}

std::vector<OptionChoice> theme_mode_choices(std::uint8_t current) {
  return {choice("Escuro", current == 0, appearance(4, 0)), choice("Claro", current == 1, appearance(4, 1)),
          choice("Sistema", current == 2, appearance(4, 2))};
}

// The values are not positions in the strip: 1 comes first and 0 second, so a current of 0 selects
// the middle chip. A current outside 0 to 2 selects none.
std::vector<OptionChoice> density_choices(std::uint8_t current) {
  const auto density = [](std::uint8_t v) { return message(MessageTag::density, v); };
  return {choice("Linhas", current == 1, density(1)), choice("Balões", current == 0, density(0)),
          choice("Compacta", current == 2, density(2))};
}

std::vector<OptionChoice> spacing_choices(std::uint8_t current) {
  return {choice("Normal", current == 0, appearance(7, 0)), choice("Mais", current == 1, appearance(7, 1)),
          choice("Bastante", current == 2, appearance(7, 2))};
}

std::vector<OptionChoice> overlay_size_choices(std::uint8_t current) {
  // The 7 travels under overlay_setting, so it is a different setting from the kind 7 that
  // spacing_choices sends under appearance_setting.
  const auto size = [](std::uint8_t v) { return message(MessageTag::overlay_setting, TwoBytes{7, v}); };
  return {choice("Pequeno", current == 0, size(0)), choice("Médio", current == 1, size(1)),
          choice("Grande", current == 2, size(2))};
}

Element account_caption(std::string text) { return label(std::move(text), 13, true); }

// Only the glyph's colour tells met from unmet; the glyph and the muted text stay the same, so a
// line does not shift when its rule becomes met.
Element check_mark_line(bool met, std::string text) {
  return tk::row<ChatMessage>(
             {icon(assets::icon_check, check_glyph).style(met ? tk::TextStyleFn(&ui::success_text_style) : &ui::muted_text_style),
              plain(std::move(text), 12.5f).style(&ui::muted_text_style)})
      .spacing(4)
      .align_items(Alignment::Center);
}

Element glyph_text_line(char32_t glyph, tk::TextStyleFn colour, std::string text) {
  // The glyph's 15 px with 2 px above and below make 19, close to the text's line of 13.5 × 1.4 =
  // 18.9. With both aligned to the start, the glyph sits level with the first line when the text
  // wraps.
  return tk::row<ChatMessage>({tk::container(Element(icon(glyph, 15).style(std::move(colour)))).padding({2, 0}),
                               plain(std::move(text), 13.5f).line_height(1.4f).width(Length::fill())})
      .spacing(10)
      .align_items(Alignment::Start)
      .width(Length::fill());
}

// The first parameter cannot be called label as in the header, because that name would hide the
// label function called in the body.
Element labelled_value_row(std::string text, std::string value, bool dimmed) {
  return tk::row<ChatMessage>(
             {label(std::move(text), 13, true).style(dimmed ? tk::TextStyleFn(&ui::muted_text_style) : &ui::body_text_style),
              Element(tk::space(Length::fill(), Length::shrink())),
              label(std::move(value), 12.5f, true).style(&ui::muted_text_style)})
      .align_items(Alignment::Center)
      .width(Length::fill());
}

Element unsaved_changes_bar(ChatMessage undo, std::optional<ChatMessage> save) {
  // Takes an optional message so that both buttons share one builder: undo always passes one and
  // is always enabled, while save is disabled when its message is absent.
  const auto button = [](std::string text, std::optional<ChatMessage> m, tk::ButtonStyleFn style) {
    auto b = tk::button(Element(tk::container(Element(label(std::move(text), 13, true))).height(Length::fill()).center_y()))
                 .height(Length::fixed(34))
                 .padding({0, 14})
                 .style(std::move(style));
    if (m) b.on_press(std::move(*m));
    return Element(b);
  };
  Element text = plain(tr("Você tem alterações não salvas."), 13.5f).width(Length::fill());
  tk::Row<ChatMessage> buttons = tk::row<ChatMessage>({button(tr("Desfazer"), std::move(undo), ui::ghost_button_style(false)),
                                                       button(tr("Salvar alterações"), std::move(save), ui::primary_button_style(8))});
  buttons.spacing(bar_spacing).align_items(Alignment::Center);
  // The text stands beside the buttons; where the bar is too narrow for
  // that (the smallest window, a long language) it goes above them, so no
  // word of it breaks, and a button that finds no room beside the other
  // (larger text) goes under it, whole.
  Element content = tk::responsive<ChatMessage>([text, buttons](tk::Size size) -> Element {
                      // The width measured is the room inside the bar's side padding of 10 + 16,
                      // so the bar itself has to be 566 px wide before the text and buttons share
                      // a line.
                      if (size.width >= bar_beside_width)
                        return tk::row<ChatMessage>({text, Element(buttons)}).spacing(bar_spacing).align_items(Alignment::Center).width(Length::fill());
                      // The captured row is const inside this lambda and may be needed again at
                      // the next resize, so the wrapping is set on a copy.
                      tk::Row<ChatMessage> below = buttons;
                      below.wrap(bar_spacing);
                      return tk::column<ChatMessage>({text, tk::container(Element(below)).width(Length::fill()).align_x(Alignment::End)})
                          .spacing(bar_spacing)
                          .width(Length::fill());
                    })
                        .height(Length::shrink());
  return tk::container(std::move(content)).width(Length::fill()).padding({8, 10, 8, 16}).style(&ui::raised_notice_style).id("unsaved-bar");
}

// Filling the width lets a long note wrap within its column.
Element settings_note(std::string text, float size, float line_height) {
  return plain(std::move(text), size).line_height(line_height).style(&ui::muted_text_style).width(Length::fill());
}

}  // namespace tegul::chat::views
