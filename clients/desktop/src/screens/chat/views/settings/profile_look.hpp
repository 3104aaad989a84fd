#pragma once
// How the own profile looks where the settings draw it: the colours of a
// card style in the current mode, and the own banner band.

#include <optional>
#include <string>

#include "screens/chat/people/card_styles.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"
#include "screens/chat/views/pieces/names.hpp"
#include "tk/color.hpp"

namespace tegul::chat::views {

struct StyleLook {
  NameStyle colours;  // card, outline, name
  float outline = 0;
  float radius = 0;
};
// Whether a custom theme is in force (saved and not failed at start).
bool custom_theme_applied(const ChatState& state);
// A style's colours in the light or dark mode in force, whatever the theme.
StyleLook preset_look(const ProfileStylePreset& preset);
// The colours of a card style key in the light or dark mode in force; none
// for a key that is no style, under high contrast or under a custom theme.
std::optional<StyleLook> profile_style_colors(const ChatState& state, const std::optional<std::string>& key);
// The own card style drawn now: the pending one when set, else the saved one.
std::optional<std::string> own_style_key(const ChatState& state);
// The own banner colour: the saved colour text, #2F5D62 when absent or unreadable.
tk::Color own_banner_color(const ChatState& state);
// A band of the colour, the width it is given and the height, with the top
// corners rounded by the radius.
Element banner_band(tk::Color color, float height, float radius);

}  // namespace tegul::chat::views
