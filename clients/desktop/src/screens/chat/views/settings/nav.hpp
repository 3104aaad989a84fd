#pragma once
// The navigation of the settings screens: a "Voltar" tile, then the section
// tiles in groups, a short rule before each group that has tiles. The dock
// lays them out in a row under the settings page; the rail in a column, for
// a settings screen whose navigation stands at its left.

#include <vector>

#include "screens/chat/labels.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

using NavGroups = std::vector<std::vector<NavItem>>;

// The row of tiles, centred under the page: on a second line where the
// window is narrow, on one line scrolling sideways where two cannot hold them.
Element settings_page_frame(const ChatState& state, NavGroups groups, ChatMessage back);
// The column of tiles, scrolling up and down.
Element settings_nav_rail(const ChatState& state, NavGroups groups, ChatMessage back);

}  // namespace tegul::chat::views
