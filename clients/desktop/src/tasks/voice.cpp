/*
 * Turns each voice-room action into one task whose answer arrives as an app message. Loading and
 * saving a room's policy share one path and differ in method and body, while roles and members are
 * left to the general server loaders. Policy messages carry the channel's id, so an answer can be
 * matched to its room.
 */
#include "tasks/voice.hpp"

#include "net/api/bodies.hpp"
#include "tasks/conversation.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

std::string policy_path(const json::Uuid& server, const json::Uuid& channel) {
  return guild_path(server, "/channels" + id_part(channel) + "/voice-permissions");
}

}  // namespace

AppTask load_voice_policy_task(net::ApiClient client, json::Uuid server, json::Uuid channel) {
  return launch(id_answer_body<records::VoicePolicy>(std::move(client), AppMessageKind::voice_policy_loaded, channel, "GET",
                                                     policy_path(server, channel)));
}

AppTask load_policy_roles_task(net::ApiClient client, json::Uuid server) { return load_roles_task(std::move(client), server); }

AppTask load_policy_members_task(net::ApiClient client, json::Uuid server) {
  return members_fetch_task(std::move(client), server);
}

AppTask save_voice_policy_task(net::ApiClient client, json::Uuid server, json::Uuid channel,
                               records::VoicePolicy policy) {
  // The reply is read as a policy and sent under the same message kind as a load, so one handler
  // can serve both.
  return launch(id_answer_body<records::VoicePolicy>(std::move(client), AppMessageKind::voice_policy_loaded, channel, "PUT",
                                                     policy_path(server, channel), net::voice_policy_to_value(policy)));
}

AppTask voice_state_task(net::ApiClient client, json::Uuid server) {
  return launch(answer_body<records::VoiceSnapshot>(std::move(client), AppMessageKind::voice_loaded, "GET",
                                                    guild_path(server, "/voice-state")));
}

}  // namespace tegul::tasks
