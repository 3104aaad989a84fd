#pragma once
// The voice settings reaching the audio: the running call, or, while no
// call runs, the stand-alone engine of the microphone and speaker tests; and
// which edits are saved.

#include <cstdint>
#include <optional>
#include <string>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// An edit of the voice settings, made after the chat screen took it: 0 the
// device interface opened, 1 to 3 a device chosen (its name), 13 and 14 the
// microphone and speaker tests flipped, the others plain setting edits.
struct AudioSettingChange {
  std::uint8_t kind = 0;
  std::optional<std::string> device;
};

tk::Task<AppMessage> apply_audio_settings_change(App& app, const AudioSettingChange& change);

// The chat screen's voice settings to the running call; a refusal is dropped.
void send_audio_settings(App& app);

}  // namespace tegul::app
