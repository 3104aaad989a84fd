#pragma once
// The call's line icons and the buttons the call views are made of: the
// control buttons of the call controls (a line icon that turns orange when
// active, red and struck through when crossed, faint when unavailable,
// with its label as a tooltip above), the small icon entries of a stage
// tile, the icon-font toggles of the call view's bars and the square icon
// button of the call panel's header.

#include <cstdint>
#include <string>

#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The call icon set, in a 24-unit box.
enum class CallIcon : std::uint8_t { leave = 0, microphone, camera, screen, headphones, speaker, popout, swap };

struct CallIconLook {
  bool crossed = false;  // red, with a red slash
  bool active = false;   // in the fixed active orange
  float opacity = 1;
};
// A canvas of size × size drawing the icon in the palette's text colour.
Element call_icon(CallIcon kind, float size = 20, CallIconLook look = {});

// A control button of the call controls: the 20 px icon with padding 10 in
// the call button look, pressing sends the command only while enabled; the
// label is a tooltip above it.
struct ControlButton {
  CallIcon icon;
  std::string label;
  ChatMessage press;
  bool active = false;
  bool crossed = false;
  bool enabled = true;
  std::string id;
};
Element call_control_button(ControlButton button);

// A small icon button (padding 4, quiet look) with the label as a tooltip below.
Element call_menu_entry(Element icon, std::string label, ChatMessage press, std::string id = {});

// A 34 px glyph button of the stage toolbars: on, quiet, or lit under the
// pointer; its tooltip below.
Element stage_overlay_button(char32_t glyph, std::string tooltip, ChatMessage press, bool on, std::string id = {});
// A 17 px glyph with padding 8 in the call button look (on when active),
// its tooltip below.
Element icon_toggle_button(char32_t glyph, std::string tooltip, ChatMessage press, bool on, std::string id = {});
// The call panel's 32 px square glyph button (16 px glyph).
Element call_icon_button(char32_t glyph, ChatMessage press, bool selected, std::string id = {});

// The red leave button with "Sair da chamada" above it: the hang-up icon
// and, when given, the label (bold or not); without one the icon alone in a
// box of `box` px.
Element leave_button(ChatMessage press, std::string label, bool bold, float box = 20, std::string id = "call-leave");

}  // namespace tegul::chat::views
