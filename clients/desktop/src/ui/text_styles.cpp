#include "ui/text_styles.hpp"

#include "ui/colors.hpp"
#include "ui/palette.hpp"

namespace tegul::ui {

tk::TextStyle body_text_style(const tk::Theme& theme) { return {colors_of(theme).text()}; }
tk::TextStyle muted_text_style(const tk::Theme& theme) { return {colors_of(theme).text_muted()}; }
tk::TextStyle accent_soft_text_style(const tk::Theme& theme) { return {colors_of(theme).accent_soft()}; }
tk::TextStyle accent_text_style(const tk::Theme& theme) { return {accent_of(theme)}; }
tk::TextStyle danger_text_style(const tk::Theme&) { return {danger_red}; }
tk::TextStyle code_text_style(const tk::Theme&) { return {code_text}; }
tk::TextStyle success_text_style(const tk::Theme&) { return {success_green}; }
tk::TextStyle on_picture_text_style(const tk::Theme&) { return {rgb(0xf6efe8)}; }

}  // namespace tegul::ui
