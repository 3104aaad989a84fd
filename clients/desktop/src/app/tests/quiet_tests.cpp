// Updates that change nothing the windows show say so, so that the toolkit
// keeps the screen as it is: the idle ticks, until their passes start
// something or the state they look at changes.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "screens/chat/feed/outbox.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using chat::MessageTag;

class QuietUpdates : public AppTest {};

TEST_F(QuietUpdates, IdleTicksChangeNothingUntilTheirPassesStartSomethingOrTheUserGoesAway) {
  chat::ChatState& chat = sign_in(1);
  app.idle_time = [] { return std::optional<std::chrono::milliseconds>(1min); };
  const auto tick = [] { return chat_message({MessageTag::idle_12, {}}); };
  // What signing in left for the passes to start.
  for (int i = 0; i < 4 && app_update(app, tick()).units() > 0; ++i) {
  }
  EXPECT_TRUE(app_update(app, tick()).is_unchanged());
  EXPECT_TRUE(app_update(app, plain(AppMessageKind::idle_check)).is_unchanged()) << "here, as before";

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

}  // namespace
}  // namespace tegul::app
