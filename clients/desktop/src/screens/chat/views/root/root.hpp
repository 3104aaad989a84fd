#pragma once
// The chat screen's root view: the background picture, the click catcher,
// the main layout, the server menu and the layers of the chat screen, the
// drop hint and the notices, bottom to top, for the area the shell gives it.

#include <optional>

#include "screens/chat/dialogs/layers.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// Also puts the background picture flag, the glass amount and the chat
// overlay switch into the process-wide display values the styles read.
// What lies below a modal layer ignores the mouse and keyboard only while
// that layer is drawn: a layer whose view has not joined the screen yet
// never leaves the window deaf.
Element chat_view(const ChatState& state, float width, float height);

// The view of an open layer of the kind, or of one still closing (drawn
// from the copy its closing animation keeps); nothing for a layer neither
// open nor closing, nor for one that has no view on the screen yet.
std::optional<Element> chat_layer_view(const ChatState& state, LayerKind kind);

}  // namespace tegul::chat::views
