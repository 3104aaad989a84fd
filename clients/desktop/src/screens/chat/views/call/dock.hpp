#pragma once
// Where a running call shows while the user looks at something else than
// its conversation: a card across the bottom of the chat screen with the
// call's faces, title and state, its controls and the way back to it.

#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// None while there is no call or its conversation is on screen. `width` is
// the chat screen's: narrower screens drop the counts and the labels.
std::optional<Element> call_dock_view(const ChatState& state, float width);

// The first four faces of the call overlapping by `step`, speakers ringed
// in green, and "+N" for the rest.
Element call_facepile(const ChatState& state, const CallUi& call, float size, float step);

}  // namespace tegul::chat::views
