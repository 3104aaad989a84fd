/*
 * Drives the app's update functions directly and checks what they leave in the chat screen's call
 * snapshot. Two generation numbers decide whether a message still counts: one for the call and one
 * for the chat screen. The preview stream's tick counter is shared by these tests and outlives a
 * single App, so they compare ticks with a value taken just before, or first align to an even
 * tick. Call events go in directly or as a wrapped runtime message, and the tests then read the
 * snapshot, the generation and the handle.
 */
#include <gtest/gtest.h>

#include "app/calls.hpp"
#include "app/core.hpp"
#include "app/preview_stream.hpp"
#include "env.hpp"
#include "screens/chat/state.hpp"

namespace tegul::app {
namespace {

calls::VideoFrameEntry track(std::string key, std::uint8_t grey) {
  calls::VideoFrameEntry e;
  // Two grey, opaque RGBA pixels, 8 bytes in total, so a 64x36 preview pattern can't be mistaken
  // for this picture.
  e.image = tk::Image::from_rgba(2, 1, std::vector<std::uint8_t>{grey, grey, grey, 255, grey, grey, grey, 255});
  e.key = key;
  e.identity = "u-" + key;
  return e;
}

// The chat screen with a call whose snapshot has two video tracks, under
// call generation 4.
class CallGlue : public ::testing::Test {
 protected:
  // The same size as the other preview test: the patterns keep their first size.
  testing::ScopedEnv env{{"TEGUL_PREVIEW_STREAM", "+64x+36"}};
  App app;

  void SetUp() override {
    auto chat = std::make_shared<chat::ChatState>();
    chat->call_ui = chat::CallUi{};
    calls::CallSnapshot& s = chat->call_ui->snapshot;
    s.participants.push_back({.identity = "me", .name = "Eu"});
    s.frames = {track("cam", 1), track("screen", 2)};
    s.connected = true;
    app.screen = screen::Chat{std::move(chat)};
    app.call_generation = 4;
    // The handle carries the same number as call_generation, so events sent with 4 belong to this
    // call.
    app.call = calls::CallHandle{4};
  }
  chat::ChatState& chat() { return *chat_screen(app); }
  const calls::CallSnapshot& snapshot() { return chat().call_ui->snapshot; }
  // Takes ticks until the next message takes an even one.
  static void align_to_even_tick() {
    // Each call hands out a tick and moves on by one. The loop ends after an odd tick, which
    // leaves an even one for the next message.
    while (preview_stream_tick() % 2 == 0) {
    }
  }
};

TEST_F(CallGlue, PreviewStreamShowsTheTwoPatternsInTurnInTheFirstTrackOnly) {
  const calls::VideoFrameEntry second = snapshot().frames[1];
  const std::uint64_t first_id = snapshot().frames[0].image.id();
  align_to_even_tick();
  // Byte offset of the first pixel in row 14: 14 rows of 64 pixels at 4 bytes make 3584.
  const std::size_t row14 = 14u * 64u * 4u;
  // The first message takes an even tick and shows 230 at this row, the second an odd tick and
  // shows 200.
  for (int grey : {230, 200}) {
    EXPECT_EQ(app_update_match(app, plain(AppMessageKind::preview_stream)).units(), 0u);
    const tk::Image& shown = snapshot().frames[0].image;
    EXPECT_NE(shown.id(), first_id);
    ASSERT_EQ(shown.bytes().size(), 64u * 36u * 4u);
    EXPECT_EQ(shown.bytes()[row14], grey);
    EXPECT_EQ(snapshot().frames[0].key, "cam");
    EXPECT_EQ(snapshot().frames[1], second) << "later tracks keep their frame";
    EXPECT_EQ(snapshot().participants.size(), 1u);
    EXPECT_TRUE(snapshot().connected);
  }
}

TEST_F(CallGlue, PreviewStreamWithoutACallStillTakesATick) {
  chat().call_ui.reset();
  const std::uint64_t before = preview_stream_tick();
  EXPECT_EQ(preview_stream_open(app).units(), 0u);
  // The open took before + 1, so this call gets before + 2.
  EXPECT_EQ(preview_stream_tick(), before + 2);

  app.screen = screen::Loading{};
  EXPECT_EQ(preview_stream_open(app).units(), 0u);
  EXPECT_EQ(preview_stream_tick(), before + 4);
}

TEST_F(CallGlue, PreviewStreamDeliversASnapshotWithoutTracksUnchanged) {
  chat().call_ui->snapshot.frames.clear();
  const calls::CallSnapshot before = snapshot();
  preview_stream_open(app);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(CallGlue, EventsOfAnotherCallGenerationChangeNothing) {
  const calls::CallSnapshot before = snapshot();
  calls::CallSnapshot other;
  other.deafened = true;
  // One older and one newer than the current 4: the generation has to match exactly, not merely be
  // recent enough.
  for (std::uint64_t generation : {3u, 5u}) {
    EXPECT_EQ(on_call_runtime_event(app, generation, calls::event::State{other}).units(), 0u);
    EXPECT_EQ(on_call_runtime_event(app, generation, calls::event::Ended{}).units(), 0u);
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(app.call_generation, 4u);
  EXPECT_TRUE(app.call.has_value());

  on_call_runtime_event(app, 4, calls::event::State{other});
  EXPECT_EQ(snapshot(), other);
}

TEST_F(CallGlue, TheCallTasksEndEndsTheCallHereAndMakesItsEventsStale) {
  app_update(app, call_runtime(4, calls::event::Ended{}));
  // The end moves the generation from 4 to 5, so late events still carrying 4 no longer match.
  EXPECT_EQ(app.call_generation, 5u);
  EXPECT_FALSE(app.call.has_value());
  EXPECT_FALSE(chat().call_ui.has_value());

  // Off the chat screen the end still counts.
  app.screen = screen::Loading{};
  app.call = calls::CallHandle{5};
  on_call_runtime_event(app, 5, calls::event::Ended{});
  EXPECT_EQ(app.call_generation, 6u);
  EXPECT_FALSE(app.call.has_value());
}

TEST_F(CallGlue, BoxedMessagesOfAnotherChatGenerationAreDropped) {
  app.chat_generation = 2;
  const std::uint64_t before = preview_stream_tick();
  app_update(app, boxed(plain(AppMessageKind::preview_stream), 1));
  EXPECT_EQ(preview_stream_tick(), before + 1) << "the old chat generation's message never ran";
  // Both boxes carry the current generation, so the message is unwrapped twice and takes before +
  // 2; the check after it reads before + 3.
  app_update(app, boxed(boxed(plain(AppMessageKind::preview_stream), 2), 2));
  EXPECT_EQ(preview_stream_tick(), before + 3);
}

}  // namespace
}  // namespace tegul::app
