#pragma once
// The palettes of a custom theme as the style functions read them, and the
// intern tables that keep them for the whole run: the style functions reach
// an applied theme through an address without a lock, so an interned copy is
// never freed, and the same id always gives the same copy.

#include <array>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include <vector>

#include <tl/expected.hpp>

#include "settings/palette.hpp"
#include "theme/manifest.hpp"
#include "theme/palette.hpp"

namespace tegul::settings {

// A slot that the readability check put back: mode 0 dark, 1 light.
struct PaletteAdjustment {
  std::uint8_t mode = 0;
  std::uint8_t slot = 0;
  friend bool operator==(const PaletteAdjustment&, const PaletteAdjustment&) = default;
};

struct ThemePalettes {
  std::vector<PaletteAdjustment> adjustments;  // the dark mode's first, each mode's in slot order
  AppliedTheme theme;
};

// The palettes of a custom theme: each mode's colours laid over that mode's
// built-in palette (given in 8-bit channels), made readable, then as floats
// with alpha 1. A mode that stays unreadable is the error (dark checked first).
tl::expected<ThemePalettes, theme::ThemePackageError> apply_palette_overrides(const theme::ThemeColors& colors,
                                                                             const theme::PaletteRgb8& dark_base,
                                                                             const theme::PaletteRgb8& light_base);

inline constexpr std::size_t applied_theme_places = 16;
inline constexpr std::size_t preview_theme_places = 48;

// A table of interned themes by id (compared by bytes). Entries are only
// added; their copies are never freed.
struct ThemeInternTable {
  std::mutex lock;
  std::map<std::string, const AppliedTheme*, std::less<>> entries;
};

// The copy interned under the id, made from `theme` when the id is new; the
// first copy of an id is kept whatever later calls pass. Null when the id is
// new and the table already holds `places` themes. The caller holds the lock.
const AppliedTheme* theme_intern(ThemeInternTable& table, std::string_view id, const AppliedTheme& theme,
                                 std::size_t places);

// The themes applied during the run (16 places) and the gallery's live
// previews (48 places). Thread-safe.
const AppliedTheme* theme_intern_applied(std::string_view id, const AppliedTheme& theme);
const AppliedTheme* theme_intern_preview(std::string_view id, const AppliedTheme& theme);

}  // namespace tegul::settings
