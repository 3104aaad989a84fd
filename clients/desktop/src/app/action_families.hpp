#pragma once
// The action dispatcher's families: each takes the chat actions of one
// subject and gives the task that does what they ask, or the empty task for
// an action of another family or one without its payload. `perform_action`
// picks the family by the action's tag.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "screens/chat/action.hpp"
#include "tk/task.hpp"

namespace tegul::settings {
struct Settings;
}

namespace tegul::app {

using ActionTask = tk::Task<AppMessage>;

// The action's payload of type T, when it carries one.
template <class T>
T* action_payload(chat::ChatAction& action) {
  return std::get_if<T>(&action.payload);
}

// Runs `make(value)` with the payload of type T; nothing without one.
template <class T, class F>
ActionTask with_action_payload(chat::ChatAction& action, F make) {
  T* value = action_payload<T>(action);
  return value ? make(*value) : ActionTask{};
}

// The media type of a picked picture file by its first bytes;
// "application/octet-stream" when it is none of the pictures we know.
std::string picture_mime_type(const std::vector<std::uint8_t>& bytes);

// Sets the process-wide display values that a settings record changes at
// once: motion, spacing, link underlines, light or dark and high contrast.
void apply_display_settings(const settings::Settings& settings);

// Profile, banner, photo, status, mutes, invitations, friends and feedback.
ActionTask profile_action(App& app, chat::ChatAction& action);
// Signed-in devices, password, data export, account deletion, privacy and reports.
ActionTask account_action(App& app, chat::ChatAction& action);
// Creating and joining servers, their pictures, roles, leaving, and the
// per-server profiles.
ActionTask server_admin_action(App& app, chat::ChatAction& action);
// Attachments, links, downloaded files and the media viewer.
ActionTask file_action(App& app, chat::ChatAction& action);
// Start with the system, updates, notifications, full screen, looks, the
// theme store, the GIF picker, audio devices and voice room rules.
ActionTask desktop_action(App& app, chat::ChatAction& action);
// Installing, listing, removing, switching, configuring and running plug-ins.
ActionTask plugin_action(App& app, chat::ChatAction& action);
// The art manager's open dialog for a new emoji (kind 0) or sticker (kind 1).
ActionTask pick_art_file_task(std::uint8_t kind);
// Call commands and calling a user from the user card.
ActionTask call_action(App& app, chat::ChatAction& action);

}  // namespace tegul::app
