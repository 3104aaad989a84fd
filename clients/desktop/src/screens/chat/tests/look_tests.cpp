#include <gtest/gtest.h>

#include <cmath>

#include "fixture.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/update.hpp"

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

LookMessage option(std::uint8_t which, double value) {
  LookMessage m = look(Kind::set_option);
  m.option = which;
  m.value = value;
  return m;
}

struct Look : ::testing::Test {
  ChatState s = signed_in(0);
  themes::ImageHandle picture = themes::make_image_handle(1, 1, {0, 0, 0, 255});

  void load_background() {
    ChatAction picked = look_update(s, look(Kind::pick_background));
    LookMessage loaded = look(Kind::background_loaded);
    loaded.generation = picked.as<LookTask>().generation;
    loaded.background = LoadedBackground{settings::SavedBackground{}, picture};
    loaded.background->record.hash = std::string(64, 'a');
    look_update(s, loaded);
  }
};

TEST_F(Look, BackgroundValuesAreClampedAndASliderDragSavesOnceAfterTheDelay) {
  load_background();
  ASSERT_TRUE(s.prefs.look.background);
  struct Case {
    std::uint8_t which;
    double value;
    float opacity;
    std::uint8_t blur;
  };
  for (const auto& c : std::vector<Case>{{1, 0.7, 0.5f, 0}, {1, -1, 0.0f, 0}, {1, NAN, 0.3f, 0}, {2, 35, 0.3f, 20}}) {
    look_update(s, option(c.which, c.value));
    EXPECT_EQ(s.prefs.look.background->opacity, c.opacity) << c.value;
    EXPECT_EQ(s.prefs.look.background->blur_px, c.blur) << c.value;
  }
  EXPECT_TRUE(look_update(s, option(2, 20)).is_nothing()) << "unchanged values ask for nothing";

  std::vector<std::uint64_t> generations;
  for (int i = 1; i <= 10; ++i) {
    ChatAction later = look_update(s, option(1, i / 100.0));
    generations.push_back(later.as<LookTask>().generation);
  }
  int saves = 0;
  for (auto g : generations) {
    LookMessage due = look(Kind::save_due);
    due.generation = g;
    if (look_update(s, due).tag == ActionTag::save_settings) ++saves;
  }
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(s.look.own_image.kind, Slot::due);
}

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
  s.look.own_image = {Slot::ready, themes::make_image_handle(1, 1, {0, 0, 0, 255}), {}};
  EXPECT_NE(view_fingerprint(s), pictured) << "another picture";
  s.look.own_image = {Slot::due, nullptr, {}};
  EXPECT_EQ(view_fingerprint(s), plain) << "a picture not ready shows nothing";
  look_update(s, look(Kind::pick_background));
  EXPECT_NE(view_fingerprint(s), plain);
}

TEST_F(Look, AnAnimatedBackgroundPlaysOnlyWhenAnimationsMayRun) {
  load_background();
  LookMessage tick = look(Kind::frame_tick);
  tick.frame_time = Instant{} + std::chrono::seconds(1);
  look_update(s, tick);
  EXPECT_FALSE(s.look.animation_clock.last) << "a still background";
  s.prefs.look.background->duration_ms = 2'000;
  s.window_focused = false;
  look_update(s, tick);
  EXPECT_FALSE(s.look.animation_clock.last) << "unfocused";
  s.prefs.look.animate_unfocused = true;
  s.prefs.high_contrast = true;
  look_update(s, tick);
  EXPECT_FALSE(s.look.animation_clock.last) << "high contrast";
  s.prefs.high_contrast = false;
  look_update(s, tick);
  EXPECT_EQ(s.look.animation_clock.last, tick.frame_time);
  tick.frame_time += std::chrono::seconds(3);
  look_update(s, tick);
  EXPECT_EQ(s.look.animation_clock.total_ms, 200u) << "a long pause moves the animation on by 200 ms";
}

TEST_F(Look, ALoadedThemeIsRegisteredAppliedAndSaved) {
  ChatAction picked = look_update(s, look(Kind::pick_theme));
  LookMessage failed = look(Kind::theme_loaded);
  failed.generation = picked.as<LookTask>().generation;
  failed.text = "Pacote inválido.";
  look_update(s, failed);
  ASSERT_TRUE(s.look.notice);
  EXPECT_EQ(s.look.notice->kind, LookNotice::Kind::theme_failed);
  EXPECT_FALSE(s.prefs.look.theme);

  picked = look_update(s, look(Kind::pick_theme));
  LookMessage loaded = look(Kind::theme_loaded);
  loaded.generation = picked.as<LookTask>().generation;
  loaded.theme = LoadedTheme{};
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
  EXPECT_EQ(s.prefs.look.glass_pct, 60);
  EXPECT_EQ(s.look.notice->kind, LookNotice::Kind::colors_adjusted);
  EXPECT_EQ(s.look.notice->count, 2u);
  EXPECT_TRUE(look_update(s, loaded).is_nothing()) << "a second answer to the same pick is dropped";
}

TEST_F(Look, GlassAndSwitchesSaveOnlyWhenTheyChange) {
  EXPECT_EQ(look_update(s, option(4, 30)).tag, ActionTag::save_settings);
  EXPECT_EQ(s.prefs.look.glass_pct, 60);
  look_update(s, option(4, 150));
  EXPECT_EQ(s.prefs.look.glass_pct, 100);
  EXPECT_TRUE(look_update(s, option(4, 100)).is_nothing());
  EXPECT_TRUE(look_update(s, option(3, 1)).is_nothing()) << "animate is on by default";
}

TEST_F(Look, CoversAreRenderedForTheWindowRoundedUpToThirtyTwoPixels) {
  load_background();
  s.look.own_image = {Slot::ready, picture, {}};
  EXPECT_FALSE(background_render_due(s)) << "no window size yet";
  LookMessage resized = look(Kind::window_resized);
  resized.width = 1000;
  resized.height = 601;
  look_update(s, resized);
  auto job = background_render_due(s);
  ASSERT_TRUE(job);
  EXPECT_EQ(std::pair(job->width, job->height), std::pair(1024u, 608u));
  EXPECT_FALSE(background_render_due(s)) << "one render at a time";
  LookMessage finished = look(Kind::render_finished);
  finished.generation = job->generation;
  look_update(s, finished);

  resized.width = 1020;
  resized.height = 607;
  look_update(s, resized);
  EXPECT_FALSE(background_render_due(s));
  resized.width = 1025;
  look_update(s, resized);
  EXPECT_TRUE(background_render_due(s));
}

TEST_F(Look, PickResultsOfAnOlderPickAreIgnoredAndTheThemeBackgroundWaitsForTheOwnOne) {
  ChatAction picked = look_update(s, look(Kind::pick_background));
  EXPECT_TRUE(look_update(s, look(Kind::pick_theme)).is_nothing()) << "one pick at a time";
  look_update(s, look(Kind::remove_background));  // drops the open pick
  LookMessage late = look(Kind::background_loaded);
  late.generation = picked.as<LookTask>().generation;
  late.background = LoadedBackground{settings::SavedBackground{}, picture};
  look_update(s, late);
  EXPECT_FALSE(s.prefs.look.background);

  s.prefs.look.theme = settings::SavedTheme{std::string(64, 'b'), "Ipê", "Ana", std::nullopt, true};
  load_background();
  theme_background_check(s);
  EXPECT_EQ(s.look.theme_image.kind, Slot::none) << "the own background wins";
  ChatAction removed = look_update(s, look(Kind::remove_background));
  EXPECT_EQ(removed.tag, ActionTag::batch);
  EXPECT_EQ(s.look.theme_image.kind, Slot::due);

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
