#include "screens/chat/message.hpp"

namespace tegul::chat {

ChatMessage wrap(MessageTag tag, ChatMessage inner) {
  return ChatMessage{tag, std::make_unique<ChatMessage>(std::move(inner))};
}

}  // namespace tegul::chat
