#pragma once
// The screen an account from before usernames sees instead of the chat: it
// picks its username there, and the chat comes once the name is saved.

#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// "Escolha o seu nome de usuário", while the own profile asks for a username
// and its form is open; nothing otherwise.
std::optional<Element> username_migration_view(const ChatState& state);

}  // namespace tegul::chat::views
