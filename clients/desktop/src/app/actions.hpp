#pragma once
// The action dispatcher: the one place where a chat action becomes the task
// that does what it asks (a request, a dialog, a window or widget
// operation). Runs on the UI thread inside the update; never fails.

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "screens/chat/action.hpp"
#include "tk/task.hpp"

namespace tegul::app {

tk::Task<AppMessage> perform_action(App& app, chat::ChatAction action);

}  // namespace tegul::app
