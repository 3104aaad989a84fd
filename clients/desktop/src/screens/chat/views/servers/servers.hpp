#pragma once
// The server and channel views the chat root draws over the screen: the
// server menu, the invite dialog and the invitation's preview, the server
// entrance (create one or join one), the channel and room permission
// editors, the quick switcher, the own profile in a server and the manager
// of a server's emoji and stickers. Each reads the chat state and the record
// of what it draws; the dialogs frame themselves.

#include <optional>
#include <string>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The menu of a listed server's actions the user may take; none for a server
// that is not in the list.
std::optional<Element> server_menu_view(const ChatState& state, const Id& server);
// Whether the open server menu hangs under the server's name in the sidebar
// (the server shown there); otherwise the root shows it above the rail.
bool server_menu_anchored(const ChatState& state);
// The open menu of a server not shown in the sidebar, above the rail on a
// backdrop that closes it; none when no such menu is open.
std::optional<Element> server_menu_overlay(const ChatState& state);

// The server entrance while the join-or-create dialog is open.
std::optional<Element> server_entrance_layer(const ChatState& state);
// The opened invitation's server, to join or open, while that dialog is open.
std::optional<Element> invite_accept_layer(const ChatState& state);
// The channel editor while it is open.
std::optional<Element> channel_editor_layer(const ChatState& state);
// The room permissions editor, above the channel editor, while it is open.
std::optional<Element> room_permissions_layer(const ChatState& state);
// The own profile in one server while its editor is open.
std::optional<Element> server_profile_layer(const ChatState& state);
// The quick switcher while it is open.
std::optional<Element> switcher_layer(const ChatState& state);
// The ids of the quick switcher's scrolling list and of its rows, by index.
inline constexpr const char* switcher_list_id = "switcher-results";
std::string switcher_row_id(std::int64_t index);
// The server settings while they are open.
std::optional<Element> server_settings_layer(const ChatState& state);
// The notifications inbox under the bell while it is open, on a backdrop
// that closes it.
std::optional<Element> inbox_overlay(const ChatState& state);

}  // namespace tegul::chat::views
