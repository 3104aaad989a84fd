#pragma once
// The own-stream preview's test frames: every preview_stream message takes a
// tick from a process-wide counter, and the running call's first video track
// shows the generated test pattern of the tick's parity (grey 230 on even
// ticks, grey 200 on odd ones), so the picture changes on every message.
// Ticks are taken also when there is no call to show them in.

#include <cstdint>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "tk/image.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// Advances the counter; gives its value before this tick.
std::uint64_t preview_stream_tick();

// A fresh image of the pattern chosen by the tick's parity: a copy of the
// pattern's pixels, with a new id. The patterns are made once, at the size
// TEGUL_PREVIEW_STREAM gives on first use, and keep that size.
tk::Image preview_stream_frame(std::uint64_t tick);

// Handles preview_stream: takes a tick and, while the chat screen shows a
// call, delivers a copy of its snapshot again as the call's state, with the
// first video track's frame replaced by the tick's pattern. Tracks after the
// first are left as they are; a snapshot without tracks goes unchanged.
tk::Task<AppMessage> preview_stream_open(App& app);

}  // namespace tegul::app
