/*
 * Tests how custom themes are kept and built. The first group checks that interning ties an id to
 * one stored copy, with a limit on the number of entries; the second lays colour overrides over
 * two small base palettes and checks which slots are put back and when the whole set is refused.
 */
#include <string>

#include <gtest/gtest.h>

#include "settings/applied_theme.hpp"

namespace tegul::settings {
namespace {

// Marks one slot in each palette, so that comparing two themes looks at both the dark and the
// light one.
AppliedTheme theme_with(float red) {
  AppliedTheme t;
  t.dark[0].r = red;
  t.light[7].r = red;
  return t;
}

TEST(ThemeIntern, AnIdKeepsItsFirstCopyForTheWholeRun) {
  ThemeInternTable table;
  const AppliedTheme* first = theme_intern(table, "abc", theme_with(0.1f), 16);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, theme_with(0.1f));
  // The same pointer comes back and the new colours (0.9) are ignored, so pointers given out
  // earlier keep their contents.
  EXPECT_EQ(theme_intern(table, "abc", theme_with(0.9f), 16), first);
  EXPECT_EQ(*first, theme_with(0.1f));
  EXPECT_NE(theme_intern(table, "ABC", theme_with(0.1f), 16), first) << "ids differ by letter case";
}

TEST(ThemeIntern, AFullTableRefusesNewIdsAndStillGivesKnownOnes) {
  ThemeInternTable table;
  std::vector<const AppliedTheme*> known;
  for (int i = 0; i < 16; ++i) known.push_back(theme_intern(table, "t" + std::to_string(i), theme_with(0), 16));
  EXPECT_EQ(theme_intern(table, "t16", theme_with(0), 16), nullptr);
  EXPECT_EQ(table.entries.size(), 16u);
  // Known ids are found before the limit matters, and theme_with(1) does not replace what is
  // stored.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(theme_intern(table, "t" + std::to_string(i), theme_with(1), 16), known[i]);
}

// These calls take no table, so their entries outlast the test. The id must not be used by another
// test in the same run, whose copy would win.
TEST(ThemeIntern, AppliedAndPreviewTablesAreApart) {
  const AppliedTheme* preview = theme_intern_preview("tables-apart", theme_with(0.2f));
  const AppliedTheme* applied = theme_intern_applied("tables-apart", theme_with(0.3f));
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(applied, nullptr);
  EXPECT_NE(preview, applied);
  EXPECT_EQ(*applied, theme_with(0.3f));
  EXPECT_EQ(theme_intern_applied("tables-apart", theme_with(0.5f)), applied);
}

}  // namespace
}  // namespace tegul::settings

namespace tegul::settings {
namespace {

using theme::PaletteSlot;
using theme::Rgb8;

// Every slot gets the background, then four get the foreground. Slot 7 is the text slot, which the
// tests below index directly.
theme::PaletteRgb8 base(Rgb8 background, Rgb8 foreground) {
  theme::PaletteRgb8 p;
  p.fill(background);
  for (auto slot : {PaletteSlot::text, PaletteSlot::text_muted, PaletteSlot::accent_soft, PaletteSlot::knob})
    p[static_cast<std::size_t>(slot)] = foreground;
  return p;
}
const theme::PaletteRgb8 dark_base = base({20, 20, 20}, {240, 240, 240});
const theme::PaletteRgb8 light_base = base({250, 250, 250}, {10, 10, 10});

void set(theme::ThemeColorSet& s, PaletteSlot slot, Rgb8 c) { s.slots[static_cast<std::size_t>(slot)] = c; }

TEST(PaletteOverrides, NoColoursGiveTheBuiltInPalettesAsFloats) {
  auto out = apply_palette_overrides({}, dark_base, light_base);
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(out->adjustments.empty());
  // Compared exactly, so the expected values use the same float division by 255.
  EXPECT_EQ(out->theme.dark[0], (PaletteColor{20 / 255.f, 20 / 255.f, 20 / 255.f, 1}));
  EXPECT_EQ(out->theme.light[7], (PaletteColor{10 / 255.f, 10 / 255.f, 10 / 255.f, 1}));
}

TEST(PaletteOverrides, AnUnreadableTextSlotIsPutBackAndListed) {
  theme::ThemeColors colors;
  set(colors.dark, PaletteSlot::text, {30, 30, 30});
  set(colors.dark, PaletteSlot::hover, {40, 40, 40});
  set(colors.light, PaletteSlot::panel, {255, 255, 255});
  auto out = apply_palette_overrides(colors, dark_base, light_base);
  ASSERT_TRUE(out.has_value());
  // The pair is palette 0 (dark) and slot 7 (text): 30 on a background of 20 is too close, so the
  // base value 240 returns. The hover colour 40 is kept.
  EXPECT_EQ(out->adjustments, (std::vector<PaletteAdjustment>{{0, 7}}));
  EXPECT_EQ(out->theme.dark[7], (PaletteColor{240 / 255.f, 240 / 255.f, 240 / 255.f, 1}));
  EXPECT_EQ(out->theme.dark[static_cast<std::size_t>(PaletteSlot::hover)], (PaletteColor{40 / 255.f, 40 / 255.f, 40 / 255.f, 1}));
  EXPECT_EQ(out->theme.light[1], (PaletteColor{1, 1, 1, 1}));
}

TEST(PaletteOverrides, AnUnreadableDarkSetIsReportedFirst) {
  theme::ThemeColors colors;
  set(colors.dark, PaletteSlot::panel, {240, 240, 240});  // the text cannot read on it whatever is put back
  set(colors.light, PaletteSlot::panel, {10, 10, 10});
  // The dark panel equals the base text at 240 and the light one at 10, so putting the text back
  // cannot help in either palette.
  auto out = apply_palette_overrides(colors, dark_base, light_base);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error(), theme::ThemePackageError::unreadable_colors(0));
  // With the dark overrides gone, the light set is the one reported, as 1.
  colors.dark = {};
  out = apply_palette_overrides(colors, dark_base, light_base);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error(), theme::ThemePackageError::unreadable_colors(1));
}

}  // namespace
}  // namespace tegul::settings
