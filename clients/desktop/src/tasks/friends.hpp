#pragma once
// Friends, the own profile and forwarding: the relationships, friend
// requests by user name, accepting and removing, reading and saving the own
// profile, and forwarding one message to one conversation with a note.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/api/client.hpp"
#include "net/records/user.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

using RelationshipsLoaded = ApiResult<std::vector<records::Relationship>>;  // relationships_loaded
using FriendRequested = ApiResult<records::Relationship>;                    // friend_requested
using SelfLoaded = ApiResult<records::SelfProfile>;                          // self_loaded

// GET "/api/users/@me/relationships".
AppTask load_relationships_task(net::ApiClient client);
// POST "/api/users/@me/relationships" with the trimmed name ("@" kept).
AppTask send_friend_request_task(net::ApiClient client, std::string username);
// PUT "/api/users/@me/relationships/{user}".
AppTask accept_friend_request_task(net::ApiClient client, json::Uuid user);
// DELETE "/api/users/@me/relationships/{user}".
AppTask remove_relationship_task(net::ApiClient client, json::Uuid user);
// GET "/api/users/@me".
AppTask load_self_task(net::ApiClient client);
// PATCH "/api/users/@me" with the three texts trimmed, an emptied one as "".
AppTask update_profile_task(net::ApiClient client, std::string display_name, std::string status_text,
                            std::string bio);
// The message forwarded to `target` (no idempotency key), then, only when
// that worked, the note as a new message there under a fresh key.
AppTask forward_message_task(net::ApiClient client, json::Uuid source, std::uint64_t message, json::Uuid target,
                             std::optional<std::string> note);

}  // namespace tegul::tasks
