#pragma once
// The share picker of a call: opening it (each opening is a new picker
// generation, so listings and previews of an earlier one are dropped), its
// events, the screens and windows listed and their previews, and sharing
// the chosen source.

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "calls/share_picker.hpp"
#include "tk/task.hpp"

namespace tegul::chat {
struct ChatState;
}

namespace tegul::app {

// `picker`: the periodic request to list the screens and windows again.
struct PickerRefresh {};
AppMessage picker_refresh_message();

// Opens a fresh picker and lists what can be shared.
tk::Task<AppMessage> open_share_picker(App& app, chat::ChatState& chat);

// Sharing one source: the camera chooser closes and the running call shares it.
tk::Task<AppMessage> share_source(App& app, calls::CaptureTarget target);

// An event of the open picker; choosing a source closes it and starts the share.
tk::Task<AppMessage> share_picker_event(App& app, const calls::PickerMessage& event);

// `picker`: a listing, a preview or the refresh request of the open picker.
tk::Task<AppMessage> apply_picker_result(App& app, AppMessage& message);

}  // namespace tegul::app
