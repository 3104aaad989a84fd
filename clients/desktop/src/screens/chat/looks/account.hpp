#pragma once
// The account page's dialogs: change the password, export the data, delete
// the account and end the sessions of other devices.

#include <optional>
#include <string>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

void account_section_update(ChatAction& action, ChatState& state, AccountMessage message);
void account_dialog_error(ChatState& state, std::string error);
// The data export's result: the saved file's path, or an error text.
void export_saved_notice(ChatState& state, tl::expected<std::string, std::string> result);
// The password change's result: success, or an error text.
void password_changed_notice(ChatState& state, std::optional<std::string> error);
// The end-session result: the session leaves the list once the service
// accepted; an error text shows as the notice and the session stays.
void session_ended(ChatState& state, const Id& session, std::optional<std::string> error);
bool close_account_dialog(ChatState& state);
// The settings screen closed: every account dialog closes with it, and the
// passwords typed into them are forgotten (the user-name form stays while
// the account still needs its first user name).
void forget_account_secrets(ChatState& state);
// How a signed-in device is named: the program's own "Tegul/<version> (<os>)"
// becomes "<os> · Tegul <version>", any other text stays as it is, and a
// device without a text is "Aparelho desconhecido" (translated).
std::string session_device_label(const std::optional<std::string>& device);

}  // namespace tegul::chat
