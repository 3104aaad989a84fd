#pragma once
// The settings screen over the chat: the own user's card with quick
// settings, search and sign-out at the left, the open section's page at the
// right (its title, description and body, and for the profile the bar that
// saves or undoes its edits), and the dock of section tiles below.

#include <cstdint>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The screen for a window of the width (the height is the frame's).
Element settings_screen_view(const ChatState& state, std::uint8_t section, float width);
// The screen in its layer frame, 58 px below the window's top.
Element settings_layer(const ChatState& state);

// The card at the screen's left (300 px wide).
Element settings_user_card(const ChatState& state);

// The body of a section for a page of the width.
Element settings_view(const ChatState& state, std::uint8_t section, float width);

// Whether the pending profile edits differ from the saved profile.
bool profile_has_unsaved_changes(const ChatState& state);

}  // namespace tegul::chat::views
