#pragma once
// The left sidebar: the home side (conversations and friends) or the
// selected server's side (its header and channel list).

#include <cstdint>
#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// `width` is the sidebar's width, chosen by the layout around it.
Element sidebar_view(const ChatState& state, float width);
// Everything the sidebar at that width reads but the hovered channel,
// hashed, while the selected server's side shows and each of its parts has
// a key; none otherwise. Beside the view, so that the two read the same
// parts. The channel list inside reads the hover again when the sidebar
// kept is diffed again.
std::optional<std::uint64_t> sidebar_key(const ChatState& state, float width);

}  // namespace tegul::chat::views
