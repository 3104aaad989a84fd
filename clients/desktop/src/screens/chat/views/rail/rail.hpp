#pragma once
// The server rail: the floating dock of tiles under the sidebar from which
// the user switches between the home side, each server and the dialog that
// creates or joins one, with unread counts, a mark on the server in a call,
// the selection, names as tooltips and the dock-like magnification. The
// tiles scroll sideways when there are more than the rail holds.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// `width` is the left column's: where the tiles do not all fit in it, the
// rail shows its scrollbar.
Element server_rail_view(const ChatState& state, float width);
// Everything the rail at that width reads, hashed.
std::uint64_t server_rail_key(const ChatState& state, float width);

// The ids of the rail's scrolling strip and of the tile of the server at a
// position of the server list (from 0), which the keys bring into view.
inline constexpr const char* server_rail_strip_id = "server-rail-strip";
std::string server_tile_id(std::size_t position);

}  // namespace tegul::chat::views
