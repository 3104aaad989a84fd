/*
 * Builds the looks of the overlay from fixed colours, so a change of palette leaves them alone.
 * The factories capture their arguments and return a function that works out the style when it is
 * called with a theme; of the theme, only the rich graphics flag is read, for the panel's corners.
 */
#include "ui/speaker_overlay_styles.hpp"

#include <algorithm>

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;

namespace {

constexpr tk::Color overlay_panel = rgb(0x101215);
constexpr float panel_corners = 12.0f;
constexpr float speaking_ring = 2.5f;
constexpr float silent_alpha = 0.5f;
constexpr float silent_name_alpha = 0.55f;

}  // namespace

tk::ContainerStyleFn speaker_overlay_panel_style(std::uint8_t opacity) {
  // Values above 100 count as 100 before the division: 45 gives 0.45, 250 gives 1.
  const float alpha = static_cast<float>(std::min<std::uint8_t>(opacity, 100)) / 100.0f;
  return [alpha](const tk::Theme& theme, tk::ContainerStatus) {
    const float radius = appearance_of(theme).rich_graphics ? panel_corners : 0.0f;
    // The opacity reaches the fill alone; the white text keeps its full strength even at 0
    // percent.
    return box(scale_alpha(overlay_panel, alpha), corners(radius), tk::Color::white());
  };
}

tk::ContainerStyleFn speaker_overlay_avatar_style(float size, std::uint8_t tone, bool speaking) {
  return [size, tone, speaking](const tk::Theme&, tk::ContainerStatus) {
    const AvatarTone t = avatar_tone(tone);
    const float alpha = speaking ? 1.0f : silent_alpha;
    // The corners grow with the square: a size of 40 gives 8.8.
    const tk::Radius radius(size * 0.22f);
    const tk::Border border = speaking ? edge(success_green, speaking_ring, radius) : corners(radius);
    // Fill and initials fade together, so a silent person's square lets the panel show through.
    return box(scale_alpha(t.dark, alpha), border, scale_alpha(t.light, alpha));
  };
}

tk::TextStyle speaker_overlay_title_style(const tk::Theme&) { return {tk::Color::white()}; }

tk::TextStyleFn speaker_overlay_name_style(bool speaking) {
  return [speaking](const tk::Theme&) -> tk::TextStyle {
    return {scale_alpha(tk::Color::white(), speaking ? 1.0f : silent_name_alpha)};
  };
}

tk::TextStyle speaker_overlay_speaking_style(const tk::Theme&) { return {success_green}; }

tk::TextStyle speaker_overlay_muted_style(const tk::Theme&) { return {danger_red}; }

}  // namespace tegul::ui
