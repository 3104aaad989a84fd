#pragma once
// Mention suggestions and their insertion, the new-messages divider, the
// members panel's sections and the view fingerprint.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

struct MentionSuggestion {
  std::string username;
  std::string shown_name;
  std::vector<std::string> keys;
  Id user_id;
};

struct MemberSection {
  std::string title;
  std::vector<const Member*> members;
};

struct UnreadMark {
  MessageId message = 0;
  std::uint32_t count = 0;
  friend bool operator==(const UnreadMark&, const UnreadMark&) = default;
};

// The text after the last '@' of the composer when that '@' starts a word
// and only letters, digits, '.' and '_' follow it.
std::optional<std::string_view> mention_query_at_end(std::string_view draft);
std::vector<MentionSuggestion> mention_suggestions(const ChatState& state);
ChatAction insert_mention(ChatState& state, const Id& user);
std::optional<UnreadMark> first_unread_message(const ChatState& state);
// 0 offline, 1 online, 2 away, 3 do not disturb, 4 invisible (the own user only).
std::uint8_t user_presence(const ChatState& state, const Id& user);
std::optional<std::vector<MemberSection>> member_list_sections(const ChatState& state);
// The height of a member's row in the side panel's list, in pixels: where
// the list's scroll offset lies in its rows.
inline constexpr float member_list_row_height = 49;
std::uint64_t view_fingerprint(const ChatState& state);

// SipHash-1-3 with a 128-bit key, 64-bit result.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view data);

}  // namespace tegul::chat
