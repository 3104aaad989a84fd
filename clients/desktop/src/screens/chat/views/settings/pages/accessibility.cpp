// "Acessibilidade": the reading font and line spacing with a live preview,
// high contrast, underlined links, reduced motion, when GIFs play, and the
// keyboard shortcuts.
#include <array>

#include "assets/fonts.hpp"
#include "assets/icons.hpp"
#include "screens/chat/dialogs/shortcuts.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "settings/display.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/accent_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// One choice of reading font. It has no number of its own: its place in the table below is the
// value that font_card compares with the preference and sends when the card is pressed.
struct ReadingFont {
  std::string_view name;  // the two proper names are not translated
  // Tells font_card whether to pass the name through tr or to show it as written.
  bool translated;
  // The family name handed to tk::Font::named, for the card's title and sample and for the text of
  // the sample bubbles.
  std::string_view family;
  // Kept as the Portuguese source text and translated when the card is built, so the table can
  // stay constexpr.
  std::string_view description;
};
// The order is part of the meaning of the reading font preference: moving an entry would make a
// stored value select another font. A new entry also needs its own font_card call in
// accessibility_page, which lists the indices 0, 1 and 2 by hand.
constexpr std::array<ReadingFont, 3> fonts{{
    {"Padrão", true, assets::family_instrument_sans, "A fonte do Tegul."},
    {"Atkinson Hyperlegible", false, assets::family_atkinson_hyperlegible_next,
     "Baixa visão: cada letra com desenho único."},
    {"OpenDyslexic", false, assets::family_open_dyslexic, "Dislexia: base das letras mais pesada."},
}};
// Message text's line height by line spacing.
constexpr std::array<float, 3> spacing_line_height{1.56f, 1.8f, 2.05f};
// The side of the square at the left of a sample bubble; gif_row uses the same square for its
// icon.
constexpr float initials_side = 36;
// Used both to space the font cards and to work out whether three of them fit in a row, so the two
// cannot drift apart.
constexpr float card_gap = 10;
// The gap between the page's two columns, as counted when the width of one column is worked out in
// accessibility_page.
constexpr float pair_gap = 24;
// "OpenDyslexic" in its own bold face, the radio mark and the card's padding.
constexpr float font_card_min_width = 176;
// A column where the GIF choices, on three fifths of the row, keep their words whole.
constexpr float gif_row_beside_width = 640;

// Makes the message for an on/off setting, with the value sent as 0 or 1. The kind says which
// setting: on this page 2 is reduced motion, 5 high contrast, 8 underlined links and 9 GIF
// playback. The reading font, kind 6, is built in font_card instead, because its value is an index
// and not a switch.
ChatMessage option(std::uint8_t kind, bool value) {
  return message(MessageTag::appearance_setting, AppearanceSetting{kind, static_cast<std::uint8_t>(value), 0});
}

// Copies the name into a string for tk::Font::named; the weight matters for the card titles, which
// ask for the bold face, while sample text stays regular.
tk::Font family(std::string_view name, tk::Weight weight = tk::Weight::Regular) {
  return tk::Font::named(std::string(name), weight);
}

// Centres its content in a tinted square of fixed size, so the text beside it starts at the same
// place whether the square holds one letter, two letters or an icon.
Element initials_box(Element content) {
  return tk::container(std::move(content))
      .width(Length::fixed(initials_side))
      .height(Length::fixed(initials_side))
      .center()
      .style(&ui::accent_tint_box_style);
}

// A card of a reading font; side by side the cards share one height.
Element font_card(const ChatState& s, std::uint8_t value, bool in_row) {
  // The index is not checked here, so the value must be below the size of the table;
  // accessibility_page passes 0, 1 and 2.
  const ReadingFont& f = fonts[value];
  // Compared with the preference, which can differ from the font in display_settings until the
  // program is reopened. The mark therefore shows what was chosen, not necessarily what is in use.
  const bool selected = static_cast<std::uint8_t>(s.prefs.reading_font) == value;
  // The name is set in the bold face of its own family and fills the width, which pushes the radio
  // mark to the right edge of the card.
  Element head = tk::row<ChatMessage>({tk::text(f.translated ? tr(f.name) : std::string(f.name))
                                           .font(family(f.family, tk::Weight::Bold))
                                           .size(14)
                                           .line_height(1.3f)
                                           .width(Length::fill()),
                                       radio_indicator(selected)})
                     .align_items(Alignment::Center)
                     .width(Length::fill());
  // The sample line is drawn in the card's family and ends in characters that are easily confused,
  // such as I, l and 1 or O and 0, so the fonts can be compared on the shapes that matter.
  Element column = tk::column<ChatMessage>(
                       {std::move(head),
                        tk::text(tr("Bom dia! Vamos ao café às 9h? Il1 O0 bd pq")).font(family(f.family)).size(13.5f).line_height(1.45f).width(Length::fill()),
                        plain(tr(f.description), 12).style(&ui::muted_text_style).width(Length::fill())})
                       .spacing(8)
                       .width(Length::fill());
  // The whole card is the button. In a row it fills the height, so cards whose descriptions wrap
  // differently still end level; in a stack it shrinks to its content, as there is no neighbour to
  // match.
  return tk::button(std::move(column))
      .width(Length::fill())
      .height(in_row ? Length::fill() : Length::shrink())
      .padding(12)
      .style(ui::selectable_chip_button_style(selected))
      .on_press(message(MessageTag::appearance_setting, AppearanceSetting{6, value, 0}));
}

// The choice of when GIFs play: beside its caption in a wide column, under
// it where the choices would not hold their words on a line.
Element gif_row(const ChatState& s, float column) {
  // Both choices below derive their selected state from this one value, so exactly one of them is
  // marked.
  const bool autoplay = s.prefs.gif_autoplay;
  // The column passed in is the width of one column, not of the page. With two columns the page
  // must be 1304 wide before the choices move beside the caption: (1304 - 24) / 2 = 640.
  const bool beside = column >= gif_row_beside_width;
  // Beside the choices the caption takes two parts of the width and the strip three; stacked, each
  // takes the full width.
  Element caption = tk::column<ChatMessage>({plain(tr("GIFs animados"), 14), plain(tr("Na conversa"), 12.5f).style(&ui::muted_text_style)})
                        .spacing(2)
                        .width(beside ? Length::fill_portion(2) : Length::fill());
  Element strip = tk::container(choice_strip({{tr("Tocam sozinhos"), autoplay, option(9, true)},
                                              {tr("Ao passar o mouse"), !autoplay, option(9, false)}},
                                             true, 13))
                      .width(beside ? Length::fill_portion(3) : Length::fill());
  // Caption and strip are moved in both branches, but only the chosen branch runs, so each is
  // moved once. Neither may be used after this statement.
  Element inner = beside ? Element(tk::row<ChatMessage>({std::move(caption), std::move(strip)})
                                       .spacing(12)
                                       .align_items(Alignment::Center)
                                       .width(Length::fill()))
                         : Element(tk::column<ChatMessage>({std::move(caption), std::move(strip)}).spacing(10).width(Length::fill()));
  return tk::row<ChatMessage>({initials_box(Element(icon(assets::icon_sparkles, 17))), std::move(inner)})
      .spacing(14)
      .padding({13, 0})
      .align_items(Alignment::Center)
      .width(Length::fill());
}

}  // namespace

// Draws a message as a chat would show it, with the reading font and line spacing taken from the
// preferences on each build. A changed choice thus shows here at the next build, even though the
// note on the page says the font itself applies after reopening.
Element sample_chat_bubble(const ChatState& s, std::string name, std::string initials, std::string time, std::string text) {
  // Both preferences serve as table indices below, where a value past the end falls back to entry
  // 0 instead of reading outside the array. A spacing of 1 gives a line height of 1.8, which is 27
  // for text of size 15; a spacing of 3 would give the first entry, 1.56.
  const auto font = static_cast<std::size_t>(s.prefs.reading_font);
  const auto spacing = static_cast<std::size_t>(s.prefs.spacing);
  Element head = tk::row<ChatMessage>({label(std::move(name), 14, true), plain(std::move(time), 11.5f).style(&ui::muted_text_style)})
                     .spacing(8)
                     .align_items(Alignment::Center);
  // Only the message text takes the chosen font and spacing; the name and time above it keep their
  // own look.
  Element body = tk::text(std::move(text))
                     .font(family(fonts[font < fonts.size() ? font : 0].family))
                     .size(15)
                     .line_height(spacing_line_height[spacing < spacing_line_height.size() ? spacing : 0])
                     .width(Length::fill());
  return tk::row<ChatMessage>({initials_box(Element(label(std::move(initials), 13, true))),
                               tk::column<ChatMessage>({std::move(head), std::move(body)}).spacing(2).width(Length::fill())})
      .spacing(12)
      .width(Length::fill());
}

// Builds two lists of blocks, reading settings with their preview and then switches, and lets
// responsive_pair place them. The width is needed twice: for that placement and, through the
// column width worked out below, for the inner layout of the font cards and the GIF row.
Element accessibility_page(const ChatState& s, float width) {
  const auto& p = s.prefs;
  // The preview is built from sample_chat_bubble and goes first in the left list, above the font
  // and spacing choices whose effect it shows.
  Element preview = tk::container(Element(tk::column<ChatMessage>(
                                              {label(tr("PRÉVIA"), 11.5f, true).style(&ui::muted_text_style),
                                               sample_chat_bubble(s, "Marina Costa", "MC", "19:03", tr("Bom dia! Vamos ao café às 9h ou 10h?")),
                                               sample_chat_bubble(s, "Pedro", "P", "19:04", tr("Às 9h. Levo o bolo de milho."))})
                                              .spacing(12)
                                              .width(Length::fill())))
                        .width(Length::fill())
                        .padding({14, 16})
                        .style(&ui::card_well_style);
  // Side by side while each card holds its font's name on one line; one
  // under another in a narrower column.
  const float column = width >= two_column_width ? (width - pair_gap) / 2 : width;
  // Two gaps are taken off before dividing by three. A column of 548 is the narrowest that keeps
  // the row: (548 - 20) / 3 = 176. With two columns that means a page 1120 wide, as (1120 - 24) /
  // 2 = 548.
  const bool in_row = (column - 2 * card_gap) / 3 >= font_card_min_width;
  // All three cards get the same in_row value; it sets their height rule and must agree with the
  // row or column chosen next.
  std::vector<Element> font_cards{font_card(s, 0, in_row), font_card(s, 1, in_row), font_card(s, 2, in_row)};
  Element cards = in_row ? Element(tk::row<ChatMessage>(std::move(font_cards)).spacing(card_gap).width(Length::fill()))
                         : Element(tk::column<ChatMessage>(std::move(font_cards)).spacing(card_gap).width(Length::fill()));
  // Compares the chosen font with the one in display_settings. They differ after a new choice, and
  // the restart button shows; choosing the earlier font again makes them equal and the button goes
  // away.
  const bool restart = static_cast<std::uint8_t>(p.reading_font) != settings::display_settings().reading_font.load();
  // The row is filled by push because its last piece, the restart button, is optional. The text
  // takes the remaining width, so the button stands at the right edge when present.
  tk::Row<ChatMessage> note;
  note.spacing(10).align_items(Alignment::Center).width(Length::fill());
  note.push(icon(assets::icon_info, 15).style(&ui::accent_text_style));
  note.push(plain(tr("Nenhuma fonte serve para todo mundo. Para muita gente com dislexia, texto maior e mais espaço ajudam "
                     "tanto quanto a fonte. A fonte vale ao reabrir o Tegul."),
                  13)
                .line_height(1.45f)
                .width(Length::fill()));
  if (restart) note.push(small_button(assets::icon_refresh_cw, tr("Reiniciar agora"), message(MessageTag::restart_now)));
  Element note_box = tk::container(Element(note)).width(Length::fill()).padding({10, 14}).style(&ui::accent_callout_style);
  std::vector<Element> left{std::move(preview),
                            settings_group_heading(tr("Fonte")),
                            std::move(cards),
                            std::move(note_box),
                            settings_group_heading(tr("Espaçamento entre linhas")),
                            choice_strip(spacing_choices(static_cast<std::uint8_t>(p.spacing)), false, 13)};
  // The message only asks for the list of shortcuts to be shown; nothing but its kind is set.
  ChatShortcut list;
  list.kind = ChatShortcut::Kind::shortcut_list;
  // The lambdas given to kit_switch receive the new position and turn it into a message, so these
  // messages carry the value to set rather than a request to flip it. Reduced motion uses the same
  // kind of message as the other appearance settings.
  std::vector<Element> right{
      settings_group_heading(tr("Ver")),
      divided_card({settings_row(assets::icon_contrast, tr("Alto contraste"), tr("Bordas e textos fracos ficam mais fortes"),
                                 kit_switch(p.high_contrast, [](bool on) { return option(5, on); })),
                    settings_row(assets::icon_link, tr("Sublinhar links"), tr("Links nas mensagens com traço embaixo, além da cor"),
                                 kit_switch(p.underline_links, [](bool on) { return option(8, on); }))}),
      settings_group_heading(tr("Movimento")),
      divided_card({settings_row(assets::icon_zap, tr("Reduzir movimento"),
                                 tr("O mesmo ajuste de Aparência; segue também as animações do sistema"),
                                 kit_switch(p.reduce_motion, [](bool on) { return option(2, on); })),
                    gif_row(s, column)}),
      settings_group_heading(tr("Teclado")),
      divided_card({settings_row(assets::icon_keyboard, tr("Atalhos do teclado"), tr("Ctrl / mostra todos"),
                                 small_button(std::nullopt, tr("Ver atalhos"), message(MessageTag::shortcut, list)))}),
  };
  // This must be the same width that the column estimate above started from; with another value
  // the cards and the GIF row would be laid out for a column of the wrong size.
  return responsive_pair(width, std::move(left), std::move(right));
}

}  // namespace tegul::chat::views
