#pragma once
// The head of a server's side of the sidebar: banner and icon, the name that
// opens the server menu, the members online and the level, and the invite
// and mute buttons.

#include "net/records/guild.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

Element server_header_view(const ChatState& state, const records::Guild& server, float width);

}  // namespace tegul::chat::views
