/*
 * Tests the display settings, which live in one object shared by the whole process, and the
 * parsing of the system build number. The tests fill that object from a Settings record or set it
 * directly, then check the derived answers, so values left by one test are visible to the next.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "settings/display.hpp"
#include "settings/settings.hpp"

namespace tegul::settings {
namespace {

bool light_system() { return true; }
bool dark_system() { return false; }
// Fails the test when called, which proves that a fixed theme mode does not query the system.
bool system_never_asked() {
  ADD_FAILURE() << "the system theme is asked only for the theme mode system";
  return false;
}

TEST(DisplaySettings, StartUpFilling) {
  struct Case {
    ThemeMode theme;
    bool high_contrast;
    bool (*system)();
    std::uint8_t appearance;
  };
  // Light adds 1 and high contrast adds 2: light with high contrast gives 3, and a dark system
  // with high contrast gives 2.
  const Case cases[] = {
      {ThemeMode::dark, false, system_never_asked, 0},  {ThemeMode::light, false, system_never_asked, 1},
      {ThemeMode::system, false, light_system, 1},      {ThemeMode::system, true, dark_system, 2},
      {ThemeMode::light, true, system_never_asked, 3},
  };
  for (const Case& c : cases) {
    Settings s;
    s.theme = c.theme;
    s.high_contrast = c.high_contrast;
    display_settings_fill(s, 0, std::nullopt, c.system);
    EXPECT_EQ(display_settings().appearance.load(), c.appearance);
  }

  Settings s;
  s.graphics = GraphicsMode::rich;
  s.reduce_motion = true;
  s.spacing = Spacing::most;
  s.underline_links = false;
  s.reading_font = ReadingFont::open_dyslexic;
  // The override "leve" wins over the stored rich mode, both in the result and in the shared
  // object.
  EXPECT_EQ(display_settings_fill(s, 4, "leve", dark_system), GraphicsMode::light);
  DisplaySettings& d = display_settings();
  EXPECT_FALSE(d.rich_graphics.load());
  EXPECT_EQ(d.language.load(), 4);
  EXPECT_TRUE(d.reduce_motion.load());
  EXPECT_EQ(d.spacing.load(), 2);
  EXPECT_FALSE(d.underline_links.load());
  EXPECT_EQ(d.reading_font.load(), 2);
  EXPECT_EQ(display_settings_fill(s, 0, "gpu", dark_system), GraphicsMode::rich);  // no mode name: the setting
  EXPECT_EQ(display_settings_fill(s, 0, std::nullopt, dark_system), GraphicsMode::rich);
}

TEST(DisplaySettings, IconCollectionAboveSixIsTheBuiltInOne) {
  display_settings().icon_collection = 9;
  EXPECT_EQ(icon_collection_in_use(), 0);
  display_settings().icon_collection = 6;
  EXPECT_EQ(icon_collection_in_use(), 6);
  // Put back by hand, because the object outlives the test.
  display_settings().icon_collection = 0;
}

TEST(DisplaySettings, PreviewScopePutsValuesBackAlsoOnFailure) {
  DisplaySettings& d = display_settings();
  d.appearance = 1;
  d.glass_pct = 70;
  d.background_shown = false;
  try {
    DisplayPreviewScope scope;
    d.appearance = 2;
    d.glass_pct = 95;
    d.background_shown = true;
    // Not set before the scope, so the last check relies on chat_overlay being true when the test
    // starts.
    d.chat_overlay = false;
    // Leaves the block by an exception, so only the scope's destructor can restore the values.
    throw std::runtime_error("build failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(d.appearance.load(), 1);
  EXPECT_EQ(d.glass_pct.load(), 70);
  EXPECT_FALSE(d.background_shown.load());
  EXPECT_TRUE(d.chat_overlay.load());
}

TEST(DisplaySettings, Motion) {
  // Borrowed only as a function that answers false, which here does not hold motion back.
  set_system_animations_source(dark_system);  // animations on in the system
  DisplaySettings& d = display_settings();
  d.rich_graphics = true;
  d.reduce_motion = false;
  EXPECT_TRUE(motion_allowed());
  d.reduce_motion = true;
  EXPECT_FALSE(motion_allowed());
  d.reduce_motion = false;
  // Either switch is enough to stop motion: here reduce_motion is off again and only the graphics
  // mode forbids it.
  d.rich_graphics = false;
  EXPECT_FALSE(motion_allowed());
}

// Blanks around the number and a leading plus are accepted. 4294967295 is the largest 32-bit
// value; anything longer, signed negative or followed by letters gives none.
TEST(SystemReads, BuildNumber) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"22631", 22631u}, {" +22631\t", 22631u}, {"4294967295", 4294967295u}, {"22631a", {}}, {"-1", {}},
      {"99999999999", {}}, {"", {}}, {"+", {}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_build_number(text), want) << text;
}

}  // namespace
}  // namespace tegul::settings
