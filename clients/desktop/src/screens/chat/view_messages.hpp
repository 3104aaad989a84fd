#pragma once
// What the chat views' widgets send: a slider position, a clicked link or a
// setting's new value made into the chat message the update expects. Plain
// functions of the captured values and the widget's value; the views wrap
// them in the closures they hand to the widgets.

#include <cstdint>
#include <functional>
#include <string>

#include "screens/chat/message.hpp"

namespace tegul::chat {

// "Tamanho do texto": the text scale, the position as it is.
ChatMessage text_size_slider_message(float position);
// "Opacidade" of the background picture: the position in percent.
ChatMessage background_opacity_slider_message(float position);
// "Desfoque" of the background picture, in whole pixels 0..20; a slider
// whose captured flag is not 1 sends the message that changes nothing.
ChatMessage background_blur_slider_message(std::uint8_t flag, float position);
// "Transparência dos painéis": 100 less the rounded position (0..100).
ChatMessage panel_transparency_slider_message(float position);
// The percentage slider of the in-game overlay's size and background: the
// rounded position, 0..255.
ChatMessage byte_setting_slider_message(float position);
// A link in a message's text.
ChatMessage link_open_message(std::string link);
// The crop editor's zoom slider.
ChatMessage crop_zoom_slider_message(float position);
// The media viewer's video position slider: the seek bar dragged to the
// position as it comes (the viewer clamps it).
ChatMessage video_scrub_message(float position);
// One person's voice volume in a call (the participant menu's slider):
// command 13 with its own copy of the participant's id.
ChatMessage participant_volume_message(const std::string& participant, std::uint8_t byte, std::uint16_t value);
// A voice settings widget: the captured builder makes the edit from the value.
template <class V>
ChatMessage voice_settings_message(const std::function<VoiceSettingsEdit(V)>& build, V value) {
  return {MessageTag::voice_settings, build(std::move(value))};
}

// A slider position rounded half away from zero and held to lo..hi; a
// position that is not a number counts as 0.
std::int64_t rounded_position(float position, std::int64_t lo, std::int64_t hi);

}  // namespace tegul::chat
