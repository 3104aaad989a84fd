#pragma once
// The home screen's welcome: what the pane shows in the home view while no
// conversation is open.

#include <string>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// "Bom dia" from 5 to 11 h, "Boa tarde" from 12 to 17 h, "Boa noite" otherwise.
std::string greeting_for_hour(int hour);
// A key cap and what the key does.
Element shortcut_hint(const std::string& key, std::string description);
Element home_welcome_view(const ChatState& state);

}  // namespace tegul::chat::views
