/*
 * Tests how the chat's look changes: the user's own background, themes, glass, animation and
 * resetting. Messages go through look_update, which changes the state and returns the work to be
 * done outside it. Picks, delayed saves and renders carry a generation number, and a reply must
 * bring back the current one or it is dropped; the tests copy it from the action into the reply. A
 * picture's slot is none, due while it waits to be read, or ready. Drawing a still background at
 * the right size is a further step, asked for through background_render_due.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/update.hpp"
#include "themes/background.hpp"

namespace tegul::chat {
namespace {

using testing::signed_in;
using Kind = LookMessage::Kind;
using Slot = BackgroundSlot::Kind;

LookMessage look(Kind kind) {
  LookMessage m;
  m.kind = kind;
  return m;
}

// The numbers used below are 1 for opacity, 2 for blur, 3 for animating and 4 for glass.
LookMessage option(std::uint8_t which, double value) {
  LookMessage m = look(Kind::set_option);
  m.option = which;
  m.value = value;
  return m;
}

// The leading colons are needed because plain testing names the fixture helpers' own namespace
// here. GoogleTest builds a new object for each test, so the state starts fresh.
struct Look : ::testing::Test {
  ChatState s = signed_in(0);
  themes::ImageHandle picture = themes::make_image_handle(1, 1, {0, 0, 0, 255});

  // Takes the full route of a user's choice: the pick opens a request and the loaded message
  // answers it with the same generation. Skipping the pick would have the picture ignored.
  void load_background(BackgroundPicture shown) {
    ChatAction picked = look_update(s, look(Kind::pick_background));
    LookMessage loaded = look(Kind::background_loaded);
    loaded.generation = picked.as<LookTask>().generation;
    loaded.background = LoadedBackground{settings::SavedBackground{}, std::move(shown)};
    loaded.background->record.hash = std::string(64, 'a');
    look_update(s, loaded);
  }
  void load_background() { load_background(picture); }

  // An animation of frames lasting these times.
  BackgroundPicture animation(std::vector<std::uint32_t> durations) const {
    // The still picture is kept next to the frames, so an empty list of durations would give a
    // plain still background.
    BackgroundPicture shown(picture);
    for (std::uint32_t ms : durations) shown.frames.push_back({themes::make_image_handle(1, 1, {9, 9, 9, 255}), ms});
    return shown;
  }

  // A still picture drawn from a live slot.
  BackgroundPicture live() const {
    // The buffer has four bytes per pixel, to match the stated 2000 by 1000.
    BackgroundPicture shown(themes::make_image_handle(2000, 1000, std::vector<std::uint8_t>(2000 * 1000 * 4)));
    // The slot is shared, so a copy handed to the state and the one kept by the test point to the
    // same place. This lets a test fill it as a render would.
    shown.live = std::make_shared<themes::CoverCacheSlot>();
    return shown;
  }

  LookMessage shown_at(std::uint32_t width, std::uint32_t height) const {
    LookMessage m = look(Kind::shown_size);
    m.width = width;
    m.height = height;
    return m;
  }
};

// What the render would leave in the slot: a picture made for that size.
void fill(const BackgroundPicture& shown, std::uint32_t rounded_width, std::uint32_t rounded_height) {
  // The slot's entry is written under its own lock, as it may be shared with other users of the
  // picture.
  std::lock_guard guard(shown.live->lock);
  shown.live->entry = themes::CoverCacheEntry{rounded_width, rounded_height, shown.still, 1, 1};
}

TEST_F(Look, BackgroundValuesAreClampedAndASliderDragSavesOnceAfterTheDelay) {
  load_background();
  // Stops the test here if loading failed, since the loop below dereferences the background.
  ASSERT_TRUE(s.prefs.look.background);
  struct Case {
    std::uint8_t which;
    double value;
    float opacity;
    std::uint8_t blur;
  };
  // The cases run one after another on the same state. Opacity is held to 0 to 0.5 and blur to at
  // most 20; a value that is not a number gives 0.3 instead of passing through or keeping the 0
  // before it. The blur case expects 0.3 because that opacity is still in place.
  for (const auto& c : std::vector<Case>{{1, 0.7, 0.5f, 0}, {1, -1, 0.0f, 0}, {1, NAN, 0.3f, 0}, {2, 35, 0.3f, 20}}) {
    look_update(s, option(c.which, c.value));
    EXPECT_EQ(s.prefs.look.background->opacity, c.opacity) << c.value;
    EXPECT_EQ(s.prefs.look.background->blur_px, c.blur) << c.value;
  }
  EXPECT_TRUE(look_update(s, option(2, 20)).is_nothing()) << "unchanged values ask for nothing";

  std::vector<std::uint64_t> generations;
  // Ten steps of a drag each return a delayed save with its own generation.
  for (int i = 1; i <= 10; ++i) {
    ChatAction later = look_update(s, option(1, i / 100.0));
    generations.push_back(later.as<LookTask>().generation);
  }
  // When all ten delays run out, the nine older generations no longer match and just the last one
  // saves.
  int saves = 0;
  for (auto g : generations) {
    LookMessage due = look(Kind::save_due);
    due.generation = g;
    if (look_update(s, due).tag == ActionTag::save_settings) ++saves;
  }
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(s.look.own_image.kind, Slot::due);
}

// What was saved is read again when the chat screen starts: the own
// background, else the saved theme's own unless that theme failed at start.
TEST(LookAtStart, TheSavedBackgroundIsReadAgainForANewChatScreen) {
  settings::SavedBackground own;
  own.hash = std::string(64, 'a');
  const settings::SavedTheme themed{std::string(64, 'b'), "Ipê", "Ana", std::nullopt, true};
  struct Case {
    const char* name;
    bool own, theme;
    // The hash of a theme that could not be applied at start, or no value if none failed. The last
    // case passes the saved theme's own hash, so its background is not asked for either.
    std::optional<std::string> failed;
    Slot own_slot, theme_slot;
  };
  for (const Case& c : {Case{"nothing saved", false, false, std::nullopt, Slot::none, Slot::none},
                        Case{"an own background", true, false, std::nullopt, Slot::due, Slot::none},
                        Case{"a theme with a background", false, true, std::nullopt, Slot::none, Slot::due},
                        Case{"both: the own one wins", true, true, std::nullopt, Slot::due, Slot::none},
                        Case{"a theme that failed at start", false, true, themed.hash, Slot::none, Slot::none}}) {
    settings::Settings saved;
    if (c.own) saved.look.background = own;
    if (c.theme) saved.look.theme = themed;
    const ChatState s = chat_new(testing::user(1, "Lia"), saved, c.failed);
    EXPECT_EQ(s.look.own_image.kind, c.own_slot) << c.name;
    EXPECT_EQ(s.look.theme_image.kind, c.theme_slot) << c.name;
  }
}

// Look messages travel boxed behind a shared pointer; the chat update must unwrap them and return
// the look's action unchanged.
TEST_F(Look, TheChatUpdateHandsLookMessagesOn) {
  auto m = std::make_shared<LookMessage>(look(Kind::pick_theme));
  ChatAction picked = chat_update(s, ChatMessage{MessageTag::look, LookBox{m}});
  EXPECT_EQ(picked.as<LookTask>().kind, LookTask::Kind::pick_theme);
  EXPECT_EQ(s.look.pending_pick, PendingPick::theme);
}

TEST_F(Look, TheViewFingerprintFollowsWhatTheLookShows) {
  std::uint64_t plain = view_fingerprint(s);
  s.look.own_image = {Slot::ready, picture, {}};
  std::uint64_t pictured = view_fingerprint(s);
  EXPECT_NE(plain, pictured);
  // The pixels equal those of the first picture, but the handle is new. The fingerprint must
  // follow the handle, as comparing content would miss the swap.
  s.look.own_image = {Slot::ready, themes::make_image_handle(1, 1, {0, 0, 0, 255}), {}};
  EXPECT_NE(view_fingerprint(s), pictured) << "another picture";
  s.look.own_image = {Slot::due, {}, {}};
  EXPECT_EQ(view_fingerprint(s), plain) << "a picture not ready shows nothing";
  // An open pick alters the fingerprint although no picture is shown yet.
  look_update(s, look(Kind::pick_background));
  EXPECT_NE(view_fingerprint(s), plain);
}

TEST_F(Look, AnAnimatedBackgroundPlaysOnlyWhenAnimationsMayRun) {
  LookMessage tick = look(Kind::frame_tick);
  tick.frame_time = Instant{} + std::chrono::seconds(1);
  s.prefs.graphics = settings::GraphicsMode::rich;
  // None of these has anything to play: no frames, a single frame, or a total length of zero.
  // Settings already allow animation here, so the picture alone decides.
  for (const auto& [name, shown] : std::vector<std::pair<const char*, BackgroundPicture>>{
           {"a still background", picture}, {"one frame", animation({100})}, {"frames lasting nothing", animation({0, 0})}}) {
    load_background(shown);
    EXPECT_FALSE(look_animation_plays(s)) << name;
  }
  load_background(animation({100, 200}));
  ASSERT_TRUE(look_animation_plays(s));
  s.prefs.reduce_motion = true;
  EXPECT_FALSE(look_animation_plays(s)) << "reduced motion";
  s.prefs.reduce_motion = false;
  s.prefs.graphics = settings::GraphicsMode::light;
  EXPECT_FALSE(look_animation_plays(s)) << "the light graphics mode";
  s.prefs.graphics = settings::GraphicsMode::rich;
  // From here the check is whether a tick reaches the clock. Each condition is lifted only after
  // the next one is set, so the tick is refused for one reason at a time.
  s.window_focused = false;
  look_update(s, tick);
  EXPECT_FALSE(s.look.animation_clock.last) << "unfocused";
  s.prefs.look.animate_unfocused = true;
  s.prefs.high_contrast = true;
  look_update(s, tick);
  EXPECT_FALSE(s.look.animation_clock.last) << "high contrast";
  s.prefs.high_contrast = false;
  look_update(s, tick);
  // The first accepted tick only records its time. The next comes 3 seconds later but adds no more
  // than 200 ms, so the animation does not leap after a pause.
  EXPECT_EQ(s.look.animation_clock.last, tick.frame_time);
  tick.frame_time += std::chrono::seconds(3);
  look_update(s, tick);
  EXPECT_EQ(s.look.animation_clock.total_ms, 200u) << "a long pause moves the animation on by 200 ms";
}

// A failed load answers with text and no theme: it leaves a notice and saves nothing. That answer
// uses up the pick, so a second pick is needed before a theme can be loaded.
TEST_F(Look, ALoadedThemeIsRegisteredAppliedAndSaved) {
  ChatAction picked = look_update(s, look(Kind::pick_theme));
  LookMessage failed = look(Kind::theme_loaded);
  failed.generation = picked.as<LookTask>().generation;
  failed.text = "Pacote inválido.";
  const ChatAction refused = look_update(s, failed);
  ASSERT_TRUE(s.look.notice);
  EXPECT_EQ(s.look.notice->kind, LookNotice::Kind::theme_failed);
  EXPECT_EQ(refused.as<LookTask>().kind, LookTask::Kind::scroll_to_top) << "the notice at the page's top comes into sight";
  EXPECT_FALSE(s.prefs.look.theme);

  picked = look_update(s, look(Kind::pick_theme));
  LookMessage loaded = look(Kind::theme_loaded);
  loaded.generation = picked.as<LookTask>().generation;
  loaded.theme = LoadedTheme{};
  // The record says there is no background, yet a picture comes with it; the saved theme must end
  // up with has_background true.
  loaded.theme->record = settings::SavedTheme{std::string(64, 'c'), "Ipê", "Ana", std::nullopt, false};
  loaded.theme->background = picture;
  loaded.theme->glass_pct = 40;
  loaded.theme->palettes.adjustments.resize(2);
  ChatAction applied = look_update(s, loaded);
  const auto& list = applied.as<ActionList>();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_NE(list[0].as<LookTask>().palettes, nullptr);
  ASSERT_TRUE(s.prefs.look.theme);
  EXPECT_TRUE(s.prefs.look.theme->has_background);
  EXPECT_EQ(s.look.theme_image.kind, Slot::ready);
  // The theme asked for 40, below the lowest value allowed, so 60 is stored.
  EXPECT_EQ(s.prefs.look.glass_pct, 60);
  EXPECT_EQ(s.look.notice->kind, LookNotice::Kind::colors_adjusted);
  // Two palette adjustments were passed in, and the notice reports that number.
  EXPECT_EQ(s.look.notice->count, 2u);
  EXPECT_TRUE(look_update(s, loaded).is_nothing()) << "a second answer to the same pick is dropped";
}

// Glass is held between 60 and 100: 30 becomes 60 and 150 becomes 100. Asking for 100 afterwards
// changes nothing, so no save is requested.
TEST_F(Look, GlassAndSwitchesSaveOnlyWhenTheyChange) {
  EXPECT_EQ(look_update(s, option(4, 30)).tag, ActionTag::save_settings);
  EXPECT_EQ(s.prefs.look.glass_pct, 60);
  look_update(s, option(4, 150));
  EXPECT_EQ(s.prefs.look.glass_pct, 100);
  EXPECT_TRUE(look_update(s, option(4, 100)).is_nothing());
  EXPECT_TRUE(look_update(s, option(3, 1)).is_nothing()) << "animate is on by default";
}

// The clock is taken modulo the total length: 650 in a loop of 600 is 50, inside the first frame,
// and 750 is 150, inside the second. Frames of zero length are passed over, and a total of zero
// gives frame 0 instead of a division by zero. The last pair adds up to more than 32 bits hold, so
// the sum must be wider.
TEST_F(Look, AnAnimationShowsTheFrameItsClockFallsIn) {
  struct Case {
    std::vector<std::uint32_t> durations;
    std::uint64_t clock;
    std::size_t frame;
  };
  for (const Case& c : std::vector<Case>{{{100, 200, 300}, 650, 0},
                                         {{100, 200, 300}, 750, 1},
                                         {{100, 200, 300}, 599, 2},
                                         {{100, 200, 300}, 600, 0},
                                         {{0, 0, 0}, 650, 0},
                                         {{0, 50, 0}, 10, 1},
                                         {{4'000'000'000u, 4'000'000'000u}, 4'000'000'001ull, 1}}) {
    EXPECT_EQ(background_frame_at(animation(c.durations).frames, c.clock), c.frame) << c.clock;
  }
}

TEST_F(Look, AStillBackgroundIsMadeForTheSizeItIsShownAtRoundedUpToThirtyTwoPixels) {
  const BackgroundPicture shown = live();
  load_background(shown);
  EXPECT_FALSE(background_render_due(s)) << "not shown yet";
  // 1000 rounds up to 1024 and 601 to 608, the next multiples of 32.
  look_update(s, shown_at(1000, 601));
  auto job = background_render_due(s);
  ASSERT_TRUE(job);
  EXPECT_EQ(std::pair(job->width, job->height), std::pair(1024u, 608u));
  EXPECT_EQ(job->slot, shown.live) << "into the background's own slot";
  EXPECT_FALSE(background_render_due(s)) << "one render at a time";
  fill(shown, 1024, 608);
  LookMessage finished = look(Kind::render_finished);
  finished.generation = job->generation;
  look_update(s, finished);

  // 1020 by 607 still rounds to 1024 by 608, so small resizes reuse the picture. One step past,
  // 1025 rounds to 1056 and needs a new one.
  look_update(s, shown_at(1020, 607));
  EXPECT_FALSE(background_render_due(s)) << "the slot holds a picture of that size";
  look_update(s, shown_at(1025, 607));
  job = background_render_due(s);
  ASSERT_TRUE(job);
  look_update(s, finished);  // an older render's end
  EXPECT_FALSE(background_render_due(s));
  finished.generation = job->generation;
  // The slot was not filled this time and still holds the old size. Asking again regardless would
  // repeat a failing render without end.
  look_update(s, finished);
  EXPECT_FALSE(background_render_due(s)) << "a render that left the slot as it was is not asked for again";

  load_background(animation({100, 100}));
  EXPECT_FALSE(background_render_due(s)) << "an animation's frames are drawn as they are";
  const BackgroundPicture next = live();
  // No new size is sent, so the last one reported must outlive the change of background.
  load_background(next);
  job = background_render_due(s);
  ASSERT_TRUE(job) << "a new background is made for the size it is shown at";
  EXPECT_EQ(job->slot, next.live);
  s.prefs.high_contrast = true;
  // Ends the render under way by hand, so that high contrast is the one thing left to refuse the
  // next.
  s.look.render_in_progress.reset();
  EXPECT_FALSE(background_render_due(s)) << "nothing is shown under high contrast";
}

TEST_F(Look, PickResultsOfAnOlderPickAreIgnoredAndTheThemeBackgroundWaitsForTheOwnOne) {
  ChatAction picked = look_update(s, look(Kind::pick_background));
  EXPECT_TRUE(look_update(s, look(Kind::pick_theme)).is_nothing()) << "one pick at a time";
  // Removing the background also cancels the open pick, so the answer that arrives afterwards
  // carries a stale generation and must not bring a picture in.
  look_update(s, look(Kind::remove_background));  // drops the open pick
  LookMessage late = look(Kind::background_loaded);
  late.generation = picked.as<LookTask>().generation;
  late.background = LoadedBackground{settings::SavedBackground{}, picture};
  look_update(s, late);
  EXPECT_FALSE(s.prefs.look.background);

  s.prefs.look.theme = settings::SavedTheme{std::string(64, 'b'), "Ipê", "Ana", std::nullopt, true};
  // With a theme that has its own background saved as well, the user's picture keeps the theme's
  // slot at none. Once it is removed, the theme's becomes due and is read.
  load_background();
  theme_background_check(s);
  EXPECT_EQ(s.look.theme_image.kind, Slot::none) << "the own background wins";
  ChatAction removed = look_update(s, look(Kind::remove_background));
  EXPECT_EQ(removed.tag, ActionTag::batch);
  EXPECT_EQ(s.look.theme_image.kind, Slot::due);

  // Resetting takes two messages, the question and its confirmation. The confirmed reset then
  // applies a theme, saves the settings and clears the saved theme.
  look_update(s, look(Kind::ask_reset));
  ChatAction reset = look_update(s, look(Kind::confirm_reset));
  const auto& list = reset.as<ActionList>();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].as<LookTask>().kind, LookTask::Kind::apply_theme);
  EXPECT_EQ(list[1].tag, ActionTag::save_settings);
  EXPECT_FALSE(s.prefs.look.theme);
}

}  // namespace
}  // namespace tegul::chat
