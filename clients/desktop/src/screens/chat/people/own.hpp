#pragma once
// The own profile as fetched and as edited, the feedback dialog, and the
// "seen by" overlay of an own message.

#include <string>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

void apply_self_user(ChatState& state, records::SelfProfile profile);
// The service refused the status asked for: the shown one goes back.
void status_refused(ChatState& state, records::UserStatus asked);
ChatAction save_own_profile(ChatState& state);
ChatAction feedback_update(ChatState& state, FeedbackMessage message);
ChatAction open_seen_by(ChatState& state, MessageId message);
// "linux x86_64, Tegul 0.2.6, bonito": the line sent with feedback.
std::string feedback_details_line(const ChatState& state);

}  // namespace tegul::chat
