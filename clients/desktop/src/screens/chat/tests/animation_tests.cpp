// The one animation clock: which GIFs play, when the tick is needed, which
// frame shows, and the animated photos and banners of the people shown.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/pickers/picker.hpp"

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;
using testing::id;

const std::string gif_a = "https://media.giphy.com/media/a/giphy.gif";
// This address never gets a cache entry. It stands ahead of gif_a in one autoplay list, so finding
// gif_a there means looking past the first key.
const std::string gif_b = "https://media.giphy.com/media/b/giphy.gif";

// Builds a decoded GIF with one 1 × 1 picture per delay, which keeps frames and delays_ms the same
// length. The loop reads delays.size(), so it has to run before the vector is moved away.
std::shared_ptr<const GifFrames> frames(std::vector<std::uint32_t> delays) {
  auto f = std::make_shared<GifFrames>();
  for (std::size_t i = 0; i < delays.size(); ++i) f->frames.push_back(themes::make_image_handle(1, 1, {0, 0, 0, 255}));
  f->delays_ms = std::move(delays);
  return f;
}

using Motion = testing::MotionScope;

struct AnimationTest : ::testing::Test {
  ChatState s = testing::signed_in();
  // Rich graphics on and reduced motion off for as long as the fixture lives. A test that needs
  // other settings opens a further scope of its own.
  Motion motion{true, false};
  AnimationTest() {
    s.gifs.cache[gif_a] = {GifCacheEntry::Kind::loaded, frames({100, 100, 200})};
  }
  // Sets both ends of the clock, so the elapsed time a frame is picked from is exactly
  // since_start. The start lies one second past the default Instant, which keeps it apart from an
  // empty time.
  void tick(std::chrono::milliseconds since_start) {
    s.gifs.clock_start = Instant{} + 1s;
    s.gifs.last_tick = *s.gifs.clock_start + since_start;
  }
};

TEST_F(AnimationTest, AGifPlaysByItsBadgeByItselfUnderThePointerOrAsTheChosenOne) {
  struct Case {
    const char* what;
    // The first is a preference kept in the state, while the other two go to the motion scope. In
    // the rows below, autoplay and hover need rich graphics without reduced motion, and a GIF
    // started by its badge needs neither.
    bool autoplay, rich, reduce;
    bool started, newest, hovered, chosen;
    bool plays;
  };
  const Case cases[] = {
      {"autoplay: one of the newest in view", true, true, false, false, true, false, false, true},
      {"autoplay: hovering an older one changes nothing", true, true, false, false, false, true, false, false},
      {"autoplay: the GIF chosen in the picker", true, true, false, false, false, false, true, true},
      {"on hover: under the pointer", false, true, false, false, false, true, false, true},
      {"on hover: one of the newest stays still", false, true, false, false, true, false, false, false},
      {"on hover: the chosen one", false, true, false, false, false, false, true, true},
      {"reduced motion: not by itself", true, true, true, false, true, true, true, false},
      {"light graphics: not by itself", true, false, false, false, true, true, true, false},
      {"reduced motion: its badge still plays it", true, true, true, true, false, false, false, true},
      {"light graphics: its badge still plays it", false, false, false, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    Motion m(c.rich, c.reduce);
    // Each case works on its own copy, so keys, hover and selection from one row cannot leak into
    // the next.
    ChatState t = s;
    t.prefs.gif_autoplay = c.autoplay;
    if (c.started) t.gifs.started.insert(gif_a);
    if (c.newest) t.gifs.autoplay_keys = {gif_b, gif_a};
    if (c.hovered) t.gifs.hovered = gif_a;
    if (c.chosen) {
      // Being chosen takes three pieces of state here: an open picker, its GIF tab, and a selected
      // result whose address is the GIF's.
      t.picker_open = true;
      t.picker_tab = picker_tab_gifs;
      t.gifs.selected = GifResult{};
      t.gifs.selected->gif_url = gif_a;
    }
    EXPECT_EQ(gif_is_animating(t, gif_a), c.plays) << c.what;
    // gif_a is the only loaded GIF and no profile art is shown, so the tick must be needed exactly
    // when gif_a plays.
    EXPECT_EQ(animation_tick_needed(t), c.plays) << c.what;
  }
}

TEST_F(AnimationTest, TheTickRunsOnlyForSomethingShownThatMoves) {
  // The preference is not set here, so this relies on signed_in() leaving gif_autoplay on. With it
  // off, a GIF that is merely among the newest would stay still.
  s.gifs.autoplay_keys = {gif_a};
  EXPECT_TRUE(animation_tick_needed(s));
  s.window_shown = false;
  EXPECT_FALSE(animation_tick_needed(s)) << "nothing moves in a hidden window";
  s.window_shown = true;
  s.gifs.cache[gif_a] = {GifCacheEntry::Kind::loaded, frames({100})};
  EXPECT_FALSE(animation_tick_needed(s)) << "one frame never changes";
  // A loading entry has no frames at all, so the tick check has to cope with a null pointer while
  // the key is still listed.
  s.gifs.cache[gif_a] = {GifCacheEntry::Kind::loading, nullptr};
  EXPECT_FALSE(animation_tick_needed(s)) << "not decoded yet";
  s.gifs.autoplay_keys.clear();
  EXPECT_FALSE(animation_tick_needed(s));
}

TEST_F(AnimationTest, EveryGifFollowsTheSharedClock) {
  // One round lasts 400 ms: frame 0 up to 99, frame 1 from 100 to 199, frame 2 from 200 to 399.
  // Later times wrap around, so 1250 leaves 50 and shows frame 0, and 1350 leaves 150 and shows
  // frame 1.
  const std::vector<std::uint32_t> delays{100, 100, 200};
  struct Case {
    std::uint64_t elapsed;
    std::size_t frame;
  };
  for (const Case c : {Case{0, 0}, Case{99, 0}, Case{100, 1}, Case{250, 2}, Case{1250, 0}, Case{1350, 1}}) {
    EXPECT_EQ(animation_frame_index(delays, c.elapsed), c.frame) << c.elapsed;
  }
  // The round would last 0 ms, which leaves nothing to wrap the elapsed time by, so the first
  // frame is the answer.
  EXPECT_EQ(animation_frame_index(std::vector<std::uint32_t>{0, 0}, 500), 0u) << "delays adding up to nothing";

  s.gifs.autoplay_keys = {gif_a};
  EXPECT_EQ(gif_frame_now(s, gif_a, *s.gifs.cache.at(gif_a).frames), 0u) << "no tick yet";
  tick(1350ms);
  EXPECT_EQ(gif_frame_now(s, gif_a, *s.gifs.cache.at(gif_a).frames), 1u);
  // The clock still stands at 1350 ms. A GIF that stops playing goes back to its first frame and
  // does not freeze on the one it had reached.
  s.gifs.autoplay_keys.clear();
  EXPECT_EQ(gif_frame_now(s, gif_a, *s.gifs.cache.at(gif_a).frames), 0u) << "a GIF that does not play";
}

TEST_F(AnimationTest, TheBadgePlaysAndPausesAndThePictureGrowsAndShrinks) {
  // Sends a message the way the picker gets it, with the GIF's address as text and the time of the
  // click in at. Start and enlarge both toggle, so sending the same kind twice undoes it.
  auto send = [&](GifMessage::Kind kind, Instant at) {
    GifMessage m;
    m.kind = kind;
    m.text = gif_a;
    m.at = at;
    gif_picker_update(s, std::move(m));
  };
  send(GifMessage::Kind::start, Instant{} + 3s);
  EXPECT_TRUE(s.gifs.started.contains(gif_a));
  EXPECT_EQ(s.gifs.clock_start, Instant{} + 3s) << "the clock starts with the first play";
  send(GifMessage::Kind::start, Instant{} + 5s);
  EXPECT_FALSE(s.gifs.started.contains(gif_a));
  EXPECT_EQ(s.gifs.clock_start, Instant{} + 3s) << "and never stops";
  send(GifMessage::Kind::enlarge, {});
  EXPECT_TRUE(s.gifs.enlarged.contains(gif_a));
  send(GifMessage::Kind::enlarge, {});
  EXPECT_FALSE(s.gifs.enlarged.contains(gif_a));
}

// The open profile card of someone with an animated photo and banner.
struct ProfileArtTest : AnimationTest {
  UserProfile ana = testing::user(2, "Ana");
  ProfileArtTest() {
    // The address must be set before ana is copied into the public profile and the card, since
    // both keep their own copy.
    ana.avatar_url = "/avatars/ana.gif";
    records::PublicProfile p;
    p.user = ana;
    p.avatar_animated = true;
    p.banner_animated = true;
    p.banner_url = "/banners/ana.webp";
    s.public_profiles[ana.id] = p;
    s.user_card = ana;
  }
  // Each set stands for one size of the art and holds every frame. Frame i is filled with the byte
  // i, 16 of them for 2 × 2 pixels of four channels.
  static std::vector<ArtFrames> decoded(std::size_t sets, std::vector<std::uint32_t> delays) {
    std::vector<ArtFrames> out(sets);
    for (ArtFrames& f : out) {
      f.width = f.height = 2;
      for (std::size_t i = 0; i < delays.size(); ++i) f.frames.push_back(themes::make_image_handle(2, 2, std::vector<std::uint8_t>(16, std::uint8_t(i))));
      f.delays_ms = delays;
    }
    return out;
  }
};

TEST_F(ProfileArtTest, TheArtOfThePeopleShownIsAskedForOnce) {
  const std::vector<ProfileArtRequest> first = collect_animated_art(s);
  EXPECT_EQ(first, (std::vector<ProfileArtRequest>{{ana.id, ArtSlot::avatar, "/avatars/ana.gif", true},
                                            {ana.id, ArtSlot::banner, "/banners/ana.webp", true}}));
  EXPECT_TRUE(collect_animated_art(s).empty()) << "unchanged requests are not asked again";

  // The address and the motion flag repeat those of the request, which is how an answer is matched
  // to the slot that waits for it.
  store_profile_art(s, ArtSlot::avatar, "/avatars/ana.gif", true, decoded(2, {50, 50}));
  ASSERT_EQ(s.profile_art.at({ana.id, ArtSlot::avatar}).sets.size(), 2u);
  store_profile_art(s, ArtSlot::banner, "/banners/ana.webp", true, std::nullopt);
  EXPECT_TRUE(collect_animated_art(s).empty()) << "a failed download is not asked again at once";

  // A new photo replaces the old one and its frames.
  s.user_card->avatar_url = "/avatars/ana-2.gif";
  // Only the card's copy changes and the public profile still has the old address, so the photo's
  // address is taken from the card. The banner request is unchanged and is not repeated.
  EXPECT_EQ(collect_animated_art(s), (std::vector<ProfileArtRequest>{{ana.id, ArtSlot::avatar, "/avatars/ana-2.gif", true}}));
  EXPECT_TRUE(s.profile_art.at({ana.id, ArtSlot::avatar}).sets.empty());

  // The card closed: nothing of Ana is kept.
  s.user_card.reset();
  // Collecting also clears up: entries of people no longer shown are dropped in the same call that
  // looks for new requests.
  EXPECT_TRUE(collect_animated_art(s).empty());
  EXPECT_TRUE(s.profile_art.empty());

  // The user's own art while the user menu is open, still without motion.
  Motion still(false, false);
  s.own_user.avatar_url = "/avatars/own.gif";
  s.saved_banner.banner_url = "/banners/own.png";
  s.user_menu_open = true;
  EXPECT_EQ(collect_animated_art(s), (std::vector<ProfileArtRequest>{{s.own_user.id, ArtSlot::banner, "/banners/own.png", false}}))
      << "no animated photo without motion; the banner as a still picture";
}

TEST_F(ProfileArtTest, AnimatedArtMovesWithTheClockWhileTheWindowIsInFront) {
  // This call creates the entries that store_profile_art fills, so it has to come first.
  collect_animated_art(s);
  store_profile_art(s, ArtSlot::avatar, "/avatars/ana.gif", true, decoded(2, {100, 100}));
  const std::vector<ArtFrames>& sets = s.profile_art.at({ana.id, ArtSlot::avatar}).sets;
  EXPECT_TRUE(animation_tick_needed(s));
  // Two delays of 100 ms make a round of 200, so 150 ms falls in frame 1.
  tick(150ms);
  EXPECT_EQ(animated_art_frame(s, sets, 1), sets[1].frames[1]);
  EXPECT_FALSE(animated_art_frame(s, sets, 2)) << "no such size";

  // The clock stays at 150 ms, so the return to frame 0 comes from the lost focus alone.
  s.window_focused = false;
  EXPECT_EQ(animated_art_frame(s, sets, 1), sets[1].frames[0]);
  EXPECT_FALSE(animation_tick_needed(s));
  // Focus comes back first, so that reduced motion is the only thing left to hold the art still.
  s.window_focused = true;
  Motion reduced(true, true);
  EXPECT_EQ(animated_art_frame(s, sets, 1), sets[1].frames[0]);
  EXPECT_FALSE(animation_tick_needed(s));
}

}  // namespace
}  // namespace tegul::chat
