// "Voz e vídeo": the microphone, the sound output and the camera, volumes and
// tests, voice processing, push-to-talk, the mirrored camera, the camera's
// background effect, hiding from captures and a fresh device list.
#include <algorithm>

#include "assets/icons.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/looks/settings_texts.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/call/share_picker.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/pick_list.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/slider.hpp"
#include "tk/widget/space.hpp"
#include "ui/accent_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/colors.hpp"
#include "ui/control_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/mark_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Kind = VoiceSettingsEdit::Kind;

// Pages narrower than this cut device names at short_names characters, the others at long_names.
constexpr float narrow_page = 900;
constexpr std::size_t short_names = 28;
constexpr std::size_t long_names = 46;
constexpr float preview_height = 170;
// Also used as both sides of the head drawn inside the box, so changing it scales the head with
// the box.
constexpr float preview_width = 110;
// The head starts 90 down and is 110 tall, so it would end at 200. In a box 170 high the last 30
// are cut off, which makes it look like shoulders out of frame.
constexpr float preview_head_top = 90;
constexpr std::size_t level_bars = 28;
// The input level at which the whole meter is lit.
constexpr std::uint32_t full_level = 1000;
constexpr float effect_gap = 6;

// Every control on this page speaks through this one message. The kind tells which part matters:
// value for volumes and effects, flag for switches, text for device ids. The tests, the
// push-to-talk row and the device refresh send the kind alone.
ChatMessage voice(Kind kind, std::uint8_t value = 0, bool flag = false, std::optional<std::string> text = std::nullopt) {
  VoiceSettingsEdit e;
  e.kind = kind;
  e.value = value;
  e.flag = flag;
  e.text = std::move(text);
  return message(MessageTag::voice_settings, std::move(e));
}

// An entry of a device list. An empty id means the system's default. Equality covers label and id,
// so two devices with the same name remain different entries.
struct DeviceOption {
  std::string label;
  std::optional<std::string> id;
  friend bool operator==(const DeviceOption&, const DeviceOption&) = default;
};

// "Padrão do sistema" then the devices; a saved device that is gone is
// offered last, as "Dispositivo indisponível · usando padrão".
Element audio_device_picker(const std::vector<calls::MediaDevice>& devices, const std::optional<std::string>& saved,
                            Kind kind, std::size_t limit) {
  // The default comes first and has no id, so a preference that was never set matches it in the
  // search below.
  std::vector<DeviceOption> options{{tr("Padrão do sistema"), std::nullopt}};
  // Only the label is shortened. The id stays whole, since it is what gets sent and compared with
  // the saved one.
  for (const auto& d : devices) options.push_back({ellipsize_chars(d.name, limit), d.id});
  std::optional<DeviceOption> selected;
  for (const DeviceOption& o : options) {
    // Compares optionals, so two empty ids are equal and select the default. Names play no part: a
    // device that was renamed but kept its id stays selected.
    if (o.id == saved) {
      selected = o;
      break;
    }
  }
  // Reached only when a saved id matches no device, for instance a headset that is unplugged or a
  // list not filled yet. The added entry keeps the saved id, so choosing it again sends that same
  // id and the preference is not lost.
  if (!selected) {
    options.push_back({tr("Dispositivo indisponível · usando padrão"), saved});
    selected = options.back();
  }
  // The list is moved in, which is fine because selected holds its own copy of the entry. That
  // copy equals one of the options, label included.
  return tk::pick_list<ChatMessage>(
             std::move(options), selected, [kind](const DeviceOption& o) { return voice(kind, 0, false, o.id); },
             [](const DeviceOption& o) { return o.label; })
      .text_size(13)
      .padding(12)
      .width(Length::fill())
      .style(&ui::pick_list_style)
      .menu_style(&ui::pick_list_menu_style);
}

// A labelled slider from 0 to 100 with its percentage. The kind decides whether it edits the input
// or the output volume.
Element volume_slider_row(std::string text, std::uint8_t value, Kind kind) {
  // The minimum keeps a stored value above 100 inside the slider's range. On the way back the int
  // is at most 100, so narrowing it to one byte loses nothing.
  Element slider = tk::slider<ChatMessage>(0, 100, static_cast<int>(std::min<std::uint8_t>(value, 100)),
                                           [kind](int v) { return voice(kind, static_cast<std::uint8_t>(v)); })
                       .height(Length::fixed(16))
                       .width(Length::fill())
                       .style(&ui::accent_slider_style);
  return tk::row<ChatMessage>({plain(std::move(text), 13.5f), std::move(slider),
                               label(std::to_string(value) + "%", 13, true)})
      .spacing(12)
      .align_items(Alignment::Center)
      .width(Length::fill());
}

// Draws the microphone's level as a row of 28 equal bars, lit from the left.
Element input_level_bars(std::uint16_t level) {
  tk::Row<ChatMessage> row;
  row.spacing(3).align_items(Alignment::Center).width(Length::fill());
  for (std::uint32_t i = 0; i < level_bars; ++i) {
    // Bar i is lit when level / 1000 is greater than i / 28, written as products to avoid
    // rounding. Level 500 gives 14000, which exceeds i * 1000 for i from 0 to 13, so 14 bars
    // light. Level 0 lights none because the comparison is strict, level 1 already lights the
    // first, and 1000 or more lights all 28.
    const bool lit = std::uint32_t{level} * level_bars > i * full_level;
    row.push(tk::container(Element(tk::space())).width(Length::fill()).height(Length::fixed(7)).style(ui::level_bar_style(lit)));
  }
  return row;
}

// A drawn placeholder, not a camera image: a head shape below an empty space. It takes nothing
// from the state, so it looks the same whichever camera is chosen.
Element camera_preview_box(float height) {
  Element head = tk::container(Element(tk::space()))
                     .width(Length::fixed(preview_width))
                     .height(Length::fixed(preview_width))
                     .style(&ui::camera_placeholder_head_style);
  Element column = tk::column<ChatMessage>({Element(tk::space(Length::shrink(), Length::fixed(preview_head_top))), std::move(head)})
                       .align_items(Alignment::Center);
  // Clipping is what cuts the head at the bottom edge; without it the shape would spill over
  // whatever comes below.
  return tk::container(std::move(column))
      .width(Length::fixed(preview_width))
      .height(Length::fixed(height))
      .clip(true)
      .style(&ui::camera_placeholder_box_style);
}

// The effect's value as the voice settings send it: 0 off, 1 and 2 the
// blurs, 3 to 10 the backdrops.
std::uint8_t effect_value(const settings::Effect& e) {
  // Backdrops follow the blurs, so the first one, 0, becomes 3 and the eighth, 7, becomes 10.
  if (e.kind == settings::Effect::Kind::backdrop) return static_cast<std::uint8_t>(3 + static_cast<std::uint8_t>(e.backdrop));
  // The other kinds go out with the number they have in the enum. Reordering that enum would
  // change what is sent and which tile is marked.
  return static_cast<std::uint8_t>(e.kind);
}

// The dot stands beside the name; with larger text, whose names would
// break in a third of the grid beside it, above the name.
Element camera_effect_tile(std::uint8_t value, bool selected, bool dot_above) {
  // The dot is pushed before the name, so the same list serves both arrangements: dot on the left
  // in a row, dot on top in a column.
  std::vector<Element> parts;
  // Effects without a colour get no dot and their tile holds the name alone.
  if (auto dot = camera_effect_dot(value)) {
    parts.push_back(tk::container(Element(tk::space()))
                        .width(Length::fixed(14))
                        .height(Length::fixed(14))
                        .style(ui::circle_swatch_style(ui::rgb(*dot), 14)));
  }
  // The label is told about the arrangement too, so its text may differ between the two.
  tk::Text name = label(camera_effect_label(value, dot_above), 13, true);
  if (dot_above) name.align_x(Alignment::Center);
  parts.push_back(std::move(name));
  Element content = dot_above ? Element(tk::column<ChatMessage>(std::move(parts)).spacing(4).align_items(Alignment::Center))
                              : Element(tk::row<ChatMessage>(std::move(parts)).spacing(8).align_items(Alignment::Center));
  // The inner container fills the button and centres its content, and the button takes one equal
  // share of its row, so tiles line up whatever the length of their names.
  return tk::button(Element(tk::container(std::move(content)).width(Length::fill()).center_x()))
      .width(Length::fill_portion(1))
      .padding({8, 6})
      .style(ui::option_button_style(selected))
      .on_press(voice(Kind::camera_effect, value));
}

// Lays the 11 effects, 0 to 10, in rows of three. The tile numbers are the same as those of
// effect_value, which is how the current one is found.
Element effect_grid(const ChatState& s) {
  const std::uint8_t current = effect_value(s.prefs.audio.camera_effect);
  // Any growth of the text above its normal size switches every tile at once, so the grid never
  // mixes the two arrangements.
  const bool dot_above = text_growth(s.prefs.text_scale) > 1;
  tk::Column<ChatMessage> grid;
  grid.spacing(effect_gap).width(Length::fill());
  // Rows start at 0, 3, 6 and 9. A new effect needs both 11s in these loops raised, along with a
  // label for its number.
  for (std::uint8_t first = 0; first < 11; first += 3) {
    tk::Row<ChatMessage> row;
    row.spacing(effect_gap).width(Length::fill());
    for (std::uint8_t v = first; v < first + 3; ++v) {
      if (v < 11) {
        row.push(camera_effect_tile(v, v == current, dot_above));
      } else {
        // The last row has only 9 and 10. An empty cell with the same share takes the third place;
        // otherwise those two tiles would stretch to half the width each.
        row.push(Element(tk::space(Length::fill_portion(1), Length::shrink())));
      }
    }
    grid.push(Element(row));
  }
  return tk::container(Element(grid)).width(Length::fill()).padding(8).style(&ui::card_well_style);
}

// Gives the name of the key, or the "off" text when none is set. The switch has no default, so a
// compiler that checks enum switches can point out a key added later; the last return covers a
// value outside the list.
std::string push_to_talk_text(const std::optional<settings::PushToTalkKey>& key) {
  if (!key) return tr("Desligado");
  switch (*key) {
    case settings::PushToTalkKey::f8: return "F8";
    case settings::PushToTalkKey::f9: return "F9";
    case settings::PushToTalkKey::f10: return "F10";
    case settings::PushToTalkKey::backquote: return "`";
  }
  return tr("Desligado");
}

}  // namespace

Element voice_page(const ChatState& s, float width) {
  const auto& a = s.prefs.audio;
  // The same limit goes to all three device pickers. A width of 899 gives 28 characters and 900
  // gives 46.
  const std::size_t limit = width < narrow_page ? short_names : long_names;
  // Without an audio status both tests count as stopped and the meter stays dark, so the page can
  // be built before any audio is running.
  const bool mic_test = s.audio_status && s.audio_status->mic_test;
  const bool tone_test = s.audio_status && s.audio_status->tone_test;
  const std::uint16_t level = s.audio_status ? s.audio_status->input_level : 0;

  // Built ahead because it is moved into its row below. It only displays the current key; the
  // press belongs to the whole row.
  Element ptt_control = tk::row<ChatMessage>({plain(push_to_talk_text(a.push_to_talk), 13).style(&ui::muted_text_style),
                                              icon(assets::icon_chevron_right, 16).style(&ui::muted_text_style)})
                            .spacing(10)
                            .align_items(Alignment::Center);
  // Each test button sends the same message to start and to stop, and only its label follows the
  // audio status. The push-to-talk row sends no key, so the receiver decides what the press leads
  // to. The switches, by contrast, send the position they were moved to.
  std::vector<Element> left{
      settings_group_heading(tr("Entrada")),
      account_caption(tr("Microfone")),
      audio_device_picker(s.devices.microphones, a.microphone, Kind::microphone, limit),
      input_level_bars(level),
      tk::row<ChatMessage>({small_button(assets::icon_mic, mic_test ? tr("Parar teste") : tr("Testar microfone"),
                                         voice(Kind::microphone_test)),
                            tk::container(volume_slider_row(tr("Volume"), a.input_volume, Kind::input_volume)).width(Length::fill())})
          .spacing(16)
          .align_items(Alignment::Center)
          .width(Length::fill()),
      divided_card({settings_row(assets::icon_audio_lines, tr("Redução de ruído"), tr("Tira barulho de fundo"),
                                 kit_switch(a.noise_suppression, [](bool on) { return voice(Kind::noise_suppression, 0, on); })),
                    settings_row(assets::icon_headphones, tr("Cancelamento de eco"), {},
                                 kit_switch(a.echo_cancellation, [](bool on) { return voice(Kind::echo_cancellation, 0, on); })),
                    flat_row(settings_row(assets::icon_keyboard, tr("Apertar para falar"),
                                          tr("Segure a tecla para o microfone abrir (com o Tegul em foco)"), std::move(ptt_control)),
                             voice(Kind::push_to_talk))}),
      settings_group_heading(tr("Saída")),
      account_caption(tr("Saída de som")),
      audio_device_picker(s.devices.outputs, a.speaker, Kind::speaker, limit),
      tk::row<ChatMessage>({tk::container(volume_slider_row(tr("Volume"), a.output_volume, Kind::output_volume)).width(Length::fill()),
                            small_button(assets::icon_volume, tone_test ? tr("Parar teste") : tr("Testar"), voice(Kind::output_test))})
          .spacing(16)
          .align_items(Alignment::Center)
          .width(Length::fill()),
  };
  // Added after the list is built because it is optional, which puts the error under the sound
  // output controls. The text is shown as it comes.
  if (s.device_error) left.push_back(plain(*s.device_error, 13).style(&ui::danger_text_style).width(Length::fill()));

  // A listing still under way counts as having cameras, so the page does not claim that none was
  // detected before the answer arrives.
  const bool cameras = !s.devices.cameras.empty() || s.devices_listing;
  // The camera picker is here even when no camera is listed: it then still offers the system's
  // default and, if one was saved, the missing device.
  std::vector<Element> right{
      settings_group_heading(tr("Câmera")),
      camera_preview_box(preview_height),
      account_caption(tr("Câmera")),
      audio_device_picker(s.devices.cameras, a.camera, Kind::camera, limit),
      settings_note(cameras ? tr("Escolher o dispositivo não liga a câmera. Use o botão de vídeo na chamada.")
                            : tr("Nenhuma câmera detectada."),
                    12.5f, 1.3f),
      divided_card({settings_row(assets::icon_flip_horizontal, tr("Espelhar minha câmera"),
                                 tr("Você se vê como num espelho. Quem assiste continua vendo o vídeo normal."),
                                 kit_switch(a.mirror_camera, [](bool on) { return voice(Kind::mirror_camera, 0, on); }))}),
      settings_group_heading(tr("Efeito no fundo")),
      effect_grid(s),
      settings_note(tr("Desfocar ou trocar o fundo usa um pouco mais do processador. Funciona só neste computador: o fundo "
                       "real nunca sai dele."),
                    12.5f, 1.4f),
      settings_group_heading(tr("Transmissão de tela")),
  };
  // The choices may be absent. The note about frames per second goes with them, while the heading
  // above stays, since the row for hiding the window follows in any case.
  if (auto chips = stream_fps_choices_view(s)) {
    right.push_back(std::move(*chips));
    right.push_back(settings_note(tr("Mais quadros por segundo deixam o movimento mais suave, mas usam mais internet e "
                                     "processador. Para texto e telas paradas, 15 basta."),
                                  12.5f, 1.4f));
  }
  // Where the system cannot keep a window out of captures (X11 cannot), the
  // switch stays and the row says so.
  right.push_back(divided_card({settings_row(
      assets::icon_eye_off, tr("Esconder o Tegul da transmissão"),
      s.capture_hide_unsupported ? tr("Este sistema não deixa esconder uma janela de quem assiste a transmissão.")
                                 : tr("Ao transmitir a tela inteira, quem assiste não vê a janela do Tegul."),
      kit_switch(a.hide_in_screen_share, [](bool on) { return voice(Kind::hide_in_screen_share, 0, on); }))}));
  // While a listing runs the button carries no message, so pressing it cannot ask for a second
  // one; the changed label tells why.
  right.push_back(tk::row<ChatMessage>({small_button(assets::icon_refresh_cw,
                                                     s.devices_listing ? tr("Atualizando…") : tr("Atualizar dispositivos"),
                                                     s.devices_listing ? std::nullopt : std::optional(voice(Kind::list_devices)))}));
  // The columns are moved because they are not used again here. The width passed on is the same
  // one that chose the name limit above.
  return responsive_pair(width, std::move(left), std::move(right));
}

}  // namespace tegul::chat::views
