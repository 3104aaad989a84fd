/*
 * Applies one edit of the voice settings to the audio preferences in the chat state and picks the
 * action that follows. Cases that store a value break out of the switch and meet at the single
 * save at its end. Those that must not save return from inside it, with an empty action or a
 * device listing one, so a refused number leaves the preferences as they were.
 */
#include "screens/chat/voice/voice_settings.hpp"

#include <algorithm>

#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

constexpr std::uint8_t max_volume = 100;
constexpr std::uint8_t backdrop_count = 8;

// Off, F8, F9, F10, backquote, then off again.
std::optional<settings::PushToTalkKey> next_push_to_talk(std::optional<settings::PushToTalkKey> key) {
  using K = settings::PushToTalkKey;
  if (!key) return K::f8;
  switch (*key) {
    case K::f8: return K::f9;
    case K::f9: return K::f10;
    case K::f10: return K::backquote;
    case K::backquote: return std::nullopt;
  }
  // Reached only by a value that is none of the four keys, which then counts as off.
  return std::nullopt;
}

}  // namespace

ChatAction voice_settings_update(ChatState& s, VoiceSettingsEdit edit) {
  auto& audio = s.prefs.audio;
  using Kind = VoiceSettingsEdit::Kind;
  switch (edit.kind) {
    case Kind::list_devices:
      s.devices_listing = true;
      s.device_error.reset();
      return {ActionTag::list_devices, std::uint8_t{0}};
    case Kind::microphone: audio.microphone = std::move(edit.text); break;
    case Kind::speaker: audio.speaker = std::move(edit.text); break;
    case Kind::camera: audio.camera = std::move(edit.text); break;
    // Too high a level is lowered, not refused: 130 is stored as 100.
    case Kind::input_volume: audio.input_volume = std::min(edit.value, max_volume); break;
    case Kind::output_volume: audio.output_volume = std::min(edit.value, max_volume); break;
    case Kind::echo_cancellation: audio.echo_cancellation = edit.flag; break;
    case Kind::noise_suppression: audio.noise_suppression = edit.flag; break;
    case Kind::hide_in_screen_share: audio.hide_in_screen_share = edit.flag; break;
    case Kind::mirror_camera: audio.mirror_camera = edit.flag; break;
    case Kind::screen_fps:
      // Checked before the cast; a rate added after fps60 would be refused until this bound moves.
      if (edit.value > static_cast<std::uint8_t>(settings::ScreenFps::fps60)) return {};
      audio.screen_fps = static_cast<settings::ScreenFps>(edit.value);
      break;
    case Kind::camera_effect: {
      using Effect = settings::Effect;
      // One number carries both choices: 0 to 2 are the effect kind itself, with slate just
      // filling the other field, and 3 to 10 pick a backdrop. So 5 stores backdrop 2, and 11 is
      // refused.
      if (edit.value >= 3 + backdrop_count) return {};
      if (edit.value < 3) {
        audio.camera_effect = Effect{static_cast<Effect::Kind>(edit.value), settings::Backdrop::slate};
      } else {
        audio.camera_effect = Effect{Effect::Kind::backdrop, static_cast<settings::Backdrop>(edit.value - 3)};
      }
      break;
    }
    case Kind::push_to_talk: audio.push_to_talk = next_push_to_talk(audio.push_to_talk); break;
    // Each volume step is saved as it comes; letting go adds nothing.
    case Kind::volume_released: return {};
    // The tests run in the audio engine; the device listing action carries them.
    case Kind::microphone_test:
    case Kind::output_test: return {ActionTag::list_devices, static_cast<std::uint8_t>(edit.kind)};
    default: return {};
  }
  return save_settings(s);
}

}  // namespace tegul::chat
