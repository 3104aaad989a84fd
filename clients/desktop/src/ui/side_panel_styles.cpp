/*
 * Gives the side panel's own colours, partly from the theme passed in and partly from fixed
 * constants.
 */
#include "ui/side_panel_styles.hpp"

#include "ui/captured_styles.hpp"
#include "ui/colors.hpp"
#include "ui/palette.hpp"
#include "ui/style_parts.hpp"

namespace tegul::ui {
namespace {

constexpr float dimmed_alpha = 0.5f;
constexpr float banner_gain = 1.08f;
constexpr float banner_radius = 13;

}  // namespace

tk::ContainerStyleFn person_banner_style(std::uint8_t index) {
  // The tone is picked and brightened once, when the style is made. The modulo wraps an index past
  // the table's end back into it instead of reading beyond it.
  return top_rounded_fill_style(brighten(profile_banner_tones[index % profile_banner_tones.size()], banner_gain), banner_radius);
}

tk::TextStyle dimmed_text_style(const tk::Theme& theme) { return {scale_alpha(colors_of(theme).text(), dimmed_alpha)}; }
tk::TextStyle dimmed_muted_text_style(const tk::Theme& theme) {
  return {scale_alpha(colors_of(theme).text_muted(), dimmed_alpha)};
}
tk::TextStyle dimmed_success_text_style(const tk::Theme&) { return {scale_alpha(success_green, dimmed_alpha)}; }
tk::TextStyle soft_danger_text_style(const tk::Theme& theme) {
  if (appearance_of(theme).light()) return {danger_red};
  return {tk::Color{0.94f, 0.64f, 0.61f, 1.0f}};
}

tk::ButtonStyle banner_close_button_style(const tk::Theme&, tk::ButtonStatus status) {
  // A held press counts as engaged, so the glass stays at 0.70 while the button is down; a
  // disabled button looks like a resting one.
  return parts::button(rgb(0x0e1013, parts::engaged(status) ? 0.70f : 0.45f), rgb(0xf6efe8), parts::corners(9));
}

}  // namespace tegul::ui
