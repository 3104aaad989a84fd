#pragma once
// Opening a server's settings from the sidebar: the server is selected first
// when it is not, then its settings open on the page the user may use.

#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// Closes the server menu; for the owner, or a member who may manage emojis,
// selects the server when it is not the selected one and opens fresh server
// settings for it: the overview for the owner, emojis and stickers for the
// others, whose own art lists load when they never did.
void select_guild(ChatAction& action, ChatState& state, const Id& server);

// The text channel whose topic the server settings edit: the first by
// position among those outside a category, else among those inside one.
const Channel* server_settings_channel(const ChatState& state, const Id& server);

}  // namespace tegul::chat
