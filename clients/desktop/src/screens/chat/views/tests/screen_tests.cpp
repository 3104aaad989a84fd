#include <gtest/gtest.h>

#include <string>

#include "screens/chat/views/root/root.hpp"
#include "settings/display.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using views::testing::harness;
using views::testing::sample;
using views::testing::Sample;

// Renders the whole chat screen with a conversation open for people to look
// at, in both palettes and at the two window sizes the screen is checked at.
TEST(ChatScreen, RendersInBothPalettesAtTwoSizes) {
  Sample sm = sample();
  views::testing::add_conversation(sm);
  const std::uint8_t saved = settings::display_settings().appearance.load();
  for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}}) {
    views::testing::set_appearance(mode);
    for (const tk::Size size : {tk::Size{1280, 800}, tk::Size{1920, 1080}}) {
      auto h = harness([&] { return chat_view(sm.state, size.width, size.height); }, size);
      EXPECT_TRUE(h.find_text("Clube do Livro"));
      EXPECT_TRUE(h.find_id("conversation-pane"));
      EXPECT_TRUE(h.find_id("feed"));
      EXPECT_TRUE(h.find_id("composer-input"));
      EXPECT_TRUE(h.find_text("5 mensagens novas"));
      const tk::Rect rail = *h.find_id("server-rail");
      EXPECT_GT(rail.y, size.height - 100) << "the rail sits at the bottom of the left column";
      const std::string name = std::string("chat_screen_") + (mode ? "light_" : "dark_") +
                               std::to_string(static_cast<int>(size.width)) + "x" +
                               std::to_string(static_cast<int>(size.height));
      EXPECT_TRUE(views::testing::save_png(h, name)) << name;
    }
  }
  views::testing::set_appearance(saved);
}

}  // namespace
}  // namespace tegul::chat::views
