#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "screens/chat/views/root/root.hpp"
#include "settings/display.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using views::testing::harness;
using views::testing::sample;
using views::testing::Sample;

// Renders the whole chat screen with a conversation open for people to look
// at, in both palettes and at the two window sizes the screen is checked at,
// in the graphics mode a new user starts in.
TEST(ChatScreen, RendersInBothPalettesAtTwoSizes) {
  Sample sm = sample();
  views::testing::add_conversation(sm);
  const views::testing::RichGraphics rich(true);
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

// The left column takes a quarter of the window, between 224 and 300 px, the
// members panel a fifth, between 200 and 300 px, where the conversation
// keeps 540 px beside it, and the conversation pane the rest.
TEST(ChatScreen, TheColumnsFollowTheWindowWithinTheirBounds) {
  Sample sm = sample();
  for (const auto& [width, column, panel] :
       {std::tuple{800.0f, 224.0f, 0.0f}, {1000.0f, 250.0f, 0.0f}, {1280.0f, 300.0f, 268.8f}, {1920.0f, 300.0f, 300.0f}}) {
    const float window = width;  // a variable, not a binding: the lambda captures it
    auto h = harness([&] { return chat_view(sm.state, window, 700); }, {window, 700});
    EXPECT_EQ(h.find_id("sidebar")->width, column) << window;
    const tk::Rect pane = *h.find_id("conversation-pane");
    const auto members = h.find_id("members-panel");
    ASSERT_EQ(members.has_value(), panel > 0) << window;
    if (!members) {
      EXPECT_EQ(pane.x + pane.width, window - 12) << window;
      continue;
    }
    EXPECT_FLOAT_EQ(members->width, panel) << window;
    EXPECT_FLOAT_EQ(members->x + members->width, window - 12) << window;
    EXPECT_FLOAT_EQ(pane.x + pane.width, members->x - 12) << window;
  }
}

}  // namespace
}  // namespace tegul::chat::views
