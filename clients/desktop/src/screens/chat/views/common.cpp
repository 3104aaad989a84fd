#include "screens/chat/views/common.hpp"

#include "assets/fonts.hpp"
#include "models/unicode.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/tooltip.hpp"
#include "ui/container_styles.hpp"
#include "ui/overlay_styles.hpp"

namespace tegul::chat::views {

tk::Font body_font(bool bold) {
  return tk::Font::named(std::string(assets::family_instrument_sans), bold ? tk::Weight::Bold : tk::Weight::Regular);
}

tk::Font heading_font() { return tk::Font::named(std::string(assets::family_bricolage_grotesque), tk::Weight::Bold); }

tk::Font icon_font() { return tk::Font::named(std::string(assets::family_lucide)); }

std::string glyph_text(char32_t c) {
  std::string out;
  models::append_scalar(out, c);
  return out;
}

tk::Text icon(char32_t code_point, float size) {
  return tk::text(glyph_text(code_point)).font(icon_font()).size(size).line_height(1.3f);
}

tk::Text label(std::string text, float size, bool bold) {
  return tk::text(std::move(text)).font(body_font(bold)).size(size).line_height(1.3f);
}

tk::Text plain(std::string text, float size) { return tk::text(std::move(text)).size(size).line_height(1.3f); }

tk::Image toolkit_image(const themes::ImageHandle& picture) {
  if (!picture) return tk::Image::from_rgba(0, 0, {});
  std::shared_ptr<const std::vector<std::uint8_t>> pixels(picture, &picture->pixels);
  return tk::Image::from_shared_rgba(picture->width, picture->height, std::move(pixels), picture->id);
}

Element hairline_divider() {
  return tk::container(Element(tk::space(tk::Length::fill(), tk::Length::fixed(1))))
      .width(tk::Length::fill())
      .height(tk::Length::fixed(1))
      .style(&ui::hairline_fill_style);
}

Element with_tooltip(Element control, std::string text, bool below) {
  Element bubble = tk::container(Element(plain(std::move(text), 12))).padding({4, 8}).style(&ui::tooltip_box_style);
  return tk::tooltip(std::move(control), std::move(bubble), below ? tk::TooltipPosition::Below : tk::TooltipPosition::Above)
      .gap(0)
      .style(&tk::style::transparent);
}

}  // namespace tegul::chat::views
