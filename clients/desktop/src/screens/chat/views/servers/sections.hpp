#pragma once
// The bodies of the server settings sections, each drawn from the chat
// state and the open settings.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// "Cargos e permissões": the roles, and the editor of the one chosen.
Element roles_section(const ChatState& state, const ServerSettings& settings);
// Whether the role being edited differs from the stored one.
bool role_changed(const ChatState& state, const ServerSettings& settings);
// "Membros": the members found by the search and the role filter, in a
// list that builds only the rows in view.
Element members_section(const ChatState& state, const ServerSettings& settings);
// "Convites": the server's valid invitations, each to revoke, and a new one.
Element invites_section(const ChatState& state, const ServerSettings& settings);
// "Transferir propriedade": a member to hand the server to, and the own password.
Element server_transfer_section(const ChatState& state, const ServerSettings& settings);
// "Excluir servidor": what goes with the server, and its name typed to arm the button.
Element server_delete_section(const ChatState& state, const ServerSettings& settings);

}  // namespace tegul::chat::views
