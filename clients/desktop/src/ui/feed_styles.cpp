/*
 * Styles the message feed and its composer: buttons, chips, tabs, the text input and bubbles still
 * waiting to be sent. Styles with an option, such as active, selected or a radius, are factories
 * whose returned function holds the option by value and picks the colours once theme and status
 * arrive. Where both count, the caller's option is tested before the pointer's state, so a chosen
 * control keeps its look under the pointer. The feed's other fixed looks are plain functions of
 * theme and status.
 */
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

tk::ContainerStyle jump_card_style(const Theme& theme, tk::ContainerStatus) {
  const PaletteColors c = colors_of(theme);
  return box(c.surface_hi(), edge(c.border(), 1, 6));
}

tk::ButtonStyleFn quiet_button_style(float radius) {
  return [radius](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const bool lit = engaged(status);
    // Fill and text switch on the same flag, so they change together. `Fill` is spelt out to give
    // the conditional one type with `nullopt`.
    return button(lit ? Fill(c.surface()) : std::nullopt, lit ? c.text() : c.text_muted(), corners(radius));
  };
}

tk::TextInputStyle composer_input_style(const Theme& theme, tk::TextInputStatus) {
  const PaletteColors c = colors_of(theme);
  // Background and border are not set here and keep the toolkit's default values.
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
    // Active and engaged share the brighter fill; only active turns the glyph to the accent, so
    // the two can still be told apart.
    return button(active || engaged(status) ? c.chip_hover() : c.surface_hi(), active ? accent_of(theme) : c.text(),
                  corners(8));
  };
}

tk::ButtonStyleFn outlined_glyph_button_style(bool active) {
  return [active](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    // One ink serves both glyph and outline, so they cannot differ. Active wins over the pointer's
    // state.
    const Color ink = active ? accent_of(theme) : engaged(status) ? c.text() : c.text_muted();
    return button(std::nullopt, ink, edge(ink, 1.5f, 7));
  };
}

tk::ButtonStyleFn composer_glyph_button_style(bool active) {
  return [active](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    // With no fill and no outline, the ink alone shows the state.
    return button(std::nullopt, active ? accent_of(theme) : engaged(status) ? c.text() : c.text_muted(), corners(0));
  };
}

tk::ContainerStyleFn queued_bubble_style(bool first_of_run, bool failed) {
  return [=](const Theme& theme, tk::ContainerStatus) {
    // Only the second corner depends on the place in the run, 18 for the first bubble and 8 for
    // those after it.
    const tk::Radius radius(18, first_of_run ? 18 : 8, 6, 18);
    // A failed bubble has no fill, so its text takes the palette's colour instead of the one meant
    // for the accent gradient.
    if (failed) return box(std::nullopt, edge(danger_red, 1.5f, radius), colors_of(theme).text());
    tk::Gradient gradient(2.2f);
    // Both stops have an alpha of 0.55, so what lies behind shows through the bubble.
    gradient.add_stop(0, rgb(0xff8a55, 0.55f)).add_stop(1, rgb(0xff6a2b, 0.55f));
    return box(gradient, corners(radius), on_accent_text);
  };
}

tk::ButtonStyle suggestion_chip_style(const Theme& theme, ButtonStatus status) {
  const Color accent = accent_of(theme);
  // Text and outline stay in the accent in every state; being engaged only adds the faint tint.
  return button(engaged(status) ? Fill(accent.with_alpha(0.16f)) : std::nullopt, accent, edge(accent, 1.5f, 8));
}

tk::ButtonStyleFn hover_action_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    // A selected button keeps the engaged fill even without the pointer, for instance while
    // something it opened is in use.
    return button(selected || engaged(status) ? c.surface_hi() : c.surface(), c.text(), edge(c.border(), 1, 10));
  };
}

tk::ContainerStyle find_box_style(const Theme& theme, tk::ContainerStatus) {
  return box(colors_of(theme).bg_app(), edge(accent_of(theme), 1, 14));
}

tk::ButtonStyleFn picker_tab_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    // Returns before the status is looked at, so a selected tab does not react to the pointer.
    // Both looks have a 1 px edge and corners of 13, so selecting a tab changes its colours but
    // not its outline's shape.
    if (selected) return button(c.selected_row(), c.accent_soft(), edge(c.selected_edge(), 1, 13));
    return button(engaged(status) ? Fill(c.surface()) : std::nullopt, c.text_muted(), edge(c.border(), 1, 13));
  };
}

tk::ButtonStyle move_undo_button_style(const Theme& theme, ButtonStatus status) {
  const PaletteColors c = colors_of(theme);
  // The engaged colour is a fixed value and stays the same in every palette, while the resting one
  // follows the palette.
  return button(std::nullopt, engaged(status) ? rgb(0xffb894) : c.accent_soft(), corners(0));
}

tk::ButtonStyle media_badge_button_style(const Theme& theme, ButtonStatus status) {
  const PaletteColors c = colors_of(theme);
  if (engaged(status)) return button(c.surface(), c.text(), corners(6));
  // At rest the badge is white on a translucent dark fill in every palette, because it lies over
  // media and not over the page. Once engaged it takes the palette's own colours.
  return button(rgb(0x0e1013, 0.6f), tk::Color::white(), corners(6));
}

}  // namespace tegul::ui
