/*
 * Builds a name as a title in the heading font, setting a colour only when a style is given.
 */
#include "screens/chat/views/pieces/names.hpp"
#include "ui/fonts.hpp"

namespace tegul::chat::views {

Element name_with_badge(std::string name, float size, const std::optional<NameStyle>& style) {
  tk::Text text = tk::text(std::move(name)).font(ui::heading_font()).size(size).line_height(1.3f);
  if (style) text.color(style->third);
  return text;
}

}  // namespace tegul::chat::views
