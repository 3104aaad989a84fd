#pragma once
// The head of a server's side of the sidebar: banner and icon, the name that
// opens the server menu, the members online and the level, and the invite
// and mute buttons.

#include <cstdint>
#include <optional>

#include "net/records/guild.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

Element server_header_view(const ChatState& state, const records::Guild& server, float width);
// What the header shows but the server's record, hashed; none while its
// menu shows, which reads more than a key could tell.
std::optional<std::uint64_t> server_header_key(const ChatState& state, const records::Guild& server, float width);

}  // namespace tegul::chat::views
