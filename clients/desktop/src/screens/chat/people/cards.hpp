#pragma once
// The user card of another person, with their member data in a server, and
// the dialog that forwards a message.

#include <vector>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// Opens the card of a person; `anchor` is what was pressed, which the card
// opens beside (none: its corner place).
ChatAction open_user_card(ChatState& state, UserProfile profile, std::optional<ScreenRect> anchor = std::nullopt);
bool close_user_card(ChatState& state);
// Whether closing the card would leave the state as it is: no card open,
// nor anything a card leaves behind (its tab, menus and inputs).
bool user_card_cleared(const ChatState& state);
ChatAction apply_member_profile(ChatState& state, records::MemberProfile profile);
ChatAction save_member_title(ChatState& state);
ChatAction create_role(ChatState& state);
ChatAction toggle_card_member_role(ChatState& state, const Id& role);
void apply_roles_loaded(ChatState& state, const Id& server, std::vector<Role> roles);
ChatAction members_changed_refresh(ChatState& state, const Id& server);

ChatAction open_forward_dialog(ChatState& state, MessageId message);
ChatAction forward_dialog_update(ChatState& state, ForwardMessage message);

}  // namespace tegul::chat
