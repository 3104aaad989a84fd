#pragma once
// The icons and banners of servers and the icons of groups: which to fetch,
// and where a fetched one goes.

#include <optional>
#include <string>

#include "screens/chat/state.hpp"

namespace tegul::chat {

// Rebuilds `art_targets` from the server and conversation lists: every icon
// or banner whose picture is not loaded from its current path. Loaded
// pictures of targets gone, or whose path changed, are dropped.
void refresh_art_targets(ChatState& state);

// A fetched icon or banner (none when the fetch failed): kept where the
// target still shows that path, else dropped.
void apply_guild_icon_loaded(ChatState& state, const Id& target, const std::string& path,
                             std::optional<themes::ImageHandle> image);

}  // namespace tegul::chat
