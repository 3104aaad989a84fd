#include "screens/chat/message.hpp"

namespace tegul::chat {

ChatMessage wrap(MessageTag tag, ChatMessage inner) {
  return ChatMessage{tag, std::make_unique<ChatMessage>(std::move(inner))};
}

ChatMessage copy_message(const ChatMessage& message) {
  if (const auto* inner = message.get<Boxed>()) {
    return ChatMessage{message.tag, *inner ? std::make_unique<ChatMessage>(copy_message(**inner)) : Boxed{}};
  }
  return std::visit(
      [&](const auto& payload) -> ChatMessage {
        if constexpr (std::is_copy_constructible_v<std::decay_t<decltype(payload)>>) {
          return ChatMessage{message.tag, payload};
        } else {
          return ChatMessage{message.tag, {}};
        }
      },
      message.payload);
}

std::optional<ChatMessage> take_message(const std::shared_ptr<ChatMessage>& box) {
  if (!box) return std::nullopt;
  if (box.use_count() == 1) return std::move(*box);
  return copy_message(*box);
}

}  // namespace tegul::chat
