/*
 * Turns a theme package's colours into the applied theme. The overrides are laid over the two
 * built-in palettes, the result is interned under the package's hash, and a pointer to the
 * interned entry goes into the display settings.
 */
#include "ui/theme_apply.hpp"

#include <atomic>

#include "settings/display.hpp"
#include "themes/boot.hpp"
#include "themes/package_reader.hpp"
#include "ui/palette.hpp"

namespace tegul::ui {

tl::expected<settings::ThemePalettes, theme::ThemePackageError> theme_palettes(const theme::ThemeColors& colors) {
  return settings::apply_palette_overrides(colors, themes::theme_palette_quantise(BUILTIN_PALETTES[builtin_dark]),
                                           themes::theme_palette_quantise(BUILTIN_PALETTES[builtin_light]));
}

tl::expected<void, theme::ThemePackageError> apply_theme_package(const themes::ThemePackage& package) {
  auto palettes = theme_palettes(package.manifest.colors);
  if (!palettes) return tl::unexpected(palettes.error());
  const settings::AppliedTheme* interned = settings::theme_intern_applied(package.sha256, palettes->theme);
  if (interned == nullptr) return tl::unexpected(theme::ThemePackageError::plain(theme::ThemePackageCode::io));
  // Stored last, so a failure in either step above leaves the previously applied theme in force.
  settings::display_settings().applied_theme.store(interned, std::memory_order_relaxed);
  return {};
}

}  // namespace tegul::ui
