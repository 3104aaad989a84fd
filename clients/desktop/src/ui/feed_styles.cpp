#include "ui/feed_styles.hpp"

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;
using tk::ButtonStatus;
using tk::Color;
using tk::Theme;

namespace {

using Fill = std::optional<tk::Background>;

}  // namespace

tk::ContainerStyleFn message_row_style(bool lit) {
  return [lit](const Theme& theme, tk::ContainerStatus) {
    return box(lit ? Fill(colors_of(theme).surface()) : std::nullopt, corners(8));
  };
}

tk::ContainerStyleFn quote_box_style(bool on_accent) {
  return [on_accent](const Theme&, tk::ContainerStatus) {
    return box(on_accent ? Color{0, 0, 0, 0.14f} : Color{1, 1, 1, 0.05f}, corners(8));
  };
}

tk::ContainerStyleFn quote_edge_style(bool on_accent) {
  return [on_accent](const Theme& theme, tk::ContainerStatus) {
    return box(on_accent ? on_accent_text : accent_of(theme), corners(tk::Radius(8, 0, 0, 8)));
  };
}

tk::ContainerStyle feed_card_style(const Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.surface(), edge(c.border(), 1, 8));
}

tk::ContainerStyle jump_card_style(const Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.surface_hi(), edge(c.border(), 1, 6));
}

tk::ButtonStyleFn quiet_button_style(float radius) {
  return [radius](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const bool lit = engaged(status);
    return button(lit ? Fill(c.surface()) : std::nullopt, lit ? c.text() : c.text_muted(), corners(radius));
  };
}

tk::ContainerStyle composer_card_style(const Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.surface(), edge(c.border(), 1, 14));
}

tk::TextInputStyle composer_input_style(const Theme& theme, tk::TextInputStatus) {
  const PaletteColors c = colors_of(theme);
  tk::TextInputStyle s;
  s.icon = c.text_muted();
  s.placeholder = c.text_muted();
  s.value = c.text();
  s.selection = accent_of(theme).with_alpha(0.35f);
  return s;
}

tk::ButtonStyleFn composer_attach_button_style(bool active) {
  return [active](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    return button(active || engaged(status) ? c.chip_hover() : c.surface_hi(), active ? accent_of(theme) : c.text(),
                  corners(8));
  };
}

tk::ButtonStyleFn outlined_glyph_button_style(bool active) {
  return [active](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const Color ink = active ? accent_of(theme) : engaged(status) ? c.text() : c.text_muted();
    return button(std::nullopt, ink, edge(ink, 1.5f, 7));
  };
}

tk::ButtonStyleFn composer_glyph_button_style(bool active) {
  return [active](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    return button(std::nullopt, active ? accent_of(theme) : engaged(status) ? c.text() : c.text_muted(), corners(0));
  };
}

tk::ButtonStyle search_box_button_style(const Theme& theme, ButtonStatus status) {
  const PaletteColors c = colors_of(theme);
  return button(engaged(status) ? c.surface() : c.panel(), c.text_muted(), edge(c.border(), 1, 17));
}

tk::ButtonStyle suggestion_chip_style(const Theme& theme, ButtonStatus status) {
  const Color accent = accent_of(theme);
  return button(engaged(status) ? Fill(accent.with_alpha(0.16f)) : std::nullopt, accent, edge(accent, 1.5f, 8));
}

}  // namespace tegul::ui
