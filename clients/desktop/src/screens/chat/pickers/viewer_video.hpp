#pragma once
// The media viewer's video side: starting the player once a video's file is
// at hand, following what the player reports, and the play, pause, mute and
// seek controls that become player commands.

#include <string>

#include "screens/chat/action.hpp"
#include "screens/chat/pickers/media_records.hpp"
#include "screens/chat/message.hpp"

namespace tegul::chat {

// The current item's video file arrived: the controls start over and the
// player starts on the file under the viewer's load generation.
ChatAction viewer_video_loaded(MediaViewer& viewer, std::string file);
// What the player reported, while the viewer shows a video; else nothing.
void viewer_apply_video_event(MediaViewer& viewer, ViewerVideoEvent event);
// The video sub-messages of the open viewer: a player event of the current
// load, play or pause, mute, and the seek bar.
ChatAction viewer_video_update(MediaViewer& viewer, ViewerMessage& message);

}  // namespace tegul::chat
