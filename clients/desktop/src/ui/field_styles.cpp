/*
 * Builds the look of a text input from the theme: the resting style is filled in first, and the
 * status then overrides only the colours that differ.
 */
#include "ui/field_styles.hpp"

#include "ui/style_parts.hpp"

namespace tegul::ui {

tk::TextInputStyle field_input_style(const tk::Theme& theme, tk::TextInputStatus status) {
  const PaletteColors c = colors_of(theme);
  const tk::Color accent = accent_of(theme);
  tk::TextInputStyle s;
  s.background = c.well();
  s.border = {c.border(), 1, tk::Radius(10)};
  s.icon = c.text_muted();
  s.placeholder = scale_alpha(c.text_muted(), 0.8f);
  s.value = c.text();
  s.selection = accent.with_alpha(0.3f);
  switch (status.kind) {
    case tk::TextInputStatus::Kind::Hovered:
      s.border.color = c.dim();
      break;
    case tk::TextInputStatus::Kind::Focused:
      s.border.color = accent;
      break;
    case tk::TextInputStatus::Kind::Disabled:
      s.value = c.text_muted();
      // A disabled field is the one case that changes the fill; its border keeps the resting
      // colour.
      s.background = scale_alpha(c.well(), 0.6f);
      break;
    case tk::TextInputStatus::Kind::Active:
      break;
  }
  return s;
}

}  // namespace tegul::ui
