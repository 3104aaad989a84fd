/*
 * Names the font families and weights behind each role and turns an icon's code point into text to
 * be drawn with icon_font.
 */
#include "ui/fonts.hpp"

#include "models/unicode.hpp"

namespace tegul::ui {

tk::Font heading_font() { return tk::Font::named("Bricolage Grotesque", tk::Weight::Bold); }
tk::Font label_font() { return tk::Font::named("Instrument Sans", tk::Weight::Bold); }
tk::Font body_font() { return tk::Font::named("Instrument Sans"); }
tk::Font icon_font() { return tk::Font::named("lucide"); }

std::string icon_text(char32_t code_point) {
  std::string out;
  models::append_scalar(out, code_point);
  return out;
}

}  // namespace tegul::ui
