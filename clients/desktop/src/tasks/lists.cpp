/*
 * Loads the device lists through a job and the user's servers through one request, each ending in
 * a single AppMessage that carries the value or the error.
 */
#include "tasks/lists.hpp"

#include "net/api/request.hpp"

namespace tegul::tasks {
namespace {

using plat::rt::Task;

constexpr std::string_view devices_failed = "Não consegui listar os dispositivos.";

Task<AppMessage> devices_body(std::shared_ptr<CallServices> services) {
  // The captured shared pointer keeps the services alive until the job ends. A null one is
  // reported as an ordinary failure.
  auto job = [services]() -> TextResult<DeviceLists> {
    if (!services) return tl::unexpected(i18n::tr(devices_failed));
    return device_list_job(*services);
  };
  co_return result_message(AppMessageKind::audio_devices, co_await job_or(std::move(job), std::string(devices_failed)));
}

Task<AppMessage> guilds_body(net::ApiClient client) {
  co_return result_message(AppMessageKind::guilds_loaded,
                           co_await net::api_request<std::vector<records::Guild>>(std::move(client), "GET", "/api/guilds"));
}

}  // namespace

// All or nothing: cameras are asked for only after the audio devices succeed, and a camera failure
// discards the audio lists already found.
TextResult<DeviceLists> device_list_job(CallServices& services) {
  auto audio = services.list_audio_devices();
  if (!audio) return tl::unexpected(std::move(audio.error()));
  auto cameras = services.list_cameras();
  if (!cameras) return tl::unexpected(std::move(cameras.error()));
  return DeviceLists{std::move(audio->microphones), std::move(audio->outputs), std::move(*cameras)};
}

AppTask list_devices_task(std::shared_ptr<CallServices> services) { return launch(devices_body(std::move(services))); }

AppTask load_guilds_task(net::ApiClient client) { return launch(guilds_body(std::move(client))); }

}  // namespace tegul::tasks
