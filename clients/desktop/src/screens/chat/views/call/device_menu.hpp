#pragma once
// The call's "Mais opções" button and the card it opens: the audio output
// and the microphone (the system default and the first four listed of each),
// the microphone's level, noise reduction and echo cancellation, expanding
// the call and the way to the voice settings.

#include <cstdint>
#include <string>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// `in_controls`: the button sits in the call controls (not in the call dock).
Element audio_device_menu_view(const ChatState& state, bool open, bool expanded, bool in_controls);

// A selectable row with a radio mark; a label over 30 characters is cut to 29 and "…".
Element device_choice_row(char32_t glyph, std::string label, bool selected, ChatMessage press);
// A row of the menu that does something.
Element device_menu_row(char32_t glyph, std::string label, ChatMessage press, std::string id = {});
// The microphone's level (0 to 1000) as 28 bars.
Element input_level_bars(std::uint16_t level);

}  // namespace tegul::chat::views
