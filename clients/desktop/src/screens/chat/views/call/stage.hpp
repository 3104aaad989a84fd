#pragma once
// The call stage: the streams being watched, fitted in 16:9 tiles with
// their captions and their controls (swap, maximise, pop-out, stop, the
// share's sound), the header while several are focused, the offer of a new
// share and the strip of the call's people; the grid of people while no
// stream is on it; the ringing screen while an outgoing call rings.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

Element call_stage_view(const ChatState& state, const CallUi& call, float width, float height);

// The stage laid out for the size it is given.
Element call_stage_builder(const ChatState& state);

// The frame fitted into the space, or at its own size in a scrollable.
Element stream_video_view(bool actual_size, const calls::VideoFrameEntry& tile,
                          std::shared_ptr<const tk::ImageFeed> feed);

// The pieces of the stage: the screen of an unanswered outgoing call, the
// bar that offers a new share, and the people strip with its toggle.
Element outgoing_ring_view(const ChatState& state, const CallUi& call);
Element stream_notice_bar(const ChatState& state, const CallUi& call, const calls::StreamKey& notice);
Element participant_strip(const ChatState& state, const CallUi& call);

}  // namespace tegul::chat::views
