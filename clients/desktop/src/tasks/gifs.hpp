#pragma once
// The GIF picker's work: the GIF service's configuration from our service.
// Its key is a secret of the service's: it is never logged.

#include "net/api/client.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

// GET "/api/gifs/config": the picker's configuration, or none when it could
// not be had; an expired session ends in action_done with it instead, so the
// user is signed out.
AppTask gif_config_task(net::ApiClient client);

}  // namespace tegul::tasks
