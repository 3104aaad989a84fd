#pragma once
// The embedded fonts by their role: the heading face, the bold label face
// and the icon font with the glyphs the kit's views use.

#include <string>

#include "tk/text.hpp"

namespace tegul::ui {

// "Bricolage Grotesque" bold: titles and the brand word.
tk::Font heading_font();
// "Instrument Sans" bold: field labels and button labels.
tk::Font label_font();
// "Instrument Sans" regular: body texts that name the family rather than
// following the reading font.
tk::Font body_font();
// The icon font "lucide".
tk::Font icon_font();

// A glyph of the icon font (a code point of assets/icons.hpp) as UTF-8 text.
std::string icon_text(char32_t code_point);

}  // namespace tegul::ui
