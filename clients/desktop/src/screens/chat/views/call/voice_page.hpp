#pragma once
// A voice room opened in the conversation pane: who is in it and the way in;
// once the user is in its call, the call panel in its place. And the notice,
// while the user looks elsewhere in a server, that they are still in one.

#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The pane of an open voice room (its page, or its call's panel); none
// when the open conversation is not a voice room.
std::optional<Element> voice_channel_pane(const ChatState& state, float width);

// "Você continua na {room}…" with "Entendi"; none when it is not due.
std::optional<Element> voice_room_notice_view(const ChatState& state);

}  // namespace tegul::chat::views
