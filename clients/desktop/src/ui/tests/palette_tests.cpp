/*
 * Checks the built-in colour tables, the choice of the palette in force, and the way a saved theme
 * package comes to replace it. The choice depends on two process-wide settings, the appearance and
 * a pointer to the applied theme, so the fixtures restore them after each test. The saved-theme
 * tests go the whole way: they write a package to a temporary folder, apply it as start-up does,
 * and read the result through current_palette(). The last test covers the call tiles' tints, which
 * are mixed into the window colour of the chosen palette.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "settings/display.hpp"
#include "themes/boot.hpp"
#include "themes/folders.hpp"
#include "themes/package_reader.hpp"
#include "ui/call_tile_styles.hpp"
#include "ui/palette.hpp"
#include "ui/theme_apply.hpp"
#include "zip_fixture.hpp"

namespace tegul::ui {
namespace {

namespace fs = std::filesystem;

// Splits 0xRRGGBB into channels from 0 to 1 with full alpha: 0xf6f2ee has red 0xf6 = 246, and 246
// / 255 = 0.965.
PaletteColor hex(std::uint32_t packed) {
  return {static_cast<float>(packed >> 16 & 0xff) / 255.0f, static_cast<float>(packed >> 8 & 0xff) / 255.0f,
          static_cast<float>(packed & 0xff) / 255.0f, 1.0f};
}

// Positions in a palette's array, which must follow the order of its slots. Slot 0, the window
// background, is written as a plain 0 below.
constexpr std::size_t slot_border = 4, slot_text = 7, slot_accent_soft = 9, slot_sketch = 21, slot_dim = 22;

// Puts the appearance and applied theme back after each test.
class Palettes : public ::testing::Test {
 protected:
  // A new fixture object is made for each test, so this scope opens before the test body and
  // closes after it.
  settings::DisplayPreviewScope keep;
};

TEST_F(Palettes, BuiltInTablesHoldTheirColours) {
  struct Case {
    std::size_t palette, slot;
    std::uint32_t colour;
  };
  for (const Case& c : std::vector<Case>{{builtin_dark, 0, 0x16191d},
                                         {builtin_light, 0, 0xf6f2ee},
                                         {builtin_dark, slot_text, 0xf6efe8},
                                         {builtin_light, slot_text, 0x1f1b18},
                                         {builtin_dark_high_contrast, slot_text, 0xffffff},
                                         {builtin_light_high_contrast, slot_text, 0x000000},
                                         {builtin_light_high_contrast, slot_accent_soft, 0x9c3510},
                                         {builtin_dark_high_contrast, slot_border, 0x7d8893},
                                         {builtin_light, slot_dim, 0xb3aaa2},
                                         {builtin_dark, slot_dim, 0x5a646e}})
    EXPECT_EQ(BUILTIN_PALETTES[c.palette][c.slot], hex(c.colour)) << c.palette << "/" << c.slot;

  for (const Palette& palette : BUILTIN_PALETTES)
    for (const PaletteColor& colour : palette) EXPECT_EQ(colour.a, 1.0f);

  // High contrast changes only the edges, texts and dim marks (and the light
  // accent text); every other slot is its base's.
  const std::vector<std::size_t> changed_dark = {4, 5, 7, 8, 11, 15, 22};
  // The light pair differs in the same slots as the dark pair, plus the soft accent (slot 9).
  std::vector<std::size_t> changed_light = changed_dark;
  changed_light.push_back(slot_accent_soft);
  for (std::size_t slot = 0; slot < settings::palette_colour_count; ++slot) {
    // Comparing the difference with membership in the list checks both directions: a listed slot
    // that did not change fails, and so does an unlisted one that did.
    const bool dark_differs = BUILTIN_PALETTES[builtin_dark][slot] != BUILTIN_PALETTES[builtin_dark_high_contrast][slot];
    const bool light_differs =
        BUILTIN_PALETTES[builtin_light][slot] != BUILTIN_PALETTES[builtin_light_high_contrast][slot];
    EXPECT_EQ(dark_differs, std::find(changed_dark.begin(), changed_dark.end(), slot) != changed_dark.end()) << slot;
    EXPECT_EQ(light_differs, std::find(changed_light.begin(), changed_light.end(), slot) != changed_light.end())
        << slot;
  }
}

TEST_F(Palettes, ChoiceFollowsAppearanceAndTheme) {
  settings::AppliedTheme theme;
  theme.dark.fill(hex(0x101010));
  theme.light.fill(hex(0xefefef));
  struct Case {
    std::uint8_t appearance;
    bool themed;
    const Palette* expected;
  };
  // The theme counts for appearances 0 and 1 alone; 2 and 3 are high contrast and keep the
  // built-in tables. Stored values beyond 3, here 7 and 255, give the light high-contrast palette.
  const std::vector<Case> cases = {
      {0, false, &BUILTIN_PALETTES[builtin_dark]},
      {0, true, &theme.dark},
      {1, false, &BUILTIN_PALETTES[builtin_light]},
      {1, true, &theme.light},
      {2, false, &BUILTIN_PALETTES[builtin_dark_high_contrast]},
      {2, true, &BUILTIN_PALETTES[builtin_dark_high_contrast]},
      {3, true, &BUILTIN_PALETTES[builtin_light_high_contrast]},
      {7, false, &BUILTIN_PALETTES[builtin_light_high_contrast]},
      {255, true, &BUILTIN_PALETTES[builtin_light_high_contrast]},
  };
  auto& display = settings::display_settings();
  for (const Case& c : cases) {
    display.appearance = c.appearance;
    // The settings hold a pointer, not a copy, so the theme has to outlive the calls in this loop.
    // The fixture puts the former pointer back afterwards.
    display.applied_theme = c.themed ? &theme : nullptr;
    // The same address, not a copy: the choice is read afresh at every call.
    EXPECT_EQ(&current_palette(), c.expected) << int(c.appearance) << " themed=" << c.themed;
  }
}

TEST_F(Palettes, ThemeWithoutColoursGivesTheBuiltInPalettes) {
  auto palettes = theme_palettes({});
  ASSERT_TRUE(palettes);
  EXPECT_TRUE(palettes->adjustments.empty());
  EXPECT_EQ(palettes->theme.dark, BUILTIN_PALETTES[builtin_dark]);
  EXPECT_EQ(palettes->theme.light, BUILTIN_PALETTES[builtin_light]);
}

// Gives each test a folder of its own and a clean start-up state. store() writes a theme package
// there and returns the record that apply_saved_theme_at_start() needs to find it again.
class SavedThemeAtStart : public Palettes {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    root = fs::temp_directory_path() /
           (std::string("tegul-ui-") + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    // The failed hash and the error belong to the process, so those of an earlier test would
    // otherwise show up in this one. Taking the error empties it.
    themes::clear_boot_theme_failure();
    (void)themes::take_boot_theme_error();
    settings::display_settings().applied_theme = nullptr;
  }
  void TearDown() override { fs::remove_all(root); }

  settings::SavedTheme store(const std::string& colors) {
    // The argument is pasted in as the value of "colors", so it must be a complete JSON object.
    const std::string bytes = theme::testing::build_zip(
        {{"tema.json", R"({"schema_version":1,"name":"Cerrado","colors":)" + colors + "}"}});
    settings::SavedTheme saved;
    // The hash is taken over the finished zip's bytes and also names the stored file, so the
    // record and the package agree.
    saved.hash = themes::sha256_hex(bytes);
    saved.name = "Cerrado";
    EXPECT_TRUE(themes::store_look_file(root / "temas", saved.hash, "tegultema", bytes));
    return saved;
  }
  fs::path root;
};

TEST_F(SavedThemeAtStart, ItsPalettesReachTheStyleFunctions) {
  const auto saved = store(R"({"dark":{"sketch":"#404040"},"light":{"sketch":"#c0c0c0"}})");
  // It gets the parent folder, while the package itself lies in "temas" below it.
  themes::apply_saved_theme_at_start(saved, root, &apply_theme_package);
  EXPECT_EQ(themes::failed_boot_theme_hash(), std::nullopt);
  EXPECT_EQ(themes::take_boot_theme_error(), std::nullopt);

  auto& display = settings::display_settings();
  display.appearance = 0;
  EXPECT_EQ(current_palette()[slot_sketch], hex(0x404040));
  // The theme names one colour per palette; a slot it leaves out keeps the built-in value.
  EXPECT_EQ(current_palette()[slot_text], BUILTIN_PALETTES[builtin_dark][slot_text]);
  display.appearance = settings::appearance_light;
  EXPECT_EQ(current_palette()[slot_sketch], hex(0xc0c0c0));
  display.appearance = settings::appearance_high_contrast;
  EXPECT_EQ(&current_palette(), &BUILTIN_PALETTES[builtin_dark_high_contrast]);

  // The same theme applied again keeps its one interned copy.
  const settings::AppliedTheme* first = display.applied_theme;
  themes::apply_saved_theme_at_start(saved, root, &apply_theme_package);
  // Compares addresses, so a second copy with equal colours would fail.
  EXPECT_EQ(display.applied_theme.load(), first);
}

TEST_F(SavedThemeAtStart, BrokenThemeKeepsTheBuiltInsAndItsError) {
  // The dark background takes the text's own colour: no text slot put back
  // can make that readable.
  const auto saved = store(R"({"dark":{"bg_app":"#f6efe8"}})");
  themes::apply_saved_theme_at_start(saved, root, &apply_theme_package);

  // The light half of this theme is sound, but one unreadable palette turns the whole package
  // down.
  settings::display_settings().appearance = 0;
  EXPECT_EQ(&current_palette(), &BUILTIN_PALETTES[builtin_dark]);
  EXPECT_EQ(themes::failed_boot_theme_hash(), saved.hash);
  const auto error = themes::take_boot_theme_error();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, theme::ThemePackageCode::unreadable_colors);
  // The error can be taken once, so it is reported a single time.
  EXPECT_EQ(themes::take_boot_theme_error(), std::nullopt);
}

TEST(TileTints, MixIntoTheWindowColourOfTheAppearanceInForce) {
  struct Case {
    std::uint8_t appearance;
    const settings::AppliedTheme* theme;
    std::array<float, 3> expected;  // out of 255
  };
  // The mix reads slot 0. With a black window nothing but tint * 0.62 is left, which makes the
  // expected values easy to write.
  settings::AppliedTheme custom;
  custom.dark[0] = {0, 0, 0, 1};
  custom.light[0] = {1, 1, 1, 1};
  // Each channel is window + share * (tint - window). Red in the first row: 246 + 0.35 * (242 -
  // 246) = 244.6. In the second: 22 + 0.62 * (75 - 22) = 54.9.
  const Case cases[] = {
      {1, nullptr, {244.6f, 226.3f, 243.3f}},  // built-in light, light table at 0.35
      {0, nullptr, {54.9f, 40.5f, 61.2f}},     // built-in dark, dark table at 0.62
      {0, &custom, {0x4B * 0.62f, 0x32 * 0.62f, 0x51 * 0.62f}},
      {1, &custom, {255 + 0.35f * (0xF2 - 255), 255 + 0.35f * (0xC5 - 255), 255 + 0.35f * (0xFD - 255)}},
  };
  for (const Case& c : cases) {
    const tk::Color got = tile_tint_color_for(0, c.appearance, c.theme);
    // The tolerance allows for the expected values being rounded to one decimal.
    EXPECT_NEAR(got.r * 255, c.expected[0], 0.2f) << int(c.appearance);
    EXPECT_NEAR(got.g * 255, c.expected[1], 0.2f) << int(c.appearance);
    EXPECT_NEAR(got.b * 255, c.expected[2], 0.2f) << int(c.appearance);
    EXPECT_EQ(got.a, 1.0f);
  }
  // The layout pictures' blocks: the accent when highlighted, else the raised surface.
  const tk::Theme theme = tk::Theme::dark();
  EXPECT_NE(layout_thumbnail_style(true)(theme, tk::ContainerStatus{}).background,
            layout_thumbnail_style(false)(theme, tk::ContainerStatus{}).background);
  // Building the element makes the compiler instantiate the template; its value is not looked at.
  [[maybe_unused]] const tk::Element<int> block = layout_thumbnail<int>(0, 0, false);
  // High contrast ignores the custom theme.
  EXPECT_EQ(tile_tint_color_for(3, 2, &custom), tile_tint_color_for(3, 2, nullptr));
  // The counterpart to the line above: the custom theme does change this tint in the plain dark
  // appearance, so the equality there is not a matter of chance.
  EXPECT_NE(tile_tint_color_for(3, 0, &custom), tile_tint_color_for(3, 0, nullptr));
}

}  // namespace
}  // namespace tegul::ui
