#pragma once
// The small jobs that belong to the core itself: the typing notice, the
// settings save, the profile style save, the release of forgotten
// attachment files, the tidying of the look folders and the GIF service's
// view reports. All but the profile style answer nothing; none of them fails
// in front of the user.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app_message/message.hpp"
#include "json/uuid.hpp"
#include "media/temp_store.hpp"
#include "net/api/client.hpp"
#include "notify/toast.hpp"
#include "settings/look.hpp"
#include "settings/settings.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// Shows a desktop notification from the blocking pool; whatever comes of it
// is dropped.
tk::Task<AppMessage> toast_task(notify::ToastRequest request);

// POST "/api/channels/{}/typing"; the answer or error is dropped.
tk::Task<AppMessage> typing_task(const net::ApiClient& api, const json::Uuid& channel);

// Writes "settings.json" on the blocking pool; a failure is only logged.
tk::Task<AppMessage> settings_save_task(settings::Settings settings);

// PUT "/api/users/@me/profile-style"; a refused save reports its error and
// then puts back the style the service holds.
tk::Task<AppMessage> profile_style_task(const net::ApiClient& api, std::optional<std::string> style);

// Deletes the temporary files of attachments whose previews were dropped.
tk::Task<AppMessage> release_attachment_media_task(std::vector<json::Uuid> ids, media::TempStoreHandle store);

// Counts a look change now and then, on the blocking pool, deletes from
// "temas" and "fundos" in the configuration folder the stored files that the
// look no longer names, unless a later look change came in between.
tk::Task<AppMessage> prune_look_files_task(const settings::LookSettings& look,
                                           std::optional<std::filesystem::path> config_folder);

// 1.6 s after a located message was shown, the chat screen ends its highlight.
tk::Task<AppMessage> clear_highlight_task(std::uint64_t message);

// GET of a GIF analytics address: only an https address of at most 1024
// bytes on the GIF service's exact analytics host is asked.
tk::Task<AppMessage> gif_analytics_task(std::string address);
// Whether an address may be reported to.
bool gif_analytics_allowed(std::string_view address);

}  // namespace tegul::app
