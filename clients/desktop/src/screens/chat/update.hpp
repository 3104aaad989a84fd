#pragma once
// The chat update: applies one ChatMessage to the ChatState and returns the
// one ChatAction the application should perform next.

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// The whole update: layer snapshot, dispatch, animation sync and the
// unread-divider fix-up.
ChatAction chat_update(ChatState& state, ChatMessage message, Instant now = std::chrono::steady_clock::now());
// The whole update, and whether it left the state as it was: only a tick
// that found nothing due or a report of what the state already holds can,
// and only when it asks for nothing. A report may keep what the screen
// shows and still ask for work whose record no view reads (the read mark
// of a feed scrolled to a new message): the screen need not be built again.
struct ChatOutcome {
  ChatAction action;
  bool unchanged = false;
  bool screen_kept = false;
};
ChatOutcome chat_update_outcome(ChatState& state, ChatMessage message,
                                Instant now = std::chrono::steady_clock::now());
// The dispatch alone.
void chat_update_match(ChatAction& action, ChatState& state, ChatMessage& message, Instant now);

// Groups of the dispatch, each filling the action for the tags it knows;
// false when the tag is not theirs.
bool update_feed_and_composer(ChatAction& action, ChatState& state, ChatMessage& message, Instant now);
bool update_message_actions(ChatAction& action, ChatState& state, ChatMessage& message);
bool update_settings_and_account(ChatAction& action, ChatState& state, ChatMessage& message);
bool update_channel_editor(ChatAction& action, ChatState& state, ChatMessage& message);
bool update_lists_and_dialogs(ChatAction& action, ChatState& state, ChatMessage& message, Instant now);
bool update_dialogs_and_server_settings(ChatAction& action, ChatState& state, ChatMessage& message, Instant now);
bool update_subviews(ChatAction& action, ChatState& state, ChatMessage& message, Instant now);

// Whether a layer, menu, popover or the picker covers the conversation.
bool any_overlay_open(const ChatState& state);

// The save-settings action with the complete record of the current state.
ChatAction save_settings(const ChatState& state, ActionTag tag = ActionTag::save_settings);

}  // namespace tegul::chat
