#pragma once
// The theme preview's demonstration chat: a chat screen of its own for a
// made-up user, with a few servers, friends and one open conversation of a
// sample community. The preview draws it under the previewed theme and
// throws it away afterwards; nothing in it reaches the service or the
// user's own chat screen.

#include "screens/chat/state.hpp"

namespace tegul::chat {

ChatState theme_demo_state();

}  // namespace tegul::chat
