#include "screens/chat/views/common.hpp"

#include "ui/fonts.hpp"

namespace tegul::chat::views {

tk::Text icon(char32_t code_point, float size) {
  return tk::text(ui::icon_text(code_point)).font(ui::icon_font()).size(size).line_height(1.3f);
}

tk::Text label(std::string text, float size, bool bold) {
  return tk::text(std::move(text)).font(bold ? ui::label_font() : ui::body_font()).size(size).line_height(1.3f);
}

tk::Text plain(std::string text, float size) { return tk::text(std::move(text)).size(size).line_height(1.3f); }

tk::Image toolkit_image(const themes::ImageHandle& picture) {
  if (!picture) return tk::Image::from_rgba(0, 0, {});
  std::shared_ptr<const std::vector<std::uint8_t>> pixels(picture, &picture->pixels);
  return tk::Image::from_shared_rgba(picture->width, picture->height, std::move(pixels), picture->id);
}

}  // namespace tegul::chat::views
