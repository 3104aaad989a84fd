#pragma once
// Keyboard shortcuts of the chat screen, the conversation order they step
// through, Escape's call-side step and the push-to-talk key.

#include <vector>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

ChatAction shortcut_update(ChatState& state, ChatShortcut shortcut, Instant now);
std::vector<Id> conversation_order(const ChatState& state);
bool close_call_overlay(ChatState& state);
bool push_to_talk_key_matches(settings::PushToTalkKey key, const KeyPress& press);
// The home list's conversations for its filter, in display order (its day
// sections as of now, one after the other); all conversations leave out the
// pinned ones, which the list shows first.
std::vector<const Channel*> home_list_conversations(const ChatState& state);

}  // namespace tegul::chat
