#pragma once
// Results of the pictures the actions asked for: a server's or group's
// picked picture opens the crop editor (a server banner goes up as it is).

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "tk/task.hpp"

namespace tegul::tasks {
struct PicturePicked;
}

namespace tegul::app {

tk::Task<AppMessage> on_server_picture_picked(App& app, tasks::PicturePicked picked);

}  // namespace tegul::app
