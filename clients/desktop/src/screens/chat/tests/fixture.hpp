#pragma once
// Small builders for the chat tests: ids from a number, users, messages,
// conversations and a signed-in state.

#include <cstdint>
#include <string>

#include "screens/chat/state.hpp"

namespace tegul::chat::testing {

Id id(std::uint8_t n);
UserProfile user(std::uint8_t n, std::string name = "Ana");
Message message(const Id& channel, MessageId id, const UserProfile& author, std::string content = "oi");
Channel direct(std::uint8_t n, const UserProfile& other);
// A state for user 1 with direct conversations 10.. with users 2.., the first open.
ChatState signed_in(int conversations = 1);

}  // namespace tegul::chat::testing
