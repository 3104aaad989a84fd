// "Idioma": the interface language, or the system's.
#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "screens/chat/looks/settings_texts.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "themes/flags.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// The globe is 16 wide and the flags have their own width; centring both in a box of this width
// makes the titles of all rows start at the same place.
constexpr float flag_box = 24;

// Makes one choice that can be pressed on its radio mark or anywhere on the row, with the same
// message from both. The choice is the byte to store, either a language's index or the value for
// following the system.
CardRow language_option_row(std::uint8_t choice, Element flag, std::string title, std::string description, bool selected) {
  ChatMessage choose = message(MessageTag::language, choice);
  Element head = tk::row<ChatMessage>({tk::container(std::move(flag)).width(Length::fixed(flag_box)).center_x(),
                                       plain(std::move(title), 14)})
                     .spacing(8)
                     .align_items(Alignment::Center);
  Element text = tk::column<ChatMessage>({std::move(head), plain(std::move(description), 12.5f).style(&ui::muted_text_style).width(Length::fill())})
                     .spacing(3)
                     .width(Length::fill());
  // The radio mark takes the message here and flat_row takes it by move at the end, so this step
  // has to come first.
  Element row = tk::row<ChatMessage>({std::move(text), radio_button(selected, choose)})
                    .spacing(12)
                    .padding({10, 0})
                    .align_items(Alignment::Center)
                    .width(Length::fill());
  return flat_row(std::move(row), std::move(choose));
}

}  // namespace

Element language_page(const ChatState& s, float width) {
  // The preference as a byte, in the same numbering as the rows' choices, so each row finds out
  // whether it is selected by a plain comparison.
  const std::uint8_t stored = i18n::language_setting_byte(s.prefs.language);
  // Resolved on each build, only to name the language that following the system gives now; it
  // plays no part in the selection.
  const auto system = i18n::resolve_language(i18n::follow_system);
  std::vector<CardRow> rows;
  // When the system is followed, this row alone is marked. If the system resolves to Portuguese,
  // the row names Portuguese, but the Portuguese row below stays unmarked because the stored byte
  // is not its index.
  rows.push_back(language_option_row(
      i18n::follow_system, icon(assets::icon_globe, 16).style(&ui::accent_text_style), tr("Idioma do sistema"),
      i18n::fill_placeholders(tr("Agora: {idioma}"), {{"idioma", i18n::native_name(system)}}), stored == i18n::follow_system));
  // One index serves the flag, the native name, the display name and the stored choice, so the
  // languages must keep the same order in all of them.
  for (std::uint8_t l = 0; l < i18n::language_count; ++l) {
    Element flag = tk::image(toolkit_image(themes::language_flag_cached(l)))
                       .width(Length::fixed(themes::flag_width))
                       .height(Length::fixed(themes::flag_height));
    rows.push_back(language_option_row(l, std::move(flag), std::string(i18n::native_name(static_cast<i18n::Language>(l))),
                                       language_display_name(l), stored == l));
  }
  // The left side holds a single card with all the rows, the right side only the note.
  return responsive_pair(width, {divided_card(std::move(rows))},
                         {settings_note(tr("A troca vale na hora, sem reabrir o Tegul. Mensagens e nomes de servidores e canais não são "
                                           "traduzidos."),
                                        13.5f, 1.45f)});
}

}  // namespace tegul::chat::views
