#pragma once
// The running call's events applied to the chat screen's call interface:
// the snapshot with the connected clock and the stage that follows it, the
// cameras to choose from, notices and the audio engine's reports; the stage
// commands of the views; and telling the call which streams to receive.

#include <vector>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "calls/stage.hpp"
#include "tk/task.hpp"

namespace tegul::chat {
struct CallUi;
}

namespace tegul::app {

// An event of the running call, of the current generation. `Ended` belongs
// to the caller (it leaves the call whatever the screen).
tk::Task<AppMessage> apply_call_event(App& app, calls::CallEvent event);

// A stage command of the views on the call's current streams.
void apply_stage_command(chat::CallUi& ui, calls::StageCommand command);

// After every update: the running call learns which streams to receive
// when that changed (the stage's while its conversation is watched, and the
// pop-out window's); a refused send is tried again after the next update.
void send_watched_streams(App& app);
// After every update too: with the light graphics, the running call learns
// the box each video track's tile shows it in when that changed, and fits
// the track's frames to it.
void send_video_boxes(App& app);

}  // namespace tegul::app
