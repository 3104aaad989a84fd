#pragma once
// The people of a call as tiles: the camera picture (or the user's own share
// while the camera is off) or the avatar, the name with the muted and
// deafened marks and the person's state, a green ring while they speak,
// "Assistir" for a share not on the stage and the more button. The grid
// gives every person a tile; in a call of two the other person fills the
// area and the user's own tile floats in the corner.

#include <memory>
#include <string>
#include <string_view>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The crossed microphone and headphones of a media-room entry (none: nothing).
Element participant_status_marks(const calls::CallParticipant* entry);

Element participant_tile_view(const ChatState& state, const CallUi& call, const UserProfile& person,
                              std::string_view call_state, float width, float height);

// A video track's picture fitted whole into its area, drawn as the feed's
// frames come; the call learns the area's size when it shows and resizes.
Element fed_video_view(std::shared_ptr<const tk::ImageFeed> feed, const std::string& track);

// Exactly `width` × `height`.
Element call_grid_view(const ChatState& state, const CallUi& call, float width, float height);

// The grid laid out for the size it is given (the size-aware grid of the
// call panel and the call strip).
Element call_grid_builder(const ChatState& state);

}  // namespace tegul::chat::views
