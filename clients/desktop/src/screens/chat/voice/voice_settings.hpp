#pragma once
// The voice and video settings page: the device choices, levels, voice
// processing, screen share, camera and push-to-talk key.

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// Asking for the devices marks a listing as under way and returns the
// listing action; a change to a setting stores it and returns the save.
ChatAction voice_settings_update(ChatState& state, VoiceSettingsEdit edit);

}  // namespace tegul::chat
