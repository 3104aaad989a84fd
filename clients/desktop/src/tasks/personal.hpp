#pragma once
// Small changes to a server or channel for the signed-in user: muting and
// unmuting, marking a server read, leaving it, a channel's topic and an
// edited role; the presence status and removing the profile photo; and the
// feedback dialog's send. All but the last two end in action_done.

#include <cstdint>
#include <optional>
#include <string>

#include "net/api/client.hpp"
#include "net/payloads/bodies.hpp"
#include "net/records/guild.hpp"
#include "net/records/user.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

using AvatarChanged = TextResult<records::SelfProfile>;  // avatar_changed

// PUT (with the length and hide-unread flag) or, for an unmute, DELETE
// "/api/guilds/{id}/mute" or "/api/channels/{id}/mute".
AppTask mute_task(net::ApiClient client, records::MuteTargetType target, json::Uuid id,
                  std::optional<payloads::MuteRequest> mute);
// PUT "/api/guilds/{server}/read".
AppTask mark_server_read_task(net::ApiClient client, json::Uuid server);
// DELETE "/api/guilds/{server}/members/@me".
AppTask leave_server_task(net::ApiClient client, json::Uuid server);
// PATCH "/api/guilds/{server}/channels/{channel}" with the trimmed topic alone.
AppTask channel_topic_task(net::ApiClient client, json::Uuid server, json::Uuid channel, std::string topic);
// PATCH "/api/guilds/{server}/roles/{role}" with the edited fields only.
AppTask role_edit_task(net::ApiClient client, json::Uuid server, json::Uuid role, std::optional<std::uint32_t> permissions,
                       std::optional<std::string> name, std::optional<bool> hoist, std::optional<std::string> color);
// PUT "/api/users/@me/status"; ends in self_loaded, and when refused also in
// the chat screen's status_refused with the status asked for.
AppTask set_status_task(net::ApiClient client, records::UserStatus status);
// DELETE "/api/users/@me/avatar"; ends in avatar_changed.
AppTask remove_avatar_task(net::ApiClient client);

// `chat` with the outcome for the feedback dialog's opening `form`.
AppMessage feedback_result(TextResult<void> outcome, std::uint64_t form);
// POST "/api/feedback" with the trimmed text and, when not blank, the system
// description; the answer names the dialog's opening `form`.
AppTask feedback_task(net::ApiClient client, records::FeedbackKind kind, std::string text,
                      std::optional<std::string> system_info, std::uint64_t form);

}  // namespace tegul::tasks
