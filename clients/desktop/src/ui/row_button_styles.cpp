/*
 * Makes button styles for rows, chips, tabs and icons that have an on or off state. Each factory
 * captures that state, or a radius, by value and returns a function that looks up the palette when
 * it is called, so a palette change shows at the next redraw without building the style again. A
 * view must make a new style when the state itself changes. Most fills go through `selectable`,
 * where the state wins over the pointer; the others combine the two themselves.
 */
#include "ui/row_button_styles.hpp"

#include "ui/feed_styles.hpp"
#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;
using tk::ButtonStatus;
using tk::ButtonStyleFn;
using tk::Color;
using tk::Theme;

namespace {

using Fill = std::optional<tk::Background>;

// The selected colour in every status, else `hovered` under the pointer or
// pressed and nothing at rest.
Fill selectable(bool selected, Color selected_color, ButtonStatus status, Color hovered) {
  // The selected test comes first, so a selected button keeps its fill under the pointer. Swapping
  // the tests would make the selection vanish while hovered.
  if (selected) return selected_color;
  if (engaged(status)) return hovered;
  return std::nullopt;
}

// `text` under the pointer or pressed, `text_muted` at rest.
Color quiet_text(const PaletteColors& c, ButtonStatus status) { return engaged(status) ? c.text() : c.text_muted(); }

}  // namespace

// Only the fill marks the selection; the text colour is `text` in both states.
ButtonStyleFn list_row_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    return button(selectable(selected, c.selected_row(), status, c.surface()), c.text(), corners(12));
  };
}

// The 1 px edge is there in both states and only its colour changes, so selecting a row does not
// make a line appear or vanish. The text does not react to the pointer.
ButtonStyleFn nav_row_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    return button(selectable(selected, c.selected_row(), status, c.surface()),
                  selected ? c.accent_soft() : c.text_muted(), edge(selected ? c.selected_edge() : c.border(), 1, 13));
  };
}

ButtonStyleFn sidebar_nav_button_style(bool selected, bool danger) {
  return [selected, danger](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    // `danger` outranks `selected` for the text, so a selected danger entry stays red, while its
    // fill is still the selected one.
    const Color text = danger ? danger_red : selected ? c.accent_soft() : c.text();
    return button(selectable(selected, c.selected_row(), status, c.surface()), text, corners(9));
  };
}

// The accent line exists only while selected; both branches use radius 9, so the corners keep
// their shape when the selection moves.
ButtonStyleFn notification_row_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    return button(selectable(selected, c.selected_row(), status, c.surface()), selected ? c.accent_soft() : c.text(),
                  selected ? edge(accent_of(theme), 1, 9) : corners(9));
  };
}

ButtonStyleFn icon_toggle_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    // A selected toggle is fixed in fill and text alike; only an unselected one brightens under
    // the pointer.
    return button(selectable(selected, c.selected_row(), status, c.surface()),
                  selected ? c.accent_soft() : quiet_text(c, status), corners(10));
  };
}

// The selected fill is a 17 % tint of the accent instead of a palette slot, so it follows the
// user's accent colour. The text stays `text` so that it reads on any accent.
ButtonStyleFn menu_row_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    return button(selectable(selected, accent_of(theme).with_alpha(0.17f), status, c.surface()),
                  selected ? c.text() : quiet_text(c, status), corners(8));
  };
}

// The same fill and text as a menu row, plus a line that is drawn in both states and turns from
// `border` to the full accent when selected.
ButtonStyleFn selectable_chip_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const Color accent = accent_of(theme);
    return button(selectable(selected, accent.with_alpha(0.17f), status, c.surface()),
                  selected ? c.text() : quiet_text(c, status), edge(selected ? accent : c.border(), 1, 8));
  };
}

// The icon takes the accent itself, on a faint tint of the same colour, so the two change
// together.
ButtonStyleFn active_icon_button_style(bool active) {
  return [active](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const Color accent = accent_of(theme);
    return button(selectable(active, accent.with_alpha(0.17f), status, c.surface()),
                  active ? accent : quiet_text(c, status), corners(6));
  };
}

// Fill and line are both cut from the accent, at 18 % and 45 %, so the line stays visible against
// the fill. An unselected pill has no line and its text stays muted even when hovered.
ButtonStyleFn pill_choice_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const Color accent = accent_of(theme);
    return button(selectable(selected, accent.with_alpha(0.18f), status, c.surface()),
                  selected ? c.accent_soft() : c.text_muted(),
                  selected ? edge(accent.with_alpha(0.45f), 1, 15) : corners(15));
  };
}

// Hovering uses the `hover` slot here and not `surface` as in the rows above.
ButtonStyleFn option_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const Color accent = accent_of(theme);
    return button(selectable(selected, c.selected_row(), status, c.hover()), selected ? accent : c.text(),
                  selected ? edge(accent, 1, 10) : corners(10));
  };
}

// The selected tab is one step above the hovered one, `surface_hi` against `surface`, so the two
// can be told apart side by side.
ButtonStyleFn tab_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    return button(selectable(selected, c.surface_hi(), status, c.surface()), selected ? c.text() : c.text_muted(),
                  corners(9));
  };
}

// The status is unnamed because this chip does not react to the pointer; only the selection
// changes it.
ButtonStyleFn toggle_chip_button_style(bool selected) {
  return [selected](const Theme& theme, ButtonStatus) {
    const PaletteColors c = colors_of(theme);
    if (selected) return button(c.surface(), c.text(), edge(c.border(), 1, 8));
    return button(std::nullopt, c.text_muted(), corners(8));
  };
}

// An engaged chip and one that is on share the same fill, so the accent text is what tells them
// apart.
ButtonStyleFn chip_toggle_button_style(bool on) {
  return [on](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    return button(on || engaged(status) ? c.chip_hover() : c.surface_hi(), on ? accent_of(theme) : c.text(),
                  corners(8));
  };
}

// `mine` changes the text and the line but not the fill, so the user's own reactions still answer
// the pointer. On other chips the hovered fill equals the line colour, and the line merges into
// it.
ButtonStyleFn reaction_chip_button_style(bool mine) {
  return [mine](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const Color accent = accent_of(theme);
    return button(engaged(status) ? c.border() : c.surface_hi(), mine ? accent : c.text_muted(),
                  edge(mine ? accent : c.border(), 1, 12));
  };
}

// `lit` simply holds the hovered look, so a lit tile does not change when the pointer arrives.
ButtonStyleFn accent_text_tile_button_style(bool lit) {
  return [lit](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const bool shown = lit || engaged(status);
    return button(shown ? c.surface_hi() : c.surface(), shown ? accent_of(theme) : c.text_muted(), corners(14));
  };
}

ButtonStyleFn ghost_icon_button_style(bool lit) {
  return [lit](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const bool shown = lit || engaged(status);
    // Wrapping the colour in `Fill` gives both branches of the conditional a common type; a bare
    // colour and nullopt have none.
    return button(shown ? Fill(c.surface_hi()) : std::nullopt, shown ? c.text() : c.text_muted(), corners(7));
  };
}

ButtonStyleFn glyph_button_style() { return quiet_button_style(6); }

// Built like the ghost icon button, with a fainter fill and wider corners.
ButtonStyleFn switcher_item_button_style(bool lit) {
  return [lit](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const bool shown = lit || engaged(status);
    return button(shown ? Fill(c.surface()) : std::nullopt, shown ? c.text() : c.text_muted(), corners(10));
  };
}

// An unread row keeps its card colour under the pointer, because `selectable` puts the state
// first; only read rows show `hover`.
ButtonStyleFn inbox_row_button_style(bool unread) {
  return [unread](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    return button(selectable(unread, c.unread_card(), status, c.hover()), c.text(), corners(0));
  };
}

// Here the pointer wins: the engaged fill overwrites the marked one, so a marked row still reacts.
// At rest an unmarked row gets a transparent colour, not an absent fill.
ButtonStyleFn status_row_button_style(bool marked) {
  return [marked](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    Color background = marked ? c.unread_card() : Color::transparent();
    if (engaged(status)) background = c.surface_hi();
    return button(background, c.text(), corners(12));
  };
}

// The outline is there in every status; the pointer only adds the fill. The caller picks the
// radius to suit the row.
ButtonStyleFn outlined_row_button_style(float radius) {
  return [radius](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    return button(engaged(status) ? Fill(c.surface()) : std::nullopt, c.text(), edge(c.border(), 1, radius));
  };
}

// While `open` is set the button keeps its hovered look, so it stays lit after the pointer has
// moved away.
ButtonStyleFn rail_add_style(bool open) {
  return [open](const Theme& theme, ButtonStatus status) {
    const PaletteColors c = colors_of(theme);
    const bool lit = open || engaged(status);
    return button(lit ? c.surface_hi() : c.surface(), lit ? accent_of(theme) : c.text_muted(), corners(14));
  };
}

}  // namespace tegul::ui
