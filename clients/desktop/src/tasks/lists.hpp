#pragma once
// Two list loaders: the audio devices and cameras the voice settings and the
// call's device menu offer, and the servers the user belongs to.

#include <memory>
#include <vector>

#include "net/api/client.hpp"
#include "net/records/guild.hpp"
#include "tasks/call_services.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

using AudioDevicesListed = TextResult<DeviceLists>;             // audio_devices
using GuildsLoaded = ApiResult<std::vector<records::Guild>>;  // guilds_loaded

// The microphones and outputs, then the cameras, on the blocking pool: the
// first failure's text, or "Não consegui listar os dispositivos." when the
// job ended abnormally.
AppTask list_devices_task(std::shared_ptr<CallServices> services = platform_call_services());

// The enumeration itself, as the job runs it.
TextResult<DeviceLists> device_list_job(CallServices& services);

// GET "/api/guilds".
AppTask load_guilds_task(net::ApiClient client);

}  // namespace tegul::tasks
