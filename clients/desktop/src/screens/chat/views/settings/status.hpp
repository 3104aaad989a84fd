#pragma once
// The own status list of the user menu and the settings card, and the quick
// settings rows of the settings card.

#include <cstdint>
#include <string>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// One row per own status (online, away, do not disturb, invisible) with its
// presence dot and explanation, the current one marked; a row sets it.
Element status_picker_view(const ChatState& state);

// An icon, the label and a switch: kind 0 do not disturb, 1 message sounds,
// 2 the light graphics mode.
Element quick_toggle_row(const ChatState& state, char32_t glyph, std::string label, std::uint8_t kind);

}  // namespace tegul::chat::views
