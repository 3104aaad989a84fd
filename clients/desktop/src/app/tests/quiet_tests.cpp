// Updates that change nothing the windows show say so, so that the toolkit
// keeps the screen as it is: the idle ticks, until their passes start
// something or the state they look at changes.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "screens/chat/feed/outbox.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"
#include "tasks/viewer.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using chat::MessageTag;

class QuietUpdates : public AppTest {};

json::Time wall{1'741'965'600, 0};  // 15:20:00 UTC
json::Time wall_clock() { return wall; }

TEST_F(QuietUpdates, IdleTicksChangeNothingUntilTheirPassesStartSomethingTheMinuteTurnsOrTheUserGoesAway) {
  chat::ChatState& chat = sign_in(1);
  chat.utc_now = &wall_clock;
  app.idle_time = [] { return std::optional<std::chrono::milliseconds>(1min); };
  const auto tick = [] { return chat_message({MessageTag::idle_12, {}}); };
  // What signing in left for the passes to start.
  for (int i = 0; i < 4 && app_update(app, tick()).units() > 0; ++i) {
  }
  EXPECT_TRUE(app_update(app, tick()).is_unchanged());
  EXPECT_TRUE(app_update(app, plain(AppMessageKind::idle_check)).is_unchanged()) << "here, as before";
  // The screen tells the day and the hour: a new minute builds it again, once.
  wall.seconds += 60;
  EXPECT_FALSE(app_update(app, plain(AppMessageKind::idle_check)).is_unchanged());
  EXPECT_TRUE(app_update(app, tick()).is_unchanged());

  // A message waiting in the send queue: the passes after the tick send it.
  ASSERT_TRUE(chat::send_queue_push(chat.outbox, id(10), "oi", std::nullopt));
  const tk::Task<AppMessage> sending = app_update(app, tick());
  EXPECT_GT(sending.units(), 0u);
  EXPECT_FALSE(sending.is_unchanged());

  app.idle_time = [] { return std::optional<std::chrono::milliseconds>(1h); };
  EXPECT_FALSE(app_update(app, plain(AppMessageKind::idle_check)).is_unchanged());
  EXPECT_EQ(chat.own_status, chat::OwnStatus::away);
  EXPECT_TRUE(app_update(app, plain(AppMessageKind::idle_check)).is_unchanged()) << "away already";
}

// The chat screen beneath a layer is built again only when its revision
// moves: a tick that changed nothing leaves it, and so do the viewer's
// pictures arriving (boxed as their task brings them, or not), which change
// the viewer alone; a message that changes what the screen shows raises it.
TEST_F(QuietUpdates, OnlyWhatChangesTheScreenBeneathTheViewerRaisesItsRevision) {
  chat::ChatState& chat = sign_in(1);
  chat.utc_now = &wall_clock;
  app.idle_time = [] { return std::optional<std::chrono::milliseconds>(1min); };
  for (int i = 0; i < 4 && app_update(app, chat_message({MessageTag::idle_12, {}})).units() > 0; ++i) {
  }
  chat.media_viewer.emplace().gallery.emplace_back();
  chat.media_viewer->load_generation = 4;
  const auto picture = themes::make_image_handle(3, 2, std::vector<std::uint8_t>(24, 255));
  const auto loaded = [&](bool whole) {
    tasks::ViewerLoaded l{4, tasks::PreparedImage{picture, 3, 2}};
    l.whole = whole;
    return with_payload(AppMessageKind::viewer_loaded, std::move(l));
  };
  const std::uint64_t revision = chat.screen_revision;
  EXPECT_TRUE(app_update(app, plain(AppMessageKind::idle_check)).is_unchanged());
  EXPECT_EQ(chat.screen_revision, revision) << "the idle check that changed nothing";
  EXPECT_TRUE(app_update(app, chat_message({MessageTag::idle_12, {}})).is_unchanged());
  EXPECT_EQ(chat.screen_revision, revision) << "the tick that changed nothing";
  app_update(app, boxed(loaded(false), app.chat_generation));
  EXPECT_EQ(chat.media_viewer->media.kind, chat::ViewerMedia::Kind::image);
  EXPECT_EQ(chat.screen_revision, revision) << "the fitted picture";
  app_update(app, loaded(true));
  EXPECT_TRUE(chat.media_viewer->media.full);
  EXPECT_EQ(chat.screen_revision, revision) << "the whole picture";

  app.idle_time = [] { return std::optional<std::chrono::milliseconds>(1h); };
  EXPECT_FALSE(app_update(app, plain(AppMessageKind::idle_check)).is_unchanged());
  EXPECT_EQ(chat.own_status, chat::OwnStatus::away);
  EXPECT_GT(chat.screen_revision, revision) << "the status the screen shows changed";
}

}  // namespace
}  // namespace tegul::app
