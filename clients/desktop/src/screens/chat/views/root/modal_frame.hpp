#pragma once
// The frame every dialog, panel and overlay of the chat screen is drawn in:
// a full-size backdrop that catches presses outside the content (and dims
// the screen for the modal kinds), the content placed in the window, and the
// open and close motion read from the layer animations of the state.

#include "screens/chat/dialogs/layers.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// Where the content sits in the area the frame covers.
struct ModalPlacement {
  enum class Kind : std::uint8_t { centered, inset, top_center, top_right, beside };
  Kind kind = Kind::centered;
  float first = 0;   // centered: the margin; inset: the top; top_center: the top; top_right: the right inset;
                     // beside: the gap to the rectangle
  float second = 0;  // inset: the sides and bottom; top_right: the top
  ScreenRect anchor{};  // beside: the rectangle, in window pixels

  static ModalPlacement centered(float margin) { return {Kind::centered, margin, 0}; }
  static ModalPlacement inset(float top, float sides) { return {Kind::inset, top, sides}; }
  static ModalPlacement top_center(float top) { return {Kind::top_center, top, 0}; }
  static ModalPlacement top_right(float right, float top) { return {Kind::top_right, right, top}; }
  // Beside the rectangle, `gap` away, its top at the rectangle's top, on its
  // right or else on its left, and wholly inside the window.
  static ModalPlacement beside(ScreenRect anchor, float gap) { return {Kind::beside, gap, 0, anchor}; }
};

// The content over its backdrop. A centred content too tall to leave the
// window's own buttons clear starts below the top bar's height instead (not
// while a call fills the screen, when the window draws no buttons). A press
// outside the content sends `close`
// while the layer is open, and the do-nothing message while it is drawn only
// because it is closing. The content of a modal kind keeps the keyboard: its
// first field has the focus once it shows, and Tab stays inside it.
Element modal_frame(const ChatState& state, LayerKind kind, Element content, ChatMessage close,
                    ModalPlacement placement);

}  // namespace tegul::chat::views
