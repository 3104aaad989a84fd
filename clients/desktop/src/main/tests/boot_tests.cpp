#include <gtest/gtest.h>

#include "main/boot.hpp"

namespace tegul::startup {
namespace {

using settings::GraphicsMode;
using settings::ReadingFont;

TEST(Boot, TheReadingFontChoosesTheDefaultFamily) {
  EXPECT_EQ(default_font_family(ReadingFont::standard), "Instrument Sans");
  EXPECT_EQ(default_font_family(ReadingFont::atkinson), "Atkinson Hyperlegible Next");
  EXPECT_EQ(default_font_family(ReadingFont::open_dyslexic), "OpenDyslexic");
}

TEST(Boot, TheMainWindowIsShownUnlessStartedHidden) {
  for (bool hidden : {false, true}) {
    const tk::window::Settings s = main_window_settings(hidden, std::nullopt);
    EXPECT_EQ(s.size.width, 1440);
    EXPECT_EQ(s.size.height, 900);
    ASSERT_TRUE(s.min_size.has_value());
    EXPECT_EQ(s.min_size->width, 800);
    EXPECT_EQ(s.min_size->height, 480);
    EXPECT_FALSE(s.max_size.has_value());
    EXPECT_EQ(s.visible, !hidden);
  }
}

TEST(Boot, TheGraphicsModeNamesTheToolkitsRenderer) {
  EXPECT_EQ(renderer_name(GraphicsMode::rich), "rich");
  EXPECT_EQ(renderer_name(GraphicsMode::light), "light");
}

}  // namespace
}  // namespace tegul::startup
