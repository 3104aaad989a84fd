#include "ui/text_styles.hpp"

#include "ui/colors.hpp"
#include "ui/palette.hpp"

namespace tegul::ui {

tk::TextStyle body_text_style(const tk::Theme& theme) { return {colors_of(theme).text()}; }
tk::TextStyle muted_text_style(const tk::Theme& theme) { return {colors_of(theme).text_muted()}; }
tk::TextStyle accent_soft_text_style(const tk::Theme& theme) { return {colors_of(theme).accent_soft()}; }
tk::TextStyle accent_text_style(const tk::Theme& theme) { return {accent_of(theme)}; }
tk::TextStyle danger_text_style(const tk::Theme&) { return {danger_red}; }
// The fixed code colour is a light grey made for the dark palettes; on a light
// palette's pale block it would all but vanish, so there code takes the
// palette's own text colour.
tk::TextStyle code_text_style(const tk::Theme& theme) {
  return {appearance_of(theme).light() ? colors_of(theme).text() : code_text};
}
tk::TextStyle success_text_style(const tk::Theme&) { return {success_green}; }
tk::TextStyle on_picture_text_style(const tk::Theme&) { return {rgb(0xf6efe8)}; }

}  // namespace tegul::ui
