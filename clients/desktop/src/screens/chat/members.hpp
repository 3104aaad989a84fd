#pragma once
// Member lists in display order with their per-server names, the per-server
// profile store, and channel records arriving one by one.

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
void apply_channel_upsert(ChatState& state, Channel channel);

}  // namespace tegul::chat
