/*
 * Builds the ids, profiles, messages and signed-in states that the chat tests start from, and
 * swaps the shared motion settings for the length of a scope. The builders stack: signed_in puts
 * direct conversations on a fresh state, and run passes one message through chat_update on the
 * state it is given.
 */
#include "fixture.hpp"

#include "screens/chat/update.hpp"
#include "settings/display.hpp"

namespace tegul::chat::testing {

// exchange stores the new value and returns the old one in a single step, so the members hold what
// the destructor must put back.
MotionScope::MotionScope(bool rich_graphics, bool reduce_motion)
    : rich_(settings::display_settings().rich_graphics.exchange(rich_graphics)),
      reduce_(settings::display_settings().reduce_motion.exchange(reduce_motion)) {}
MotionScope::~MotionScope() {
  settings::display_settings().rich_graphics.store(rich_);
  settings::display_settings().reduce_motion.store(reduce_);
}

// Users and conversations share this number space: id(10) is equal whichever builder asks for it.
Id id(std::uint8_t n) {
  Id out;
  out.bytes[15] = n;
  out.bytes[6] = 0x40;
  return out;
}

UserProfile user(std::uint8_t n, std::string name) {
  UserProfile u;
  u.id = id(n);
  u.username = name;
  u.display_name = std::move(name);
  return u;
}

Message message(const Id& channel, MessageId mid, const UserProfile& author, std::string content) {
  Message m;
  m.id = mid;
  m.channel_id = channel;
  m.author = author;
  m.content = std::move(content);
  return m;
}

Channel direct(std::uint8_t n, const UserProfile& other) {
  Channel c;
  c.id = id(n);
  c.channel_type = records::ChannelType::direct;
  c.recipients.push_back(other);
  return c;
}

ChatState signed_in(int conversations) {
  ChatState s = chat_new(user(1, "Eu"), settings::Settings{});
  // With users from 2 and conversations from 10, ids stay distinct up to eight conversations.
  for (int i = 0; i < conversations; ++i) {
    s.conversations.push_back(direct(static_cast<std::uint8_t>(10 + i), user(static_cast<std::uint8_t>(2 + i))));
  }
  if (conversations > 0) {
    s.open_conversation = s.conversations.front().id;
    // Indexed for its side effect: the open conversation gets an empty message list.
    s.messages[*s.open_conversation];
  }
  return s;
}

ChatAction run(ChatState& s, MessageTag tag, MessagePayload payload) {
  return chat_update(s, ChatMessage{tag, std::move(payload)});
}

}  // namespace tegul::chat::testing
