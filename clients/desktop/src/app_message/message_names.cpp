/*
 * Turns a message kind's number into a short text by plain table lookup. The position in the table
 * is the kind itself, so the table and the numbering of the kinds must move together. The lookup
 * accepts every number and answers unknown ones with an empty name, so callers need no range
 * check.
 */
#include "app_message/message_names.hpp"

namespace tegul::app {

// The positions run from 0, "call_authorized", to 84, "window_minimized". One entry too many fails
// to compile, but one too few compiles and leaves an empty name at the end, and a swap shifts
// names silently.
const std::array<std::string_view, app_message_kinds> app_message_names = {
    "call_authorized", "call_runtime", "popout", "window_focus", "overlay", "picker", "call_invite_tick",
    "preview_stream", "audio_devices", "audio_tick", "voice_policy_loaded", "call_signaled", "calls_recovered",
    "voice_loaded", "booted", "offline_probed", "offline_tick", "offline_retry", "login", "authed", "chat",
    "",  // boxed: the inner message's name
    "guilds_loaded", "channels_loaded", "channels_reordered", "messages_loaded", "older_loaded",
    "message_located", "send_finished", "retry_due", "guild_created", "guild_joined", "members_loaded",
    "dm_opened", "message_edited", "action_done", "guild_renamed", "pins_loaded", "member_profile_loaded",
    "roles_loaded", "permissions_loaded", "self_loaded", "relationships_loaded", "blocks_loaded", "report_sent",
    "sessions_loaded", "password_changed", "export_finished", "account_deleted", "group_created",
    "friend_requested", "icon_picked", "guild_icon_loaded", "invite_preview_loaded", "invite_art_loaded",
    "files_picked", "files_sent", "avatar_loaded", "attachment_image_loaded", "attachment_opened",
    "window_was_maximized", "window_sized", "check_self_spot", "self_spot", "capture_hidden", "viewer_loaded",
    "viewer_video", "avatar_picked", "profile_banner_picked", "profile_art_loaded", "server_icon_picked",
    "guild_icon_saved", "avatar_changed", "plugins_changed", "plugin_finished", "gateway", "unread_loaded",
    "receipts_loaded", "batch", "read_marked", "idle_check", "window", "update", "tray", "window_minimized",
};

std::string_view app_message_name(std::size_t kind) {
  // Kind 84 is the last with an entry; 85 gives an empty view instead of a read past the table.
  return kind < app_message_names.size() ? app_message_names[kind] : std::string_view();
}

}  // namespace tegul::app
