#pragma once
// Small builders for the chat tests: ids from a number, users, messages,
// conversations and a signed-in state.

#include <cstdint>
#include <string>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat::testing {

Id id(std::uint8_t n);
UserProfile user(std::uint8_t n, std::string name = "Ana");
Message message(const Id& channel, MessageId id, const UserProfile& author, std::string content = "oi");
Channel direct(std::uint8_t n, const UserProfile& other);
// A state for user 1 with direct conversations 10.. with users 2.., the first open.
ChatState signed_in(int conversations = 1);
// Motion as the graphics mode and the reduce-motion choice give it while it
// lives, as they were afterwards.
class MotionScope {
 public:
  MotionScope(bool rich_graphics, bool reduce_motion);
  ~MotionScope();
  MotionScope(const MotionScope&) = delete;
  MotionScope& operator=(const MotionScope&) = delete;

 private:
  bool rich_, reduce_;
};

// One chat update with the message of that tag and payload.
ChatAction run(ChatState& s, MessageTag tag, MessagePayload payload = {});

}  // namespace tegul::chat::testing
