// "Sobreposição": the in-game overlay: when and for whom it shows, names and
// muted people, its corner, size and background, and hiding it from the
// user's own screen share.
#include <algorithm>

#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/slider.hpp"
#include "tk/widget/space.hpp"
#include "ui/accent_styles.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// The box pictures the screen. Padding of 10 on each side leaves 236 by 116: two tiles of 52 leave
// 132 between them, and two rows of 28 leave 60 for the corner's name in the middle.
constexpr float corner_box_width = 256;
constexpr float corner_box_height = 136;
constexpr float tile_width = 52;
constexpr float tile_height = 28;

// Pairs the setting with its new value. The kinds used on this page are 0 for showing the overlay,
// 2 when it appears, 3 who appears, 4 names, 5 muted people, 6 the corner, 8 the background and 9
// hiding it from the share. A switch's bool arrives as 0 or 1.
ChatMessage overlay(std::uint8_t kind, std::uint8_t value) { return message(MessageTag::overlay_setting, TwoBytes{kind, value}); }

// Corners count from left to right and then down: 0 and 1 at the top, 2 and 3 at the bottom. The
// default covers 0 and also any value above 3.
std::string corner_label(std::uint8_t corner) {
  switch (corner) {
    case 1: return tr("Superior direito");
    case 2: return tr("Inferior esquerdo");
    case 3: return tr("Inferior direito");
    default: return tr("Superior esquerdo");
  }
}

// The kind is fixed at 2, so this row serves only the choice of when the overlay appears; the
// choice of who appears is built separately with kind 3.
CardRow option_card(std::uint8_t current, std::uint8_t index, std::string_view title, std::string_view description) {
  return settings_radio_row(tr(title), tr(description), current == index, overlay(2, index));
}

// The button has no text, only an empty space, so its size must be fixed here; the style marks the
// chosen corner.
Element corner_tile(std::uint8_t current, std::uint8_t corner) {
  return tk::button(Element(tk::space()))
      .width(Length::fixed(tile_width))
      .height(Length::fixed(tile_height))
      .padding(0)
      .style(ui::mode_tile_button_style(current == corner))
      .on_press(overlay(6, corner));
}

// Places the four tiles where the corners they stand for are, with the name of the chosen one
// between the two lines. The position of a tile and the number it sends both come from the
// argument of line, so they agree with corner_label.
Element corner_picker(std::uint8_t corner) {
  // Draws two neighbouring corners with a stretching space between them: line(0) gives corners 0
  // and 1, line(2) gives 2 and 3. The cast is needed because adding 1 to a byte yields an int.
  const auto line = [&](std::uint8_t first) {
    return tk::row<ChatMessage>({corner_tile(corner, first), Element(tk::space(Length::fill(), Length::shrink())),
                                 corner_tile(corner, static_cast<std::uint8_t>(first + 1))})
        .width(Length::fill());
  };
  // Fills the height left between the two lines of tiles, which holds the lower line at the bottom
  // edge of the box.
  Element middle = tk::container(Element(plain(corner_label(corner), 12.5f).style(&ui::muted_text_style)))
                       .width(Length::fill())
                       .height(Length::fill())
                       .center();
  return tk::container(Element(tk::column<ChatMessage>({line(0), std::move(middle), line(2)}).width(Length::fill()).height(Length::fill())))
      .width(Length::fixed(corner_box_width))
      .height(Length::fixed(corner_box_height))
      .padding(10)
      .style(&ui::card_well_style);
}

}  // namespace

// Reads every value from the overlay preferences and sends each change as a message without
// storing anything itself. The left list holds when and for whom the overlay shows, the right one
// its look and place.
Element overlay_page(const ChatState& s, float width) {
  const auto& o = s.prefs.overlay;
  // The two enums are turned into bytes so that they can be compared with the numbers the choices
  // send.
  const auto when = static_cast<std::uint8_t>(o.when);
  const auto who = static_cast<std::uint8_t>(o.who);
  // The switch that enables the overlay comes first, but the settings below it are built alike
  // whether it is on or off, so they can be arranged beforehand.
  std::vector<Element> left{
      divided_card({settings_row(assets::icon_layers, tr("Mostrar a sobreposição"), tr("Só durante uma chamada, com o Tegul em segundo plano"),
                                 kit_switch(o.enabled, [](bool on) { return overlay(0, on); }))}),
      settings_group_heading(tr("Quando aparece")),
      divided_card({option_card(when, 0, "Só com um jogo em tela cheia na frente", "Padrão. Some quando você volta para o Tegul."),
                    option_card(when, 1, "Sempre que o Tegul estiver em segundo plano", "Também por cima do navegador e de outros apps")}),
      settings_group_heading(tr("Quem aparece")),
      choice_strip({{tr("Todos na chamada"), who == 0, overlay(3, 0)}, {tr("Só quem fala"), who == 1, overlay(3, 1)}}, false, 13),
      divided_card({settings_row(assets::icon_type, tr("Mostrar os nomes"), {}, kit_switch(o.names, [](bool on) { return overlay(4, on); })),
                    settings_row(assets::icon_mic_off, tr("Mostrar quem desligou microfone ou áudio"), {},
                                 kit_switch(o.show_muted, [](bool on) { return overlay(5, on); }))}),
  };
  // The stored value is brought into 10 to 100 so that the handle starts within the slider's
  // range; a stored 5 would start at 10. In the callback the clamp comes before the narrowing to a
  // byte, since without it a value such as 300 would wrap to 44.
  Element opacity = tk::slider<ChatMessage>(10, 100, static_cast<int>(std::clamp<std::uint8_t>(o.opacity, 10, 100)),
                                            [](int v) { return overlay(8, static_cast<std::uint8_t>(std::clamp(v, 0, 255))); })
                        .step(5)
                        .height(Length::fixed(16))
                        .width(Length::fill())
                        .style(&ui::accent_slider_style);
  // Built ahead of the list and moved in as its last block. The text fills the width beside the
  // icon, so its long sentence wraps inside the box.
  Element note = tk::container(Element(tk::row<ChatMessage>(
                                           {icon(assets::icon_info, 15).style(&ui::muted_text_style),
                                            plain(tr("Aparece por cima de jogos em janela, sem bordas e em tela cheia; quem diz que um "
                                                     "jogo está em tela cheia é o gerenciador de janelas. O Tegul não entra no jogo, "
                                                     "então não mexe com anti-cheat."),
                                                  12.5f)
                                                .line_height(1.45f)
                                                .width(Length::fill())})
                                           .spacing(10)
                                           .width(Length::fill())))
                     .width(Length::fill())
                     .padding({10, 14})
                     .style(&ui::card_well_style);
  // The order of the list is the order on the page, so the slider has to follow directly after the
  // row with its caption and percentage. The shortcut row shows a keycap and has no control to
  // press; the size choices come with their own messages from overlay_size_choices.
  std::vector<Element> right{
      tk::column<ChatMessage>({settings_group_heading(tr("Posição")), plain(tr("Clique num canto"), 12.5f).style(&ui::muted_text_style)}),
      corner_picker(static_cast<std::uint8_t>(o.corner)),
      settings_group_heading(tr("Tamanho")),
      choice_strip(overlay_size_choices(static_cast<std::uint8_t>(o.size)), false, 13),
      tk::row<ChatMessage>({plain(tr("Fundo"), 13.5f).width(Length::fill()), label(std::to_string(o.opacity) + "%", 13, true)})
          .align_items(Alignment::Center)
          .width(Length::fill()),
      std::move(opacity),
      divided_card({settings_row(assets::icon_keyboard, tr("Mostrar ou esconder"), {}, shortcut_keycap("Ctrl Shift O")),
                    settings_row(assets::icon_eye, tr("Esconder da minha transmissão de tela"), tr("Quem assiste sua tela não vê a sobreposição"),
                                 kit_switch(o.hide_in_share, [](bool on) { return overlay(9, on); }))}),
      std::move(note),
  };
  return responsive_pair(width, std::move(left), std::move(right));
}

}  // namespace tegul::chat::views
