/*
 * Defines the copying of nested messages here, where ChatMessage is complete: a copied box gets an
 * inner message of its own, down through every level of nesting.
 */
#include "screens/chat/message.hpp"

namespace tegul::chat {

Boxed::Boxed(const Boxed& other) : inner_(other.inner_ ? std::make_unique<ChatMessage>(*other.inner_) : nullptr) {}

Boxed& Boxed::operator=(const Boxed& other) {
  // The new copy exists before the old message is freed, so assigning from a box nested inside
  // this one works.
  if (this != &other) inner_ = other.inner_ ? std::make_unique<ChatMessage>(*other.inner_) : nullptr;
  return *this;
}

Boxed::~Boxed() = default;

ChatMessage wrap(MessageTag tag, ChatMessage inner) {
  return ChatMessage{tag, Boxed(std::make_unique<ChatMessage>(std::move(inner)))};
}

ChatMessage copy_message(const ChatMessage& message) { return message; }

std::optional<ChatMessage> take_message(const std::shared_ptr<ChatMessage>& box) {
  if (!box) return std::nullopt;
  if (box.use_count() == 1) return std::move(*box);
  return *box;
}

}  // namespace tegul::chat
