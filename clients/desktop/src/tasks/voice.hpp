#pragma once
// Voice rooms of servers: the room-permissions editor's policy with the
// server's roles and members, saving an edited policy, and a server's voice
// state.

#include <vector>

#include "net/api/client.hpp"
#include "net/records/call.hpp"
#include "tasks/frame.hpp"
#include "tasks/members.hpp"

namespace tegul::tasks {

using VoicePolicyLoaded = IdResult<ApiResult<records::VoicePolicy>>;  // voice_policy_loaded: the channel
using VoiceLoaded = ApiResult<records::VoiceSnapshot>;                // voice_loaded

// GET "/api/guilds/{server}/channels/{channel}/voice-permissions".
AppTask load_voice_policy_task(net::ApiClient client, json::Uuid server, json::Uuid channel);
// The server's roles (roles_loaded) and members (members_loaded).
AppTask load_policy_roles_task(net::ApiClient client, json::Uuid server);
AppTask load_policy_members_task(net::ApiClient client, json::Uuid server);
// PUT the same path with the rules in the editor's order.
AppTask save_voice_policy_task(net::ApiClient client, json::Uuid server, json::Uuid channel,
                               records::VoicePolicy policy);
// GET "/api/guilds/{server}/voice-state".
AppTask voice_state_task(net::ApiClient client, json::Uuid server);

}  // namespace tegul::tasks
