/*
 * Drives the opening and closing animations of dialog layers with made-up instants, so no test
 * waits for real time. Starting an animation only queues it; the first tick stamps its start and
 * later ticks move it on until it leaves its list.
 */
#include <gtest/gtest.h>

#include "screens/chat/dialogs/layers.hpp"

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;

// The first tick leaves progress at 0. Reaching 0.5 at 80 ms and leaving the list at 160 ms means
// an opening lasts 160 ms.
TEST(LayerAnimations, OpeningStampsFirstThenAdvancesToItsEnd) {
  LayerAnimations a;
  Instant t0{};
  start_open_animation(a, LayerKind::settings);
  tick_animations(a, t0);
  EXPECT_EQ(a.opening[0].progress, 0.0f);
  EXPECT_EQ(animation_progress(a, LayerKind::settings), 0.0f);
  tick_animations(a, t0 + 80ms);
  EXPECT_NEAR(a.opening[0].progress, 0.5f, 1e-4);
  a.opening[0].progress = 0.64f;
  EXPECT_GT(animation_progress(a, LayerKind::settings), 1.0f) << "the opening curve overshoots";
  a.opening[0].progress = 0.5f;
  tick_animations(a, t0 + 160ms);
  EXPECT_TRUE(a.opening.empty());
}

// The close starts from fully shown and is over 120 ms after its first tick.
TEST(LayerAnimations, ClosingDuringOpeningRestartsAsAClose) {
  LayerAnimations a;
  start_open_animation(a, LayerKind::pins);
  start_close_animation(a, {LayerKind::pins, {}});
  EXPECT_TRUE(a.opening.empty());
  EXPECT_EQ(animation_progress(a, LayerKind::pins), 1.0f);
  Instant t0{};
  tick_animations(a, t0);
  tick_animations(a, t0 + 120ms);
  EXPECT_TRUE(a.closing.empty());
}

TEST(LayerAnimations, NothingAnimatesWithoutMotion) {
  LayerAnimations a;
  a.motion_allowed = false;
  start_open_animation(a, LayerKind::pins);
  start_close_animation(a, {LayerKind::settings, {}});
  EXPECT_FALSE(animations_running(a));
  EXPECT_EQ(animation_progress(a, LayerKind::pins), 1.0f);
}

}  // namespace
}  // namespace tegul::chat
