#pragma once
// How feed rows arrive: a message row reports when it reaches the top edge
// of the visible feed, and a row that just arrived or was just queued slides
// into place from below and the side with a slight overshoot.

#include <cstdint>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The row wrapped for its entrance (kind 0 a stored message, 1 a waiting one).
Element row_entrance_wrap(const ChatState& state, EntranceKind kind, std::uint64_t id, bool own, Element row);
// The same in two steps: where the row's slide stands (0 in place), and the
// row wrapped for it.
float row_entrance_factor(const ChatState& state, EntranceKind kind, std::uint64_t id);
Element row_entrance_wrap(EntranceKind kind, std::uint64_t id, bool own, float factor, Element row);

// How far along its slide a row is drawn: 1 at the start, 0 in place.
float entrance_offset_factor(float progress, bool closing);

// The swell of a reaction chip just added, at that point of its pop: 1
// before and after.
float reaction_pop_scale(float progress);

}  // namespace tegul::chat::views
