#pragma once
// The account pages: signed-in sessions, ending one, the password change, the
// export of the user's data to a file the user places, and deleting the
// account. Passwords go out as typed and are never logged.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/api/client.hpp"
#include "net/records/account.hpp"
#include "tasks/frame.hpp"

namespace plat::desktop {
class FileDialogs;
}

namespace tegul::tasks {

using SessionsLoaded = ApiResult<std::vector<records::SessionInfo>>;  // sessions_loaded
using PasswordChanged = TextResult<void>;                              // password_changed
using AccountDeleted = TextResult<void>;                               // account_deleted
// export_finished: the saved path as display text, nothing when the dialog
// was closed, or the error text.
using ExportFinished = TextResult<std::optional<std::string>>;

inline constexpr std::string_view export_file_name = "tegul-meus-dados.json";

// GET "/api/users/@me/sessions".
AppTask load_sessions_task(net::ApiClient client);
// DELETE "/api/users/@me/sessions/{session}", then the list again.
AppTask revoke_session_task(net::ApiClient client, json::Uuid session);
// PUT "/api/users/@me/password".
AppTask change_password_task(net::ApiClient client, std::string current, std::string next);
// GET "/api/users/@me/export", then the save dialog, then the bytes written
// unchanged where the user chose.
AppTask export_data_task(net::ApiClient client, std::shared_ptr<plat::desktop::FileDialogs> dialogs);
// DELETE "/api/users/@me" with {"password"}.
AppTask delete_account_task(net::ApiClient client, std::string password);

// Writes `bytes` to `path`, creating it or replacing its whole contents; a
// write that fails leaves what was there.
bool write_whole_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tegul::tasks
