#pragma once
// The glue between the core and the chat screen: chat messages run the chat
// update, the action that comes back becomes one task through the action
// dispatcher, and every such task is scoped to the chat screen that asked:
// its messages arrive boxed with the chat generation of that moment and are
// dropped once the generation has moved on.

#include <string>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "tasks/viewer.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// Boxes every message of the task with the current chat generation; window,
// widget and clipboard work passes unchanged. An empty task stays empty.
tk::Task<AppMessage> chat_scoped(const App& app, tk::Task<AppMessage> task);

// Runs the chat update with the message and performs its action; nothing
// outside the chat screen.
tk::Task<AppMessage> forward_chat_message(App& app, chat::ChatMessage message);

// Performs one action that a handler outside the chat update produced.
tk::Task<AppMessage> run_chat_actions(App& app, chat::ChatAction action);

// A picture or file the media viewer asked for: the viewer takes it while
// it still waits for that request; nothing outside the chat screen.
tk::Task<AppMessage> forward_viewer_loaded(App& app, tasks::ViewerLoaded loaded);

// An invitation code: opened on the chat screen, else kept (replacing an
// earlier one) until the chat screen exists.
tk::Task<AppMessage> open_invite_code(App& app, std::string code);

}  // namespace tegul::app
