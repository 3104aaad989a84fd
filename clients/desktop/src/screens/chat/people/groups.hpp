#pragma once
// The group dialogs: a new group, adding people to a group, leaving one,
// removing a member, and typing and sending the open group's new name.

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// Handles the group dialog messages (tags 51 to 60); takes the message whole.
ChatAction group_dialog_update(ChatState& state, ChatMessage& message);

}  // namespace tegul::chat
