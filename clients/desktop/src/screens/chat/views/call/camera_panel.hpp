#pragma once
// The camera segment of the call controls (camera on or off, and the
// chevron that opens its options) and the options card: the own picture,
// the background effects (none, two blurs, eight backdrops), mirroring and
// the way to the camera settings. A dot on the segment tells an effect is on.

#include <cstdint>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

Element camera_panel_view(const ChatState& state, const CallUi& call);

// Effects as the options card orders and names them: 0 to 7 backdrops,
// 8 none, 9 blur, 10 strong blur.
std::uint8_t camera_effect_value(const settings::Effect& effect);
std::string camera_effect_label(std::uint8_t value);

}  // namespace tegul::chat::views
