#pragma once
// The group dialogs: a new group, adding people to a group, leaving one,
// removing a member, and typing and sending the open group's new name.

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// The new group the service created: the waiting dialog closes and the group opens.
ChatAction apply_group_created(ChatState& state, Channel group);
// The creation failed: true when the new group dialog waits for it and now
// shows the error, with its name and people kept; false leaves the error to
// the caller.
bool group_create_failed(ChatState& state, std::string error);

// Handles the group dialog messages (tags 51 to 60); takes the message whole.
ChatAction group_dialog_update(ChatState& state, ChatMessage& message);

}  // namespace tegul::chat
