// The device lists and the server list.

#include "fake_call_services.hpp"
#include "support.hpp"
#include "tasks/lists.hpp"

namespace tegul::tasks::testing {
namespace {

// Checks that the device listings are joined into one message and that the server list is read
// from a single GET. The fake call services are shared by the steps of the first test, so each
// step changes a field or two and inherits the rest from the one before. Audio is asked before
// cameras, and the first failure becomes the whole answer.
TEST(DeviceLists, TheThreeListsOrTheFirstFailure) {
  auto services = std::make_shared<FakeCallServices>();
  services->audio = AudioDeviceLists{{{"pulse:mic", "Microfone"}}, {{"pulse:out", "Fones"}}};
  services->cameras = std::vector<MediaDevice>{{"/dev/video0", "Câmera"}};
  const AppMessage got = run_one(list_devices_task(services));
  EXPECT_EQ(got.kind, AppMessageKind::audio_devices);
  const DeviceLists expected{{{"pulse:mic", "Microfone"}}, {{"pulse:out", "Fones"}}, {{"/dev/video0", "Câmera"}}};
  EXPECT_EQ(payload<AudioDevicesListed>(got), AudioDevicesListed(expected));

  // The audio lists still succeed at this point, yet the answer is the camera's error alone: no
  // partial list is delivered.
  services->cameras = tl::unexpected(std::string("O dispositivo de câmera está ocupado."));
  EXPECT_EQ(payload<AudioDevicesListed>(run_one(list_devices_task(services))).error(),
            "O dispositivo de câmera está ocupado.");

  // Earlier runs have already asked for cameras, so the counter starts again here. The cameras are
  // still set to fail, so getting the microphone text also shows which error comes first.
  services->camera_calls = 0;
  services->audio = tl::unexpected(std::string("Não consegui listar os microfones."));
  EXPECT_EQ(payload<AudioDevicesListed>(run_one(list_devices_task(services))).error(),
            "Não consegui listar os microfones.");
  EXPECT_EQ(services->camera_calls, 0) << "cameras are not asked once the audio listing failed";

  // An exception is answered with a fixed text for the whole listing, not with the audio error
  // still set from the step before.
  services->throw_on_audio = true;
  EXPECT_EQ(payload<AudioDevicesListed>(run_one(list_devices_task(services))).error(),
            "Não consegui listar os dispositivos.");
}

class Guilds : public TaskTest {};

TEST_F(Guilds, TheServerListIsOneGetAndAnEmptyListIsAnAnswer) {
  sign_in();
  service.on("GET", "/api/guilds", FakeResponse::json(200, "[]"));
  const AppMessage got = run_one(load_guilds_task(client));
  EXPECT_EQ(got.kind, AppMessageKind::guilds_loaded);
  ASSERT_TRUE(payload<GuildsLoaded>(got));
  EXPECT_TRUE(payload<GuildsLoaded>(got)->empty());
  EXPECT_EQ(service.requests().at(0).target, "/api/guilds");
  // A 200 whose body is not a list counts as a server error, which keeps it apart from "[]", the
  // valid answer of a user without servers.
  service.on("GET", "/api/guilds", FakeResponse::json(200, "{}"));
  EXPECT_EQ(payload<GuildsLoaded>(run_one(load_guilds_task(client))).error().kind, Kind::Server);
}

}  // namespace
}  // namespace tegul::tasks::testing
