// The whole program in process left alone in a channel: its idle ticks keep
// the screen as it is (the harness builds a fresh view after each and fails
// on any difference), and what comes next still shows.
#include <string>

#include <gtest/gtest.h>

#include "road.hpp"
#include "screens/chat/state.hpp"

namespace tegul::e2e {
namespace {

TEST(IdleRoad, HalfAMinuteOfIdleTicksKeepsTheScreenAndAMessageWrittenAfterShows) {
  Road road;
  road.start();
  road.sign_in_by_typing();
  ASSERT_TRUE(road.ready());
  const json::Uuid channel = road.fake.text_channel().id;
  ASSERT_TRUE(road.wait_for([&] {
    const auto held = road.chat()->messages.find(channel);
    return held != road.chat()->messages.end() && held->second.size() == 50;
  }));
  road.harness->settle(std::chrono::milliseconds(50));

  road.harness->advance(31s);
  EXPECT_TRUE(road.harness->memo_differences().empty());
  EXPECT_TRUE(road.shows_text("Mensagem 130")) << "the newest message still shows";

  const std::string text = "Depois de meio minuto parado";
  ASSERT_TRUE(road.harness->click_id("composer-input"));
  road.harness->type_text(text);
  road.press_enter();
  EXPECT_TRUE(road.wait_for([&] {
    road.harness->frame();
    return road.chat()->outbox.entries.empty() && road.count_text(text) == 1;
  }));
  EXPECT_TRUE(road.harness->memo_differences().empty());
}

}  // namespace
}  // namespace tegul::e2e
