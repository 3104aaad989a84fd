#pragma once
// The chat screen's columns for a window width: the left column (the
// sidebar over the server rail), the side panel at the right and whether
// the window leaves the conversation enough room for that panel. The
// layout draws by these, and the update reads the same answer from the
// width the window last reported.

#include <algorithm>

namespace tegul::chat {

inline constexpr float left_column_share = 0.25f, left_column_min = 224, left_column_max = 300;
inline constexpr float side_panel_share = 0.21f, side_panel_min = 200, side_panel_max = 300;
// The margins around and between the columns, all told.
inline constexpr float column_margins = 64;
// The narrowest the conversation becomes beside a side panel.
inline constexpr float conversation_min_beside_panel = 540;

// A quarter of the window, between 224 and 300 px.
constexpr float left_column_width(float window_width) {
  return std::clamp(left_column_share * window_width, left_column_min, left_column_max);
}
// A fifth of the window, between 200 and 300 px.
constexpr float side_panel_width(float window_width) {
  return std::clamp(side_panel_share * window_width, side_panel_min, side_panel_max);
}
// Whether the conversation keeps 540 px with both columns beside it.
constexpr bool side_panel_room(float window_width) {
  return window_width - left_column_width(window_width) - side_panel_width(window_width) - column_margins >=
         conversation_min_beside_panel;
}

}  // namespace tegul::chat
