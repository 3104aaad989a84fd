#pragma once
// The server settings form: switching sections, the overview and role
// editors, the member list filters, the pending role deletion, and giving or
// taking a member's role.

#include <cstdint>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// Whether the signed-in user owns the server.
bool owns_server(const ChatState& state, const Id& server);

// The open settings' server's first text channel: channels outside any
// category before those inside one, then by position; none when the settings
// are closed or the server has no text channel.
const Channel* server_settings_first_text_channel(const ChatState& state);

// Whether the open section lists the server's members: the roles (their
// counts), the members and the ownership transfer.
bool server_settings_lists_members(const ChatState& state);

// Switches the section while the settings are open. Every switch drops the
// typed deletion name and the member menu; the roles and members sections
// load the server's roles, the invites section reloads the server's invites;
// the emoji section drops its half-done edits and loads the own art lists
// when they are not loaded.
ChatAction server_settings_select_tab(ChatState& state, std::uint8_t section, Instant now);
ChatAction server_settings_edit_update(ChatState& state, ServerSettingsEdit edit);
// Whether the message, handled in this state, changes nothing but the open
// settings' own form: a section opened (but the emoji one while the own art
// lists are still to load), a field typed in, or the settings of the server
// shown opened while its menu is closed. The screen beneath the settings is
// then the same.
bool changes_server_settings_alone(const ChatState& state, const ChatMessage& message);
// Gives the role to a member of the open settings' server who lacks it
// (also when the member list is not loaded), takes it from one who holds it.
ChatAction toggle_member_role(const ChatState& state, const Id& user, const Id& role);

}  // namespace tegul::chat
