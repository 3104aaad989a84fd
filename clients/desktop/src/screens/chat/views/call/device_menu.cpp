/*
 * Draws a button and, while it is open, a card of audio settings anchored to it. The card keeps no
 * state of its own: it is drawn from the stored preferences, the device lists and the audio
 * status, and its rows and switches only send messages, so a mark moves once the state behind it
 * has changed. Whether the card is open is also decided by the caller, and the button and the
 * dismissal both ask for a change of that value by message. The row and level bar builders are
 * separate from the card so other views can use them.
 */
#include "screens/chat/views/call/device_menu.hpp"

#include <algorithm>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/kit/settings.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "ui/anchored.hpp"
#include "ui/card_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/mark_styles.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr std::size_t devices_shown = 4;
constexpr std::size_t label_chars = 30;
constexpr float card_width = 300;
constexpr float glyph_size = 15, label_size = 13, hint_size = 11.5f, heading_size = 12;
// The bars take 28 * 4 + 27 * 2 = 166 in width. The card leaves 300 - 2 * 10 - 2 * 8 = 264 for
// them after its own padding and theirs, so a change to these numbers has to stay within that.
constexpr std::size_t level_bars = 28;
constexpr float bar_width = 4, bar_height = 14, bar_gap = 2;
constexpr std::uint16_t level_max = 1000;

// Builds the edit for a choice of speaker or microphone. An empty `device` stands for the system
// default, otherwise it holds the device's id.
ChatMessage voice(VoiceSettingsEdit::Kind kind, std::optional<std::string> device) {
  VoiceSettingsEdit edit;
  edit.kind = kind;
  edit.text = std::move(device);
  return message(MessageTag::voice_settings, std::move(edit));
}

// Returns a function because the new value is known only when the switch is flipped. `kind` is
// captured by copy, since the function is called after this one has returned.
std::function<ChatMessage(bool)> voice_switch(VoiceSettingsEdit::Kind kind) {
  return [kind](bool on) {
    VoiceSettingsEdit edit;
    edit.kind = kind;
    edit.flag = on;
    return message(MessageTag::voice_settings, std::move(edit));
  };
}

Element heading(std::string text) { return label(std::move(text), heading_size, true).style(&ui::muted_text_style); }

Element toggle_row(std::string text, bool on, std::function<ChatMessage(bool)> make) {
  return tk::container(Element(tk::row<ChatMessage>({plain(std::move(text), label_size).width(Length::fill()),
                                                     kit_switch(on, std::move(make))})
                                   .align_items(Alignment::Center)))
      .width(Length::fill())
      .padding({2, 8});
}

// The system default, then the first four devices; a chosen device that is
// not among those shown selects nothing.
void device_section(tk::Column<ChatMessage>& column, std::string title, char32_t default_glyph, char32_t glyph,
                    const std::vector<calls::MediaDevice>& devices, const std::optional<std::string>& chosen,
                    VoiceSettingsEdit::Kind kind) {
  column.push(heading(std::move(title)));
  column.push(device_choice_row(default_glyph, tr("Padrão do sistema"), !chosen, voice(kind, std::nullopt)));
  // Both bounds count: two devices end the loop at 2, nine end it at `devices_shown`, which is 4.
  for (std::size_t i = 0; i < devices.size() && i < devices_shown; ++i) {
    const calls::MediaDevice& d = devices[i];
    // Devices are matched by id and not by name, so two with the same name are still told apart.
    // The id is also what the press sends, so the stored choice can be compared here on the next
    // draw.
    column.push(device_choice_row(glyph, d.name, chosen && *chosen == d.id, voice(kind, d.id)));
  }
}

Element card(const ChatState& s, bool expanded, bool in_controls) {
  const settings::AudioSettings& audio = s.prefs.audio;
  using Kind = VoiceSettingsEdit::Kind;
  tk::Column<ChatMessage> column;
  column.spacing(4).width(Length::fill());
  device_section(column, tr("Saída"), assets::icon_volume, assets::icon_headphones, s.devices.outputs, audio.speaker,
                 Kind::speaker);
  device_section(column, tr("Entrada"), assets::icon_mic, assets::icon_mic, s.devices.microphones, audio.microphone,
                 Kind::microphone);
  // Without an audio status the level counts as 0 and the bars are drawn unlit instead of being
  // left out, so the card keeps its layout.
  column.push(tk::container(input_level_bars(s.audio_status ? s.audio_status->input_level : 0)).padding({4, 8}));
  column.push(tk::container(Element(plain(tr("Fale algo para testar"), hint_size).style(&ui::muted_text_style)))
                  .padding({0, 8}));
  column.push(ui::hairline_divider<ChatMessage>());
  column.push(toggle_row(tr("Redução de ruído"), audio.noise_suppression, voice_switch(Kind::noise_suppression)));
  column.push(toggle_row(tr("Cancelamento de eco"), audio.echo_cancellation, voice_switch(Kind::echo_cancellation)));
  column.push(ui::hairline_divider<ChatMessage>());
  // Expanding is offered only from the call controls and only while the call is not expanded yet.
  // With `in_controls` false, the value of `expanded` makes no difference.
  if (in_controls && !expanded)
    column.push(device_menu_row(assets::icon_expand, tr("Expandir chamada"), call_message(command::expanded, true),
                                "device-menu-expand"));
  column.push(device_menu_row(assets::icon_settings, tr("Mais em Voz e vídeo"), call_message(command::voice_settings),
                              "device-menu-settings"));
  return tk::container(Element(column))
      .id("device-menu")
      .width(Length::fixed(card_width))
      .padding(10)
      .style(&ui::floating_menu_style);
}

}  // namespace

// `selected` drives both the radio mark and the row's style, so the two can't disagree. The press
// is sent for a selected row as well, which repeats the current choice.
Element device_choice_row(char32_t glyph, std::string text, bool selected, ChatMessage press) {
  Element row = tk::row<ChatMessage>({icon(glyph, glyph_size).style(&ui::muted_text_style),
                                      plain(ellipsize_chars(text, label_chars), label_size).width(Length::fill()),
                                      radio_indicator(selected)})
                    .spacing(10)
                    .align_items(Alignment::Center);
  return tk::button(std::move(row))
      .width(Length::fill())
      .padding({6, 8})
      .style(ui::menu_row_button_style(selected))
      .on_press(std::move(press));
}

// The id is set on a container around the button, so both need the full width for the row to fill
// the card.
Element device_menu_row(char32_t glyph, std::string text, ChatMessage press, std::string id) {
  Element row = tk::row<ChatMessage>({icon(glyph, glyph_size).style(&ui::muted_text_style), plain(std::move(text), label_size)})
                    .spacing(10)
                    .align_items(Alignment::Center);
  return tk::container(Element(tk::button(std::move(row))
                                   .width(Length::fill())
                                   .padding({7, 8})
                                   .style(ui::menu_row_button_style(false))
                                   .on_press(std::move(press))))
      .id(std::move(id))
      .width(Length::fill());
}

Element input_level_bars(std::uint16_t level) {
  // The level is capped at 1000 first, so `lit` never passes 28. Multiplying before dividing keeps
  // the fraction until the end, and the result is rounded down: 500 lights 14 bars, 36 lights one,
  // and 35 gives 980 / 1000 and lights none.
  const std::size_t lit = std::size_t(std::min(level, level_max)) * level_bars / level_max;
  tk::Row<ChatMessage> row;
  row.spacing(bar_gap);
  for (std::size_t i = 0; i < level_bars; ++i) {
    row.push(tk::container(Element(tk::space()))
                 .width(Length::fixed(bar_width))
                 .height(Length::fixed(bar_height))
                 .style(ui::level_bar_style(i < lit)));
  }
  return Element(row);
}

// The press sends the wanted state, `!open`, and not a bare toggle. A dismissal sends false
// outright, so it can only ask for the card to close.
Element audio_device_menu_view(const ChatState& s, bool open, bool expanded, bool in_controls) {
  Element button = tk::button(Element(icon(assets::icon_ellipsis, 18).center()))
                       .padding(8)
                       .style(ui::call_control_choice_style(false, open, 0))
                       .on_press(call_message(command::device_menu, !open));
  Element anchor = with_tooltip(tk::container(std::move(button)).id("device-menu-button"), tr("Mais opções"));
  // While closed, the button is returned alone and the card is not built.
  if (!open) return anchor;
  return ui::anchored(std::move(anchor), card(s, expanded, in_controls), true, false)
      .on_dismiss(call_message(command::device_menu, false));
}

}  // namespace tegul::chat::views
