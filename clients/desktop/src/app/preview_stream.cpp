/*
 * Shows a generated picture in the running call's first track. Each request takes a tick, picks a
 * pattern by it, and passes a changed copy of the snapshot to on_call_runtime_event under the
 * current call generation.
 */
#include "app/preview_stream.hpp"

#include <atomic>

#include "app/calls.hpp"
#include "config/preview_frames.hpp"
#include "screens/chat/state.hpp"
#include "themes/resources.hpp"

namespace tegul::app {

namespace {
std::atomic<std::uint64_t> g_ticks{0};
}  // namespace

// Relaxed order is enough, as the counter guards no other data; the first caller gets 0, an even
// tick.
std::uint64_t preview_stream_tick() { return g_ticks.fetch_add(1, std::memory_order_relaxed); }

tk::Image preview_stream_frame(std::uint64_t tick) {
  const config::FrameSize size = config::preview_frame_size();
  const themes::PreviewTestFrames& frames = themes::preview_test_frames(size.width, size.height);
  const themes::RgbaImage& pattern = tick % 2 == 0 ? *frames.first : *frames.second;
  return tk::Image::from_rgba(pattern.width, pattern.height, pattern.pixels);
}

tk::Task<AppMessage> preview_stream_open(App& app) {
  const std::uint64_t tick = preview_stream_tick();
  const chat::ChatState* chat = chat_screen(app);
  if (!chat || !chat->call_ui) return {};
  calls::CallSnapshot copy = chat->call_ui->snapshot;
  if (!copy.frames.empty()) copy.frames.front().image = preview_stream_frame(tick);
  return on_call_runtime_event(app, app.call_generation, calls::event::State{std::move(copy)});
}

}  // namespace tegul::app
