#pragma once
// Whether an arriving message deserves a desktop notification, and its
// title, body and sound.

#include <optional>
#include <string>
#include <string_view>

#include "screens/chat/state.hpp"

namespace tegul::chat {

struct ChatNotification {
  std::string title;
  std::string body;
  settings::NotifySound sound = settings::NotifySound::standard;
  friend bool operator==(const ChatNotification&, const ChatNotification&) = default;
};

std::optional<ChatNotification> notification_text(ChatState& state, const Message& message, Instant now);

}  // namespace tegul::chat
