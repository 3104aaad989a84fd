#pragma once
// The expanded call around one screen share of another person: a toolbar
// naming the stream with the viewing choices, the shared screen in the
// owner's colour, and a bar with a chip per person and the three essential
// controls (microphone, sound, leave).

#include "calls/stage.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

Element focused_stream_view(const ChatState& state, const CallUi& call, const calls::StreamKey& stream);

// "1080p · ao vivo", or "ao vivo" while the frame's size is not known.
std::string live_badge_text(std::optional<std::uint32_t> frame_height);

}  // namespace tegul::chat::views
