#pragma once
// The passes that run after every update, in their fixed order, deriving
// follow-up work from the new state: the voice settings' device test left
// behind, the chat screen's own requests (seen counts, the chat background,
// the pictures it wants, the due member list and the send queue's next
// message), the window icon, the chat screen's copy of the desktop status,
// the tray's state and the taskbar's unread count, the login screen never
// left hidden, the ring of an incoming call, the view fingerprint of the
// light graphics mode, the main window's capture exclusion during a call and
// the in-game overlay window.

#include <vector>

#include "screens/chat/state.hpp"
#include "themes/folders.hpp"

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "tk/task.hpp"

namespace tegul::app {

void after_update_passes(App& app, std::vector<tk::Task<AppMessage>>& tasks);

// The saved backgrounds to read from disk now (at most two: the own one,
// then the saved theme's); each slot asked for is marked as being prepared.
std::vector<themes::SavedLook> saved_background_loads_due(chat::ChatState& chat);

}  // namespace tegul::app
