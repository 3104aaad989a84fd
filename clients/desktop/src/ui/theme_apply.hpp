#pragma once
// A custom theme's palettes put in force: built over the built-in dark and
// light palettes, interned for the whole run, and pointed at by the applied
// theme that every style function reads.

#include <tl/expected.hpp>

#include "settings/applied_theme.hpp"
#include "theme/errors.hpp"

namespace tegul::themes {
struct ThemePackage;
}

namespace tegul::ui {

// The theme's colour sets laid over the built-in dark and light palettes and
// made readable.
tl::expected<settings::ThemePalettes, theme::ThemePackageError> theme_palettes(const theme::ThemeColors& colors);

// The saved theme's applier at start: interns the palettes under the
// package's hash (a full table is io) and makes them the applied theme.
tl::expected<void, theme::ThemePackageError> apply_theme_package(const themes::ThemePackage& package);

}  // namespace tegul::ui
