#pragma once
// The pop-out stream window's content: a toolbar (the stream's caption, its
// owner's screen sound, another share, keep on top, back to the main
// window) above the stream, its loading text, the other shares once it
// ended, or a short notice once the call ended.

#include "calls/records.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

Element popout_stream_view(const ChatState& state, const calls::StreamKey& stream, bool always_on_top);

}  // namespace tegul::chat::views
