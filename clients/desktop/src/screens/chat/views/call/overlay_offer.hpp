#pragma once
// The card that offers, once, the small list of who speaks over a game.

#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// None unless a connected call runs and the overlay was neither turned on
// nor answered.
std::optional<Element> overlay_offer_view(const ChatState& state);

}  // namespace tegul::chat::views
