#pragma once
// The media viewer's video player as the core drives it: one player at a
// time, started when the viewer has a video's file, told the viewer's play,
// pause, mute and seek, and stopped once the viewer no longer shows that
// video or the user signs out. Its events come back as `viewer_video`.

#include <cstdint>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "screens/chat/action.hpp"
#include "screens/chat/pickers/media_records.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// viewer_video: an event of the player of the viewer item (the viewer's load
// generation it was started for).
struct ViewerVideo {
  std::uint64_t item = 0;
  chat::ViewerVideoEvent event;
};

// Starts a player on the file and puts it in place of the running one (which
// is stopped); the task delivers its events until the player ends.
tk::Task<AppMessage> play_video(App& app, chat::VideoStart start);
// Sends the command to the running player; dropped when none runs.
tk::Task<AppMessage> video_command(App& app, const chat::VideoCommand& command);
// Stops and forgets the running player, if any.
void stop_video_player(App& app);
// Keeps the player only while the chat screen's viewer shows its video.
void video_player_pass(App& app);
// A player event on its way to the viewer: a frame of the playing video
// frees its place among the frames in flight first.
tk::Task<AppMessage> forward_viewer_video(App& app, ViewerVideo video);

}  // namespace tegul::app
