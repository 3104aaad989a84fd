#pragma once
// The media viewer's video: the stage that shows the current frame (a click
// plays or pauses it) and the bar under it with play, the times, the seek
// slider and the sound.

#include <cstdint>
#include <string>

#include "screens/chat/pickers/media_records.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The frame filling the area, kept in proportion, with the play mark over it
// while the video is not playing; "Abrindo o vídeo…" until the first frame.
Element video_stage_view(const MediaViewer& viewer);
// Play or pause, the elapsed time, the seek slider, the length and, for a
// video with sound whose length is known, the sound button.
Element video_controls_bar(const MediaViewer& viewer);

// Whole seconds as "m:ss", or "h:mm:ss" from an hour on.
std::string video_time_label(std::uint64_t seconds);

}  // namespace tegul::chat::views
