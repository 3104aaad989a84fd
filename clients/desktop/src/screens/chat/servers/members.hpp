#pragma once
// Member lists in display order with their per-server names, the per-server
// profile store, and channel records arriving one by one.

#include <chrono>
#include <string>
#include <vector>

#include "net/records/gateway.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

void server_profile_store(ChatState& state, const Id& server, records::ServerProfile profile);
const records::ServerProfile* server_profile_for(const ChatState& state, const Id& server, const Id& user);
void apply_server_profiles_to_members(const ChatState& state, const Id& server, bool loaded,
                                      std::vector<Member>& members);
void refresh_member_profile(ChatState& state, const Id& server);
void apply_server_profile_update(ChatState& state, const records::ServerProfileUpdate& update);
void apply_members_loaded(ChatState& state, const Id& server, std::vector<Member> members);
// The server's member list could not be loaded: the members panel shows the
// text in place of its wait until the list is asked for again.
void apply_members_failed(ChatState& state, const Id& server, std::string text);
void apply_channel_upsert(ChatState& state, Channel channel);

inline constexpr std::chrono::seconds server_profiles_refresh{300};
// Whether the server's member profiles are to be asked for now: never asked
// for, or last asked for five minutes ago or more, and no request under way.
// A true answer records the request.
bool server_profiles_due(ChatState& state, const Id& server, Instant now);

}  // namespace tegul::chat
