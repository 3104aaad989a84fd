/*
 * Draws the popped-out stream window from a prepared chat state and checks which page it shows,
 * which commands its buttons publish and whether its text fits. Each test builds a call with two
 * shared screens, then hands a closure over that state to a 560 by 354 harness. The stream key
 * picks the page: a share with a frame is live, one without a frame is loading, a person outside
 * the call gives the ended page, and no call at all gives the last one. Clicks publish messages
 * that are read back in click order. The state is captured by reference, so it must outlive its
 * harness.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "i18n/language.hpp"
#include "screens/chat/views/call/popout.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using chat::testing::user;
using views::testing::harness;
using views::testing::published;

// A frame with a soft diagonal gradient, like a shared desktop.
tk::Image desktop_frame(std::uint32_t width, std::uint32_t height) {
  // Widening before the product keeps the byte count out of 32-bit arithmetic.
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
      // Multiplying before dividing keeps the gradient in integers: at width 640 the last column
      // gives 40 + 80 * 639 / 640 = 119. Red and green stay below 120 and 150, so the narrowing
      // casts lose nothing.
      p[0] = static_cast<std::uint8_t>(40 + 80 * x / width);
      p[1] = static_cast<std::uint8_t>(60 + 90 * y / height);
      p[2] = 150;
      p[3] = 255;
    }
  }
  return tk::Image::from_rgba(width, height, std::move(pixels));
}

// The user in a call with Ana, who shares her screen and its sound, and Bia,
// who shares hers too.
ChatState call_with_shares() {
  ChatState s = chat::testing::signed_in();
  s.call_ui = CallUi{};
  CallUi& ui = *s.call_ui;
  ui.channel = id(10);
  ui.snapshot.connected = true;
  // Only Ana has screen_sound, which decides whether the sound button appears.
  ui.snapshot.participants = {
      {.identity = s.own_user.id.to_string(), .name = "Eu", .tracks = {{"c1", false}}},
      {.identity = id(2).to_string(), .name = "Ana", .tracks = {{"s2", true}}, .screen_sound = true},
      {.identity = id(3).to_string(), .name = "Bia", .tracks = {{"s3", true}}},
  };
  // The frame's key and identity match Ana's track "s2". Bia's "s3" gets no frame, so her share
  // exists but still counts as loading.
  ui.snapshot.frames.push_back(
      {.image = desktop_frame(640, 360), .key = "s2", .identity = id(2).to_string(), .name = "Ana", .is_screen = true});
  return s;
}

TEST(PopoutStream, TheToolbarSwapsPinsAndSendsTheStreamBack) {
  views::testing::prepare_text();
  const ChatState s = call_with_shares();
  const calls::StreamKey ana{id(2).to_string(), calls::screen_stream};
  auto h = harness([&] { return popout_stream_view(s, ana, true); }, {560, 354});
  EXPECT_TRUE(h.find_text("Tela de Ana"));
  EXPECT_TRUE(h.find_id("popout-sound")) << "Ana shares her screen's sound";
  ASSERT_TRUE(h.click_id("popout-swap"));
  ASSERT_TRUE(h.click_id("popout-pin"));
  ASSERT_TRUE(h.click_id("popout-back"));
  ASSERT_TRUE(h.click_id("popout-sound"));
  // Messages arrive in the order of the four clicks, so the indexes below follow swap, pin, back
  // and sound. A reordered click needs its index moved too.
  const auto sent = published(h);
  ASSERT_EQ(sent.size(), 4u);
  const auto command = [&](std::size_t i) { return sent[i].arg<CallCommandMsg>(); };
  EXPECT_EQ(command(0).command, 18);
  EXPECT_EQ(command(0).participant, id(3).to_string()) << "the other share";
  EXPECT_EQ(command(0).byte, calls::screen_stream);
  EXPECT_EQ(command(1).command, 20);
  EXPECT_FALSE(command(1).pressed) << "pinned: the button unpins";
  EXPECT_EQ(command(2).command, 19);
  EXPECT_EQ(command(3).command, 14);
  EXPECT_EQ(command(3).participant, id(2).to_string());
  views::testing::save_png(h, "chat_popout_stream");
}

TEST(PopoutStream, LoadingEndedAndNoCallPages) {
  views::testing::prepare_text();
  ChatState s = call_with_shares();
  // Bia is in the call but has no frame, which is what selects the loading page. Ana's share
  // remains as the one to swap to.
  auto loading = harness([&] { return popout_stream_view(s, {id(3).to_string(), 1}, false); }, {560, 354});
  EXPECT_TRUE(loading.find_text("Carregando a transmissão…"));
  EXPECT_TRUE(loading.find_id("popout-swap")) << "another share exists while loading";
  EXPECT_FALSE(loading.find_id("popout-sound")) << "Bia shares no sound";

  // id(4) is not among the participants, so the page offers the shares that are still running as
  // text to click instead of a swap button.
  auto ended = harness([&] { return popout_stream_view(s, {id(4).to_string(), 1}, false); }, {560, 354});
  EXPECT_TRUE(ended.find_text("A transmissão terminou"));
  EXPECT_FALSE(ended.find_id("popout-swap"));
  ASSERT_TRUE(ended.click_text("Tela de Bia"));
  const auto sent = published(ended);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].arg<CallCommandMsg>().participant, id(3).to_string());
  views::testing::save_png(ended, "chat_popout_ended");

  // The harnesses above read this same state, so the call is dropped only after their last use.
  s.call_ui.reset();
  auto over = harness([&] { return popout_stream_view(s, {id(2).to_string(), 1}, true); }, {560, 354});
  EXPECT_TRUE(over.find_text("A chamada terminou."));
  EXPECT_FALSE(over.find_id("popout-back"));
}

// Long names and a longer language in both palettes: nothing leaves its
// window, and the toolbar keeps its buttons.
TEST(PopoutStream, LongNamesAndTranslationsFitInBothPalettes) {
  views::testing::prepare_text();
  ChatState s = call_with_shares();
  s.call_ui->snapshot.participants[1].name = "Maria Eduarda Albuquerque de Vasconcelos Cavalcanti";
  // The name is held both by the participant and by the frame, so both get the long one and
  // neither source can leave a short title.
  s.call_ui->snapshot.frames[0].name = s.call_ui->snapshot.participants[1].name;
  const calls::StreamKey ana{id(2).to_string(), calls::screen_stream};
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    // Mode 0 is drawn in Russian and mode 1 in Portuguese, so each palette is checked with one
    // language, not with both.
    i18n::set_current_language(mode ? settings::Language::pt_br : settings::Language::ru);
    auto live = harness([&] { return popout_stream_view(s, ana, true); }, {560, 354});
    EXPECT_TRUE(views::testing::texts_outside(live).empty()) << "mode " << int(mode);
    // Every button stays whole in the window, and no other text runs into it.
    const std::vector<tk::Rect> texts = views::testing::drawn_texts(live);
    for (const char* button : {"popout-swap", "popout-pin", "popout-back", "popout-sound"}) {
      const auto at = live.find_id(button);
      ASSERT_TRUE(at) << button;
      EXPECT_TRUE(tk::Rect::from({0, 0}, {560, 354}).contains(*at)) << button << " mode " << int(mode);
      for (const tk::Rect& t : texts) {
        // A text may touch a button only when it lies wholly inside it, as the button's own label
        // does. A title running partly under a button fails.
        EXPECT_TRUE(!t.intersects(*at) || at->contains(t)) << button << " is covered, mode " << int(mode);
      }
    }
    views::testing::save_png(live, std::string("chat_popout_long_") + (mode ? "light" : "dark"));
    auto ended = harness([&] { return popout_stream_view(s, {id(4).to_string(), 1}, false); }, {560, 354});
    EXPECT_TRUE(views::testing::texts_outside(ended).empty()) << "mode " << int(mode);
    views::testing::save_png(ended, std::string("chat_popout_ended_long_") + (mode ? "light" : "dark"));
  }
  // Both settings outlast the harnesses, and other tests look for Portuguese words, so they are
  // put back here.
  views::testing::set_appearance(0);
  i18n::set_current_language(settings::Language::pt_br);
}

}  // namespace
}  // namespace tegul::chat::views
