#pragma once
// The own per-server profile editor and the per-server profiles of a
// server's members.

#include <optional>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

ChatAction server_profile_book_update(ChatState& state, ServerProfileBookMessage message);
// The own profile as the open, loaded editor previews it: the draft display
// name when not blank, the server avatar when one is set; none otherwise.
std::optional<UserProfile> server_profile_draft(const ChatState& state);

}  // namespace tegul::chat
