/*
 * Turns a custom theme's colours into the float palettes that are drawn with, and keeps applied
 * and previewed themes at fixed addresses. The two interning functions differ only in their table
 * and its number of places; both go through intern_locked, which takes the table's lock.
 */
#include "settings/applied_theme.hpp"

namespace tegul::settings {

namespace {

const AppliedTheme* intern_locked(ThemeInternTable& table, std::string_view id, const AppliedTheme& theme,
                                  std::size_t places) {
  // Held over both the lookup and the insertion, so two threads with the same new id get one copy.
  std::lock_guard guard(table.lock);
  return theme_intern(table, id, theme, places);
}

}  // namespace

tl::expected<ThemePalettes, theme::ThemePackageError> apply_palette_overrides(const theme::ThemeColors& colors,
                                                                             const theme::PaletteRgb8& dark_base,
                                                                             const theme::PaletteRgb8& light_base) {
  ThemePalettes out;
  // These three arrays run in parallel and are indexed by mode, so dark must come first in each.
  const theme::ThemeColorSet* sets[] = {&colors.dark, &colors.light};
  const theme::PaletteRgb8* bases[] = {&dark_base, &light_base};
  Palette* targets[] = {&out.theme.dark, &out.theme.light};
  for (std::uint8_t mode = 0; mode < 2; ++mode) {
    // Starting from the built-in palette leaves its colour in each slot the theme does not set.
    theme::PaletteRgb8 candidate = *bases[mode];
    for (std::size_t i = 0; i < candidate.size(); ++i)
      if (sets[mode]->slots[i]) candidate[i] = *sets[mode]->slots[i];
    auto readable = theme::ensure_readable_palette(candidate, *bases[mode], mode);
    if (!readable) return tl::unexpected(std::move(readable.error()));
    for (std::uint8_t slot : readable->adjusted_slots) out.adjustments.push_back({mode, slot});
    for (std::size_t i = 0; i < candidate.size(); ++i) {
      // Taken from the checked palette, not from candidate, so that adjusted slots count. A
      // channel of 51 becomes 51 / 255 = 0.2.
      const theme::Rgb8 c = readable->palette[i];
      (*targets[mode])[i] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
    }
  }
  return out;
}

const AppliedTheme* theme_intern(ThemeInternTable& table, std::string_view id, const AppliedTheme& theme,
                                 std::size_t places) {
  // Looked up before the places are counted, so a known id is still found in a full table.
  if (auto it = table.entries.find(id); it != table.entries.end()) return it->second;
  if (table.entries.size() >= places) return nullptr;
  // Never freed: readers hold the address for the rest of the run.
  const AppliedTheme* copy = new AppliedTheme(theme);
  table.entries.emplace(std::string(id), copy);
  return copy;
}

const AppliedTheme* theme_intern_applied(std::string_view id, const AppliedTheme& theme) {
  static ThemeInternTable table;
  return intern_locked(table, id, theme, applied_theme_places);
}

const AppliedTheme* theme_intern_preview(std::string_view id, const AppliedTheme& theme) {
  // A table of its own, so previews never use up the places of applied themes.
  static ThemeInternTable table;
  return intern_locked(table, id, theme, preview_theme_places);
}

}  // namespace tegul::settings
// apply_palette_overrides fills a Palette by the index of an 8-bit slot, so both must have the
// same number of entries.
static_assert(tegul::settings::palette_colour_count == tegul::theme::palette_slot_count);
