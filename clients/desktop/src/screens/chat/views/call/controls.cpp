/*
 * Builds the buttons that steer a call and the row that holds them. Nothing here changes state:
 * the functions read the call snapshot, pick label, marks and enabled flag from it, and attach the
 * command message that a press sends. The microphone and sound buttons are functions of their own
 * so that other views can draw the same two, while the row decides what else appears from whether
 * the call is dialing, connected or sharing a screen.
 */
#include "screens/chat/views/call/controls.hpp"

#include "i18n/tr.hpp"
#include "screens/chat/views/call/camera_panel.hpp"
#include "screens/chat/views/call/device_menu.hpp"
#include "screens/chat/views/call/icons.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/call/stats.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "ui/container_styles.hpp"

namespace tegul::chat::views {

using i18n::tr;
using tk::Alignment;
using tk::Length;

// Whether the button is crossed and whether it can be pressed are worked out apart. In a connected
// call with no open input it is crossed and named as unavailable, yet stays enabled if the person
// may speak. Deafening crosses the microphone too, even when `mic_muted` is false.
Element microphone_button(const ChatState& s, const CallUi& call) {
  const bool connected = call.snapshot.connected;
  // Until the call task reports its audio, no microphone is known to be there.
  const bool unavailable = connected && !(s.audio_status && s.audio_status->input_open);
  return call_control_button({.icon = CallIcon::microphone,
                              .label = unavailable ? tr("Microfone indisponível") : tr("Microfone"),
                              .press = call_message(command::mute),
                              .crossed = !call.can_speak || unavailable || call.snapshot.mic_muted || call.snapshot.deafened,
                              .enabled = connected && call.can_speak,
                              .id = "call-microphone"});
}

Element sound_button(const CallUi& call) {
  return call_control_button({.icon = CallIcon::headphones,
                              .label = tr("Áudio"),
                              .press = call_message(command::deafen),
                              .crossed = call.snapshot.deafened,
                              .enabled = call.snapshot.connected,
                              .id = "call-sound"});
}

Element call_controls_view(const ChatState& s, const CallUi& call) {
  const calls::CallSnapshot& snap = call.snapshot;
  tk::Row<ChatMessage> row;
  row.spacing(6).align_items(Alignment::Center);
  // The optional must be tested before it is dereferenced, and figures are not drawn unless the
  // call is connected.
  if (snap.stats && snap.connected) row.push(call_stats_panel(*snap.stats, s.prefs.text_scale));
  row.push(microphone_button(s, call));
  row.push(sound_button(call));
  // A dialing call gets no camera, share or device menu. The divider goes with them, since it
  // parts that group from the leave button.
  if (!call.dialing) {
    row.push(camera_panel_view(s, call));
    row.push(call_control_button({.icon = CallIcon::screen,
                                  .label = snap.sharing ? tr("Parar de transmitir") : tr("Transmitir tela ou janela"),
                                  .press = call_message(command::share),
                                  .active = snap.sharing,
                                  .enabled = snap.connected && call.can_share,
                                  .id = "call-share"}));
    if (snap.sharing) {
      // The lit state follows `screen_sound_on`, while the cross and the press follow
      // `screen_audio_requested`. The press sends the opposite of the request, so a second press
      // before the sound is on takes the request back.
      row.push(call_control_button({.icon = CallIcon::speaker,
                                    .label = snap.screen_sound_on ? tr("Parar de compartilhar o áudio")
                                                                  : tr("Compartilhar o áudio da tela"),
                                    .press = call_message(command::screen_audio, !call.screen_audio_requested),
                                    .active = snap.screen_sound_on,
                                    .crossed = !call.screen_audio_requested,
                                    .enabled = snap.connected,
                                    .id = "call-screen-sound"}));
    }
    row.push(audio_device_menu_view(s, call.device_menu_open, call.stage_open, true));
    row.push(tk::container(Element(tk::space()))
                 .width(Length::fixed(1))
                 .height(Length::fixed(26))
                 .style(&ui::divider_fill_style));
  }
  row.push(leave_button(call_message(command::leave), call.dialing ? tr("Cancelar") : tr("Sair"), false));
  return Element(row);
}

}  // namespace tegul::chat::views
