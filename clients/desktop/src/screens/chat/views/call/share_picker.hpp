#pragma once
// What the user shares into a call: the picker of screens and windows with
// their live previews, the frame rate and the computer's sound; or, in its
// plain form, the list of cameras the call engine offered. And the row of
// frame-rate chips that the picker, the own-share banner and the voice
// settings show alike.

#include <cstdint>
#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The layer, in its modal frame; none when nothing is to be chosen.
std::optional<Element> share_picker_view(const ChatState& state);

// The grid's column count for a source area `width` wide: 1 to 4.
std::size_t share_grid_columns(float width);

// The frame rate the own share may reach: the call's limit during a call,
// else the account's ("stream.screen_max_fps"), else 30.
std::uint32_t screen_fps_maximum(const ChatState& state);
// The chip shown chosen (0 to 3 for 15, 20, 30, 60) for the saved choice.
std::uint8_t shown_fps_choice(std::uint32_t maximum, std::uint8_t saved);
// 15 always, 20 and 30 within the maximum, 60 always (disabled above it).
std::optional<Element> stream_fps_choices_view(const ChatState& state);

}  // namespace tegul::chat::views
