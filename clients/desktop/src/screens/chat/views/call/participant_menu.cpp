/*
 * Lets the user act on one person in a call: volumes, muting, watching their streams and opening
 * their profile. participant_menu_view wraps a piece of content so that it reacts to presses, and
 * attaches the menu when menu_participant names that person. Levels are read from the audio
 * preferences through stream_level, keyed by identity and stream kind, so each row and slider
 * works from the same stored value. Changes leave as messages, and the controls show them once the
 * state has been updated.
 */
#include "screens/chat/views/call/participant_menu.hpp"

#include <algorithm>
#include <functional>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/view_messages.hpp"
#include "screens/chat/views/call/icons.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/kit/settings.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/slider.hpp"
#include "ui/accent_styles.hpp"
#include "ui/anchored.hpp"
#include "ui/card_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using calls::StageCommand;
using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr float card_width = 280;
// Upper bound in percent for both the slider and stream_level; they must agree, or a stored level
// could lie beyond the slider's end.
constexpr std::uint16_t volume_max = 200;
constexpr float slider_height = 16;
constexpr std::size_t focus_max = 4;

std::string percent_text(std::uint16_t percent) { return std::to_string(percent) + "%"; }

// Dragging sends a volume message for each new value, in steps of 5, and the settings are saved
// only on release, so one drag doesn't cause a save per step.
Element volume_slider(const calls::StreamKey& key, std::uint16_t value, Length width) {
  // The identity and kind are copied for the callback, which can run long after the caller's key
  // is gone.
  const std::string identity = key.identity;
  const std::uint8_t kind = key.kind;
  return tk::slider<ChatMessage>(0, int(volume_max), int(value),
                                 [identity, kind](int v) {
                                   return participant_volume_message(identity, kind, static_cast<std::uint16_t>(v));
                                 })
      .step(5)
      .width(width)
      .height(Length::fixed(slider_height))
      .style(&ui::accent_slider_style)
      .on_release(call_message(command::save_settings));
}

Element menu_item(char32_t glyph, std::string text, ChatMessage press, std::string id) {
  Element row = tk::row<ChatMessage>({icon(glyph, 15).style(&ui::muted_text_style), plain(std::move(text), 13.5f)})
                    .spacing(10)
                    .align_items(Alignment::Center);
  return tk::container(Element(tk::button(std::move(row))
                                   .width(Length::fill())
                                   .padding({8, 10})
                                   .style(ui::menu_row_button_style(false))
                                   .on_press(std::move(press))))
      .id(std::move(id))
      .width(Length::fill());
}

// The switch shows the stored mute, and its message is the same in both states: it names the
// stream but not the value wanted, so the receiver has to flip it.
Element mute_switch_row(const ChatState& s, const calls::StreamKey& key, std::string text, std::string id) {
  const bool muted = stream_level(s, key).muted;
  ChatMessage toggle = call_stream_message(command::mute_for_me, key);
  return tk::container(Element(tk::row<ChatMessage>({icon(assets::icon_volume_x, 15).style(&ui::muted_text_style),
                                                     plain(std::move(text), 13.5f).width(Length::fill()),
                                                     kit_switch(muted, std::move(toggle))})
                                   .spacing(10)
                                   .align_items(Alignment::Center)))
      .id(std::move(id))
      .width(Length::fill())
      .padding({6, 10});
}

// Gathers what the person is sending and what the user already watches, then adds only the entries
// that make sense for that. The user's own card has no volume or mute rows.
Element menu_card(const ChatState& s, const CallUi& call, const UserProfile& person) {
  const std::string id = identity_of(person.id);
  const bool own = person.id == s.own_user.id;
  // This can be null when the person isn't among the participants, hence the test before each use
  // below.
  const calls::CallParticipant* entry = participant_for(call, id);
  const bool sharing = has_stream(call, id, calls::screen_stream);
  const bool camera = has_stream(call, id, calls::camera_stream);
  const bool screen_sound = sharing && entry && entry->screen_sound;
  const calls::StreamKey screen{id, calls::screen_stream}, face{id, calls::camera_stream};
  // Kind 0 is the voice and kind 1 the sound of a shared screen; the same numbers key the stored
  // volumes.
  const calls::StreamKey voice{id, 0}, stream_sound{id, 1};
  const std::vector<calls::StreamKey> watched = calls::watched_stream_keys(call.snapshot, call.stage);
  const auto watching = [&](const calls::StreamKey& k) { return std::find(watched.begin(), watched.end(), k) != watched.end(); };

  // Speaking wins over sharing, so someone who does both is shown as "Falando agora".
  const std::string status = entry && entry->speaking ? tr("Falando agora") : sharing ? tr("Transmitindo a tela") : tr("Na chamada");
  Element header = tk::row<ChatMessage>({avatar_view(person, 38),
                                         tk::column<ChatMessage>({label(own ? tr("Você") : person.display_name, 14.5f, true),
                                                                  plain(status, 12).style(&ui::muted_text_style)})
                                             .spacing(1)})
                       .spacing(10)
                       .align_items(Alignment::Center);
  tk::Column<ChatMessage> column;
  column.spacing(12).width(Length::fixed(card_width));
  column.push(std::move(header));
  if (!own) {
    column.push(voice_volume_row(s, voice, tr("Volume da voz"), tr("De 0 a 200%. Só para você.")));
    if (screen_sound) column.push(voice_volume_row(s, stream_sound, tr("Volume da transmissão"), std::nullopt));
  }
  column.push(ui::divider_horizontal<ChatMessage>());
  tk::Column<ChatMessage> entries;
  entries.spacing(2).width(Length::fill());
  if (sharing && !watching(screen)) {
    entries.push(menu_item(assets::icon_monitor, tr("Assistir transmissão"),
                           call_stage_message(StageCommand::Kind::focus_only, screen), "menu-watch"));
    // Adding makes sense only beside something already watched and while there is room. With
    // nothing watched only "Assistir transmissão" appears, with 1 to 3 streams both entries do,
    // and with 4 only the first again, which replaces what is watched.
    if (!watched.empty() && watched.size() < focus_max)
      entries.push(menu_item(assets::icon_screen_share, tr("Adicionar à tela"),
                             call_stage_message(StageCommand::Kind::add, screen), "menu-add"));
  }
  // The empty test protects front(). The participant listed first gets no floating window entry,
  // even while sharing.
  const bool first = !call.snapshot.participants.empty() && call.snapshot.participants.front().identity == id;
  if (sharing && !first)
    entries.push(menu_item(assets::icon_external_link, tr("Abrir em janela flutuante"),
                           call_stream_message(command::popout, screen), "menu-popout"));
  if (camera && !watching(face))
    entries.push(menu_item(assets::icon_eye, tr("Ver câmera em destaque"),
                           call_stage_message(StageCommand::Kind::focus_only, face), "menu-camera"));
  if (!own) {
    entries.push(mute_switch_row(s, voice, tr("Silenciar só para mim"), "menu-mute"));
    if (screen_sound) entries.push(mute_switch_row(s, stream_sound, tr("Silenciar transmissão"), "menu-mute-stream"));
  }
  entries.push(menu_item(assets::icon_user, tr("Ver perfil"), message(MessageTag::open_user_card, person), "menu-profile"));
  column.push(Element(entries));
  return tk::container(Element(column)).id("participant-menu").padding(14).style(&ui::shadowed_panel_style);
}

}  // namespace

// Looks up the stored level without adding an entry; a stream the user never adjusted gets the
// default Level. The percent is capped, so a stored 250 reads as 200, while the stored value
// itself stays as it was.
settings::Level stream_level(const ChatState& s, const calls::StreamKey& key) {
  const settings::Volumes& volumes = s.prefs.audio.volumes;
  auto found = volumes.find({key.identity, static_cast<settings::VolumeKind>(key.kind)});
  settings::Level level = found == volumes.end() ? settings::Level{} : found->second;
  level.percent = std::min(level.percent, volume_max);
  return level;
}

Element voice_volume_row(const ChatState& s, const calls::StreamKey& key, std::string text,
                         std::optional<std::string> caption) {
  const std::uint16_t percent = stream_level(s, key).percent;
  tk::Column<ChatMessage> column;
  column.spacing(6).width(Length::fill());
  column.push(tk::row<ChatMessage>({plain(std::move(text), 13).width(Length::fill()), label(percent_text(percent), 13, true)})
                  .align_items(Alignment::Center));
  // The kind in the id keeps the two sliders of one menu apart: "menu-volume-0" for the voice and
  // "menu-volume-1" for the stream.
  column.push(tk::container(volume_slider(key, percent, Length::fill())).id("menu-volume-" + std::to_string(key.kind)));
  if (caption) column.push(plain(std::move(*caption), 11.5f).style(&ui::muted_text_style));
  return Element(column);
}

Element mute_for_me_item(const ChatState& s, const calls::StreamKey& key, float slider_width, std::string id) {
  const settings::Level level = stream_level(s, key);
  // The crossed icon also covers a volume of 0, but the text follows the mute alone: at 0% without
  // mute it still offers "Silenciar só para mim".
  const bool silent = level.muted || level.percent == 0;
  // A mute hides the stored percent without losing it. Muted at 80 shows 0%, and once the mute is
  // lifted the slider is back at 80.
  const std::uint16_t shown = level.muted ? 0 : level.percent;
  Element entry = call_menu_entry(call_icon(CallIcon::speaker, 16, {.crossed = silent}),
                                  level.muted ? tr("Voltar o som") : tr("Silenciar só para mim"),
                                  call_stream_message(command::mute_for_me, key), std::move(id));
  // The fixed width keeps the row from shifting as the text grows from "5%" to "100%".
  Element value = tk::container(Element(plain(percent_text(shown), 11).style(&ui::muted_text_style)))
                      .width(Length::fixed(34));
  return tk::row<ChatMessage>({std::move(entry), volume_slider(key, shown, Length::fixed(slider_width)), std::move(value)})
      .spacing(4)
      .align_items(Alignment::Center);
}

// A main press opens the person's card and hands over the bounds of the pressed area, so the card
// can be placed beside it; a right press asks for this person's menu.
Element participant_press_area(const UserProfile& person, Element content) {
  return tk::mouse_area(std::move(content))
      .on_press_bounds(open_card_beside(person))
      .on_right_press(call_menu_message(identity_of(person.id)));
}

Element participant_menu_view(const ChatState& s, const CallUi& call, const UserProfile& person, Element content) {
  const std::string id = identity_of(person.id);
  Element area = participant_press_area(person, std::move(content));
  // Everyone else gets the plain press area, so the menu card is built only for the person whose
  // menu is open. Dismissing sends no identity, which stands for no open menu.
  if (call.menu_participant != id) return area;
  return ui::anchored(std::move(area), menu_card(s, call, person), true, false).on_dismiss(call_menu_message(std::nullopt));
}

}  // namespace tegul::chat::views
