// The real program under the test run's display, against the standalone fake
// service with Bruno's animated banner on: his name in the feed opens his
// card, whose banner is the downloaded picture where the twin draws it. The
// program runs in the light graphics mode, where nothing moves by itself, so
// the banner keeps its first frame. Escape closes the card and the window
// still answers clicks.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "display.hpp"
#include "fake_profile_art.hpp"
#include "program.hpp"
#include "screens/chat/state.hpp"

namespace tegul::e2e {
namespace {

using namespace std::chrono_literals;

class ProfileArtRoad : public Program {
 protected:
  // The real window shows that colour there now.
  bool shows(tk::Point at, std::uint32_t rgb) {
    const auto shown = screen::pixel(window, at);
    return shown && near(*shown, tk::Color::rgb8(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)));
  }
  bool twin_shows(const std::function<bool()>& done) {
    return twin->wait_for([&] {
      twin->harness->frame();
      return done();
    });
  }
};

TEST_F(ProfileArtRoad, AFriendsAnimatedBannerShowsOnHisCardInTheRealWindow) {
  NEEDS_X_DISPLAY();
  // The art is on before either program first asks for Bruno's profile.
  sign_in_through_the_window(false, [&] {
    order("animated-art", "on");
    twin->fake.set_animated_art(true);
  });
  if (HasFatalFailure()) return;
  ASSERT_TRUE(chat_shown());
  ASSERT_NO_FATAL_FAILURE(open_direct_conversation());
  ASSERT_TRUE(twin_has_direct_pictures());
  ASSERT_NO_FATAL_FAILURE(dismiss_notice());

  // Bruno's name heads his message's row, above its text.
  ASSERT_TRUE(twin_shows([&] { return twin->shows_text("Oi, tudo bem?"); }));
  const tk::Rect said = *twin->harness->find_text("Oi, tudo bem?");
  ASSERT_NO_FATAL_FAILURE(press_as_twin({said.x + 12, said.y - 12}));
  ASSERT_TRUE(twin->chat()->user_card);
  const chat::Id bruno = twin->fake.friend_user().id;
  const std::string banner = tegul::testing::animated_banner_path(twin->fake);
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return !r.to("GET", banner).empty(); }))
      << "the real program never asked for the banner";
  ASSERT_TRUE(twin_shows([&] {
    auto art = twin->chat()->profile_art.find({bruno, chat::ArtSlot::banner});
    return art != twin->chat()->profile_art.end() && !art->second.sets.empty();
  })) << "the twin never decoded the banner";

  // The banner's first frame, where the twin draws it, and it stays.
  const auto card = twin->harness->find_id("profile-card");
  ASSERT_TRUE(card);
  const tk::Rect strip{card->x + 100, card->y + 8, 180, 30};
  ASSERT_TRUE(shows_area_as_twin(strip));
  EXPECT_TRUE(shows(strip.center(), tegul::testing::animated_banner_first)) << "the colour band, not the picture";
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_profile_art_card.png")));
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(100ms);  // longer than a frame of the banner
    EXPECT_FALSE(shows(strip.center(), tegul::testing::animated_banner_second)) << "the banner moved in the light graphics mode";
  }

  // Escape closes the card; the conversation answers a click afterwards.
  ASSERT_TRUE(screen::key("Escape"));
  twin->harness->press_key(tk::Key::named(tk::Named::Escape));
  twin->harness->release_key(tk::Key::named(tk::Named::Escape));
  ASSERT_TRUE(twin_shows([&] { return !twin->shows_id("profile-card"); }));
  ASSERT_TRUE(shows_area_as_twin(inside(said)));
  ASSERT_NO_FATAL_FAILURE(press_as_twin({said.x + 12, said.y - 12}));
  ASSERT_TRUE(twin_shows([&] { return twin->shows_id("profile-card"); }));
  ASSERT_TRUE(shows_area_as_twin(strip));
}

}  // namespace
}  // namespace tegul::e2e
