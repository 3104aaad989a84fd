// A voice room through the whole program in process: its row in the
// sidebar, the call panel that takes the pane while the program asks the
// service for the room, and the room's own page once the service refused.

#include <gtest/gtest.h>

#include "road.hpp"
#include "screens/chat/state.hpp"

namespace tegul::e2e {
namespace {

class CallRoadTest : public ::testing::Test {
 protected:
  Road road;
  FakeTegul& fake = road.fake;

  std::size_t joins() {
    return fake.service().requests_to("POST", "/api/channels/" + fake.voice_channel().id.to_string() + "/call").size();
  }
};

TEST_F(CallRoadTest, AVoiceRoomJoinsFromTheSidebarAndFromItsPage) {
  road.start();
  road.sign_in_by_typing();
  ASSERT_TRUE(road.ready());
  ASSERT_TRUE(road.wait_for([&] { return road.shows_text("Sala"); }));

  ASSERT_TRUE(road.harness->click_text("Sala"));
  road.harness->frame();
  EXPECT_TRUE(road.shows_id("call-panel")) << "the room's call takes the pane while it connects";
  ASSERT_TRUE(road.wait_for([&] { return joins() == 1; }));

  // The service refuses the room: the call ends and the room shows its page.
  ASSERT_TRUE(road.wait_for([&] { return !road.chat()->call_ui; }));
  road.harness->frame();
  EXPECT_TRUE(road.shows_text("Canal de voz"));
  EXPECT_FALSE(road.shows_text("Carregando mensagens…")) << "a voice room has no feed";
  ASSERT_TRUE(road.harness->click_id("voice-join"));
  ASSERT_TRUE(road.wait_for([&] { return joins() == 2; }));
  road.save_png("e2e_call_voice_room.png");
}

}  // namespace
}  // namespace tegul::e2e
