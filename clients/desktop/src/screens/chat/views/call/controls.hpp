#pragma once
// The one row of controls every call view shows: the connection chip, the
// microphone, the sound, the camera segment, the screen share and its sound,
// the audio device menu and the leave button ("Cancelar" while it rings).

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

Element call_controls_view(const ChatState& state, const CallUi& call);

// The microphone and sound buttons as every call view draws them.
Element microphone_button(const ChatState& state, const CallUi& call);
Element sound_button(const CallUi& call);

}  // namespace tegul::chat::views
