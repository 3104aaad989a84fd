#pragma once
// The bodies of the server settings sections, each drawn from the chat
// state and the open settings.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The body of the open section.
Element server_settings_sections_view(const ChatState& state, const ServerSettings& settings);

// "Visão geral": the icon, the name with its count and the first text channel's topic.
Element server_overview_section(const ChatState& state, const ServerSettings& settings);
// "Banner": the loaded banner or a placeholder, and the buttons that change or remove it.
Element server_banner_section(const ChatState& state, const ServerSettings& settings);
// "Canais": creating channels and categories, and the tree of the selected
// server's channels, each to edit or delete.
Element server_channels_section(const ChatState& state, const ServerSettings& settings);
// "Cargos e permissões": the roles, and the editor of the one chosen.
Element roles_section(const ChatState& state, const ServerSettings& settings);
// Whether the role being edited differs from the stored one.
bool role_changed(const ChatState& state, const ServerSettings& settings);
// "Membros": the members found by the search and the role filter, in a
// list that builds only the rows in view.
Element members_section(const ChatState& state, const ServerSettings& settings);
// The more-options button of a member's row and, while open, its menu: one
// entry per role to give or take it, then "Expulsar".
Element member_actions_cell(const Member& member, const std::vector<Role>& roles, bool open);
// "Convites": the server's valid invitations, each to revoke, and a new one.
Element invites_section(const ChatState& state, const ServerSettings& settings);
// "Emojis e figurinhas": the state of the lists, then the managers of the
// server's emoji and of its stickers.
Element server_emoji_section(const ChatState& state, const ServerSettings& settings);
// The server's emoji (or stickers): the count against the limit, the upload
// button, the form of a picked file and one row per item.
Element server_emoji_manager_view(const ChatState& state, const Id& server, bool sticker);
// One emoji or sticker: its picture and name with edit and delete, or in
// place its rename form or its delete question.
Element server_art_row_view(const ChatState& state, bool sticker, const Id& item, const std::string& name,
                            const std::string& description);
// "Transferir propriedade": a member to hand the server to, and the own password.
Element server_transfer_section(const ChatState& state, const ServerSettings& settings);
// "Excluir servidor": what goes with the server, and its name typed to arm the button.
Element server_delete_section(const ChatState& state, const ServerSettings& settings);

}  // namespace tegul::chat::views
