// Animated photos and banners on a person's banner and picture: shown only
// while the decoded art belongs to the picture the person has now, at the
// size each place draws, stepping with the screen's animation clock while
// motion is allowed and the window is in front.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/views/people/shared.hpp"
#include "tk/widget/column.hpp"
#include "ui/colors.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using namespace std::chrono_literals;
using chat::testing::id;
using chat::testing::user;
using people::BannerSize;
using views::testing::Sample;
using views::testing::sample;
using views::testing::Screen;
using Motion = chat::testing::MotionScope;

// Colours are 0xRRGGBB. Each frame and the plain band have a clearly different one, so a single
// pixel tells which picture and which of its frames was drawn.
constexpr std::uint32_t banner_first = 0xc04040, banner_second = 0x4060c0;
constexpr std::uint32_t small_first = 0x40c060, small_second = 0x208030;
constexpr std::uint32_t large_first = 0xe0c040, large_second = 0xa08020;
constexpr std::uint32_t band = 0x2f5d62;
const std::string banner_url = "/api/banners/ana.webp";
const std::string photo_url = "/api/avatars/ana.gif";

// A single opaque colour makes the result independent of where inside the picture a test samples.
// The casts keep the low eight bits, so 0xc04040 gives 0xc0, 0x40 and 0x40.
themes::ImageHandle solid(std::uint32_t width, std::uint32_t height, std::uint32_t rgb) {
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = std::uint8_t(rgb >> 16);
    pixels[i + 1] = std::uint8_t(rgb >> 8);
    pixels[i + 2] = std::uint8_t(rgb);
    pixels[i + 3] = 255;
  }
  return themes::make_image_handle(width, height, std::move(pixels));
}

// Two frames of 100 ms each, of these colours, at that size.
ArtFrames two_frames(std::uint32_t width, std::uint32_t height, std::uint32_t first, std::uint32_t second) {
  return {width, height, {solid(width, height, first), solid(width, height, second)}, {100, 100}};
}

// The order matters: card, full profile, then user menu, the same order as BannerSize. Cutting the
// list to one set therefore leaves only the card's frames.
std::vector<ArtFrames> banner_sets() {
  return {two_frames(320, 80, banner_first, banner_second), two_frames(820, 150, banner_first, banner_second),
          two_frames(300, 64, banner_first, banner_second)};
}

// Smaller set first. The two sizes have different colours, so a test can see which set was chosen.
std::vector<ArtFrames> photo_sets() {
  return {two_frames(72, 72, small_first, small_second), two_frames(112, 112, large_first, large_second)};
}

// Ana, whose banner and photo are animated, with her art decoded.
void with_ana_art(ChatState& s) {
  records::PublicProfile& p = s.public_profiles[id(2)];
  p.user = user(2, "Ana Souza");
  p.user.avatar_url = photo_url;
  p.banner_url = banner_url;
  p.banner_color = "#2f5d62";
  p.avatar_animated = p.banner_animated = true;
  // The art records the address it was decoded from. It counts as current only while that equals
  // the address in the profile, so the tests change the profile's side to make the art stale.
  s.profile_art[{id(2), ArtSlot::banner}] = {banner_url, true, banner_sets(), 0};
  s.profile_art[{id(2), ArtSlot::avatar}] = {photo_url, true, photo_sets(), 0};
}

// Channels run from 0 to 1, so 0.02 allows about five steps of 255 for rounding in drawing. The
// colours above lie much further apart than that.
bool near(tk::Color shown, std::uint32_t rgb) {
  const tk::Color want = ui::rgb(rgb);
  return std::abs(shown.r - want.r) < 0.02f && std::abs(shown.g - want.g) < 0.02f && std::abs(shown.b - want.b) < 0.02f;
}

// The view at the top of a column filling a wide window, as the card lays it out.
tk::Color pixel_of(const std::function<Element()>& view, tk::Point at) {
  // The window is 900 wide so that a point beyond the widest banner, 820 + 40 = 860, still falls
  // inside it.
  auto h = views::testing::harness([&] { return Element(tk::column<ChatMessage>({view()}).width(tk::Length::fill())); },
                                   {900, 200});
  return h.pixel(h.main(), at);
}

TEST(ProfileArt, TheBannerPlaysOnlyTheArtOfTheCurrentPictureAtItsFixedSize) {
  // With motion off the first frame is the one drawn, so every case can expect banner_first
  // without sending a tick.
  Motion still(false, false);
  struct Case {
    const char* what;
    std::optional<std::string> picture_now;
    std::size_t sets;
    BannerSize size;
    bool own;
    bool art;
  };
  const Case cases[] = {
      {"the card's art", banner_url, 3, BannerSize::card, false, true},
      {"the full profile's art", banner_url, 3, BannerSize::panel, false, true},
      {"the user menu's art", banner_url, 3, BannerSize::menu, false, true},
      {"one's own banner, read from one's own profile", banner_url, 3, BannerSize::card, true, true},
      {"a new picture not loaded yet", "/api/banners/ana-2.webp", 3, BannerSize::card, false, false},
      {"the picture removed", std::nullopt, 3, BannerSize::card, false, false},
      {"not decoded yet", banner_url, 0, BannerSize::card, false, false},
      {"no frames at the full profile's size", banner_url, 1, BannerSize::panel, false, false},
  };
  // Indexed by BannerSize, so these must stay in the order of the sets in banner_sets().
  constexpr float widths[] = {320, 820, 300};
  for (const Case& c : cases) {
    Sample sm = sample();
    ChatState& s = sm.state;
    const Id who = c.own ? s.own_user.id : id(2);
    with_ana_art(s);
    // A map key cannot be changed in place. Taking the node out, giving it the new owner and
    // putting it back moves the decoded frames without copying them.
    auto art = s.profile_art.extract({id(2), ArtSlot::banner});
    art.key() = {who, ArtSlot::banner};
    // Zero leaves the entry present with nothing decoded. One keeps the card's frames only, so the
    // full profile has none at its own size and falls back to the band.
    art.mapped().sets.resize(c.sets);
    s.profile_art.insert(std::move(art));
    if (c.own) {
      // One's own banner is read from saved_banner, not from public_profiles, so the address has
      // to be set where the view looks for that person.
      s.saved_banner.banner_url = c.picture_now;
      s.saved_banner.banner_color = "#2f5d62";
    } else {
      s.public_profiles[id(2)].banner_url = c.picture_now;
    }
    auto view = [&] { return people::user_banner_view(s, who, c.size, ui::rgb(0x101010)); };
    EXPECT_TRUE(near(pixel_of(view, {100, 30}), c.art ? banner_first : band)) << c.what;
    // The art keeps its width; a band fills what it is given.
    const float past = widths[static_cast<std::size_t>(c.size)] + 40;
    EXPECT_EQ(near(pixel_of(view, {past, 30}), band), !c.art) << c.what;
    EXPECT_FALSE(near(pixel_of(view, {past, 30}), banner_first)) << c.what;
  }
}

TEST(ProfileArt, ThePhotoTakesTheFramesOfItsSize) {
  Motion still(false, false);
  struct Case {
    float size;
    std::optional<std::string> photo_now;
    std::optional<std::uint32_t> shown;  // none: the ordinary avatar
  };
  // The change of set lies just above 80: a size of 80 still takes the 72 pixel frames and 80.5
  // takes the 112 pixel ones. The last two cases keep the decoded art but change the person's
  // address, so it no longer matches.
  for (const Case& c : {Case{72, photo_url, small_first}, Case{80, photo_url, small_first}, Case{80.5f, photo_url, large_first},
                        Case{112, photo_url, large_first}, Case{112, "/api/avatars/ana-2.png", std::nullopt},
                        Case{112, std::nullopt, std::nullopt}}) {
    Sample sm = sample();
    with_ana_art(sm.state);
    // A copy is changed, so the state still holds the art under the old address while the view is
    // handed the new one.
    UserProfile ana = sm.state.public_profiles[id(2)].user;
    ana.avatar_url = c.photo_now;
    const tk::Color shown =
        pixel_of([&] { return people::profile_avatar_view(sm.state, ana, c.size, ui::rgb(0x101010), 1); },
                 {c.size * 0.3f, c.size * 0.3f});
    for (std::uint32_t colour : {small_first, large_first}) {
      // An empty optional equals no colour, so the cases without art require that neither set
      // shows.
      EXPECT_EQ(near(shown, colour), c.shown == colour) << c.size << " " << c.photo_now.value_or("none");
    }
  }
}

// The card as the program shows it, stepping on the screen's clock.
TEST(ProfileArt, TheCardsArtStepsWithTheClockOnlyWhileMotionIsAllowedAndTheWindowInFront) {
  // Motion is set for the lifetime of this object, and a narrower scope further down overrides it
  // for a while.
  Motion motion(true, false);
  Sample sm = sample();
  with_ana_art(sm.state);
  sm.state.user_card = sm.state.public_profiles[id(2)].user;
  // The state moves into the screen here. Later changes have to go through screen.state(), not
  // through sm.
  Screen screen(std::move(sm.state));
  const auto card = screen.h.find_id("profile-card");
  ASSERT_TRUE(card);
  // Points are taken from the card's corner, so they hold wherever the card is placed. The second
  // one is far enough down and left to land on the picture, which overlaps the banner.
  const tk::Point on_banner{card->x + 200, card->y + 20};
  const tk::Point on_photo{card->x + 40, card->y + 80};
  // Art has no timer of its own here: it steps on the tick message of the GIF picker. Sending it
  // by hand with a chosen time makes each step exact.
  auto tick = [&](std::chrono::milliseconds at) {
    auto m = std::make_shared<GifMessage>();
    m->kind = GifMessage::Kind::tick;
    m->at = Instant{} + at;
    screen.send({MessageTag::gif_picker, GifBox(std::move(m))});
  };
  // Banner and photo are checked together, so one that stepped without the other fails.
  auto shows = [&](std::uint32_t banner, std::uint32_t photo) {
    return near(screen.h.pixel(screen.h.main(), on_banner), banner) &&
           near(screen.h.pixel(screen.h.main(), on_photo), photo);
  };
  tick(1000ms);
  EXPECT_TRUE(shows(banner_first, small_first)) << "the clock starts at its first tick";
  // 150 ms after the first tick lies in the second frame, which covers 100 to 200 ms.
  tick(1150ms);
  EXPECT_TRUE(shows(banner_second, small_second));
  // 250 ms is one whole loop of 200 ms and 50 ms more, so the first frame is back.
  tick(1250ms);
  EXPECT_TRUE(shows(banner_first, small_first)) << "and loops";

  screen.state().window_focused = false;
  // 350 ms would be 150 ms into a loop, the second frame. Seeing the first one proves that the
  // tick was ignored, which a time such as 1450 ms could not show.
  tick(1350ms);
  EXPECT_TRUE(shows(banner_first, small_first)) << "another window in front";
  // Focus is restored before the window is hidden, so each condition is tested alone.
  screen.state().window_focused = true;
  screen.state().window_shown = false;
  tick(1350ms);
  EXPECT_TRUE(shows(banner_first, small_first)) << "hidden or minimised";
  screen.state().window_shown = true;
  {
    // The inner scope ends before the last tick, which brings back the outer setting and lets the
    // art move again.
    Motion reduced(true, true);
    tick(1350ms);
    EXPECT_TRUE(shows(banner_first, small_first)) << "reduced motion";
  }
  // The same time as in the ignored ticks now gives the second frame, so it was the conditions
  // that held the art back and not the time.
  tick(1350ms);
  EXPECT_TRUE(shows(banner_second, small_second)) << "moving again";
}

// One's own art, downloaded while the user menu or the profile editor is
// open, shows there: the banner in both, the photo in the editor.
TEST(ProfileArt, OnesOwnArtShowsInTheUserMenuAndTheProfileEditor) {
  Motion still(false, false);
  // Gives the user Ana's decoded art. The entries must be filed under the user's id, and the two
  // addresses must match where one's own are kept: the banner's in saved_banner and the photo's in
  // own_user.
  auto own_art = [](ChatState& s) {
    with_ana_art(s);
    s.saved_banner.banner_url = banner_url;
    s.own_user.avatar_url = photo_url;
    for (ArtSlot slot : {ArtSlot::banner, ArtSlot::avatar}) {
      auto entry = s.profile_art.extract({id(2), slot});
      entry.key() = {s.own_user.id, slot};
      s.profile_art.insert(std::move(entry));
    }
  };
  {
    Sample sm = sample();
    own_art(sm.state);
    sm.state.user_menu_open = true;
    Screen screen(std::move(sm.state));
    const auto menu = screen.h.find_id("user-menu");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(near(screen.h.pixel(screen.h.main(), {menu->x + 150, menu->y + 20}), banner_first));
  }
  for (const bool trying_a_colour : {false, true}) {
    Sample sm = sample();
    own_art(sm.state);
    sm.state.settings_section = std::uint8_t{0};
    // A colour being tried hides the banner's art in the preview, so the choice can be seen before
    // it is saved. The photo is not affected and is expected in both rounds.
    if (trying_a_colour) sm.state.pending_banner_color = std::optional<std::string>("#2f5d62");
    Screen screen(std::move(sm.state));
    const auto preview = screen.h.find_id("profile-preview");
    ASSERT_TRUE(preview);
    EXPECT_TRUE(near(screen.h.pixel(screen.h.main(), {preview->x + 200, preview->y + 20}), trying_a_colour ? band : banner_first))
        << trying_a_colour;
    EXPECT_TRUE(near(screen.h.pixel(screen.h.main(), {preview->x + 40, preview->y + 80}), small_first)) << trying_a_colour;
    if (!trying_a_colour) EXPECT_TRUE(views::testing::save_png(screen.h, "profile_editor_animated_art"));
  }
}

// A frame as the decoder makes it: a diagonal blend of two colours, its
// corners (the top ones only for a banner) cut away.
themes::ImageHandle art_frame(std::uint32_t width, std::uint32_t height, std::uint32_t from, std::uint32_t to,
                              float radius, bool top_only) {
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // The mean of both directions: 0 in the top left corner and close to 1 in the bottom right.
      const float t = (float(x) / width + float(y) / height) / 2;
      std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        // Picks the colour's byte for this channel: shifts of 16, 8 and 0 for red, green and blue.
        // Halfway from 0x6a3093 to 0xe0719a, red is (106 + 224) / 2 = 165.
        const int shift = 16 - 8 * c;
        p[c] = std::uint8_t(((from >> shift) & 0xff) * (1 - t) + ((to >> shift) & 0xff) * t);
      }
      // The nearest point of the rectangle inset by the radius. Away from the corners it is the
      // pixel's own centre, so the distance is zero and the pixel stays. std::clamp needs its
      // lower bound not above the upper one, so the radius may be at most half the width.
      const float cx = std::clamp(float(x) + 0.5f, radius, width - radius);
      // For a banner the lower limit is the full height, so near the bottom there is no vertical
      // distance and those corners stay square.
      const float cy = std::clamp(float(y) + 0.5f, radius, top_only ? float(height) : height - radius);
      const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
      // With radius 16, pixel (0, 0) is 15.5 away in both directions: 480.5 is more than 256, so
      // it is cut. Pixel (5, 5) gives 220.5 and stays.
      p[3] = dx * dx + dy * dy > radius * radius ? 0 : 255;
    }
  }
  return themes::make_image_handle(width, height, std::move(pixels));
}

// For people to look at: the card and the full profile with animated art.
TEST(ProfileArtPictures, CardAndPanelWithAnimatedArt) {
  Motion motion(true, false);
  for (const bool full : {false, true}) {
    Sample sm = sample();
    with_ana_art(sm.state);
    // These are references into the state, so all changes through them have to come before it
    // moves into the screen.
    auto& banners = sm.state.profile_art[{id(2), ArtSlot::banner}].sets;
    // The list on the right is built before the assignment, so the old second frame is copied out
    // before its vector is replaced. Only the first frame becomes a blend.
    banners[0].frames = {art_frame(320, 80, 0x6a3093, 0xe0719a, 16, true), banners[0].frames[1]};
    banners[1].frames = {art_frame(820, 150, 0x6a3093, 0xe0719a, 18, true), banners[1].frames[1]};
    auto& photos = sm.state.profile_art[{id(2), ArtSlot::avatar}].sets;
    // The photo's corner radius is 0.22 of its side: 15.84 for 72 pixels and 24.64 for 112.
    photos[0].frames = {art_frame(72, 72, 0xf4a261, 0x2a9d8f, 72 * 0.22f, false), photos[0].frames[1]};
    photos[1].frames = {art_frame(112, 112, 0xf4a261, 0x2a9d8f, 112 * 0.22f, false), photos[1].frames[1]};
    sm.state.public_profiles[id(2)].status_text = "Relendo os clássicos";
    sm.state.user_card = sm.state.public_profiles[id(2)].user;
    sm.state.user_card_full = full;
    Screen screen(std::move(sm.state));
    const std::string name = full ? "profile_panel_animated_art" : "profile_card_animated_art";
    EXPECT_TRUE(views::testing::save_png(screen.h, name)) << name;
  }
}

}  // namespace
}  // namespace tegul::chat::views
