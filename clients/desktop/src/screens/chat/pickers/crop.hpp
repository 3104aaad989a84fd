#pragma once
// What confirming the crop editor hands over for each target.

#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// Confirm: closes the editor and hands the current picture (as the tools
// left it) and the chosen rectangle over for its target: the square for
// photos and icons, the 3:1 rectangle for the banner. The upload cuts and
// scales from these two. Nothing when the target lacks its server or
// conversation.
ChatAction crop_confirm(ChatState& state);

}  // namespace tegul::chat
