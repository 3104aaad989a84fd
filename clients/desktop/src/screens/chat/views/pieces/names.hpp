#pragma once
// A person's display name as a title: profile cards, the profile editor and
// panel, the conversation details, the user menu and the settings screen.

#include <optional>
#include <string>

#include "screens/chat/views/common.hpp"
#include "tk/color.hpp"

namespace tegul::chat::views {

// The three colours of a person's profile style preset in the current light
// or dark mode; the name is drawn in the third.
struct NameStyle {
  tk::Color first, second, third;
};

// The name in "Bricolage Grotesque" bold at the size, in the style's third
// colour when the person has one, else in the text colour around it.
Element name_with_badge(std::string name, float size, const std::optional<NameStyle>& style);

}  // namespace tegul::chat::views
