#pragma once
// Other people on the chat screen: the user card, the privacy switches,
// friend requests, blocked users, group candidates and reports.

#include <string>
#include <vector>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

ChatAction request_friendship(ChatState& state, const UserProfile& user);
std::vector<UserProfile> group_member_candidates(const ChatState& state, bool adding, const Id& group);
void apply_block_event(ChatState& state, UserProfile user);
void apply_blocks_loaded(ChatState& state, std::vector<UserProfile> users);
ChatAction people_action_update(ChatState& state, PeopleMessage message);
// The answer of the report sent by the dialog opening `form`: the notice
// always, and the dialog closes (or may send again) only when it is that one.
void report_sent_notice(ChatState& state, std::optional<std::string> error, std::uint64_t form);
// Display names compared case-insensitively, a prefix first; stable.
void sort_people(std::vector<UserProfile>& people);

}  // namespace tegul::chat
