// A voice room through the whole program in process: its row in the
// sidebar, the call panel that takes the pane while the program asks the
// service for the room, and the room's own page once the service refused;
// and the voice settings' devices following a device plugged in.

#include <gtest/gtest.h>

#include "app_message/results.hpp"
#include "road.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/state.hpp"
#include "tasks/tests/fake_call_services.hpp"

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

// While the voice settings show the devices, a device that comes is listed
// without the user asking; once they close, the program stops watching.
TEST_F(CallRoadTest, TheVoiceSettingsFollowADevicePluggedIn) {
  auto services = std::make_shared<tasks::testing::FakeCallServices>();
  services->audio = tasks::AudioDeviceLists{{{"pulse:mic", "Microfone embutido"}}, {{"pulse:out", "Alto-falantes"}}};
  services->cameras = std::vector<tasks::MediaDevice>{};
  tasks::set_platform_call_services(services);
  road.start();
  road.sign_in_by_typing();
  ASSERT_TRUE(road.ready());
  EXPECT_TRUE(services->device_watch.expired()) << "nothing lists devices yet";
  const auto voice = static_cast<std::uint8_t>(chat::SettingsSection::voice);
  road.harness->deliver(app::chat_message({chat::MessageTag::open_settings_section, voice}));
  ASSERT_TRUE(road.wait_for([&] { return road.chat()->devices.microphones.size() == 1; }));
  ASSERT_FALSE(services->device_watch.expired());

  services->audio->microphones.push_back({"pulse:usb", "Microfone USB"});
  services->devices_changed();  // as the sound server's thread tells it
  EXPECT_TRUE(road.wait_for([&] { return road.chat()->devices.microphones.size() == 2; }));
  road.harness->deliver(app::chat_message({chat::MessageTag::close_settings, {}}));
  EXPECT_TRUE(road.wait_for([&] { return services->device_watch.expired(); }));
  tasks::set_platform_call_services(nullptr);
}

}  // namespace
}  // namespace tegul::e2e
