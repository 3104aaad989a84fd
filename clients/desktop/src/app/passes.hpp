#pragma once
// The passes that run after every update, in their fixed order, deriving
// follow-up work from the new state: the chat screen's due member list and
// the send queue's next message, the window icon, the chat screen's copy
// of the desktop status, the tray's state and the taskbar's unread count, the login screen never left
// hidden, and the view fingerprint of the light graphics mode.

#include <vector>

#include "app/message.hpp"
#include "app/state.hpp"
#include "tk/task.hpp"

namespace tegul::app {

void after_update_passes(App& app, std::vector<tk::Task<AppMessage>>& tasks);

}  // namespace tegul::app
