/*
 * Runs messages through the app state: app_update names and classifies a message, dispatches it,
 * runs the after-update passes and joins all the work in one batch. The dispatch offers the
 * message to apply_request_result first and only then switches on its kind, taking the payload out
 * by type. The messages of a batch go back through app_update one by one, while the content of a
 * box goes back through the dispatch alone. At the end the chat screen's revision is raised if
 * something shown may have changed, and the gauges are published from the final state.
 */
#include "app/core.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/call_actions.hpp"
#include "app/calls.hpp"
#include "app/forward.hpp"
#include "app/gateway.hpp"
#include "app/login.hpp"
#include "app/outcomes.hpp"
#include "app/overlay.hpp"
#include "app/passes.hpp"
#include "app/picture_results.hpp"
#include "app/popout.hpp"
#include "app/share_picker_actions.hpp"
#include "app_message/payloads.hpp"
#include "app/presence.hpp"
#include "app/preview_stream.hpp"
#include "app_message/results.hpp"
#include "app/send.hpp"
#include "app/updates.hpp"
#include "app/video_player.hpp"
#include "app/window_tasks.hpp"
#include "notify/idle.hpp"
#include "perf/counters.hpp"
#include "tasks/calls.hpp"
#include "tasks/pictures.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/feed/outbox.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/text.hpp"

namespace tegul::app {

namespace {

using K = AppMessageKind;
using Task = tk::Task<AppMessage>;

// An update longer than this is recorded as slow.
constexpr auto update_budget = std::chrono::milliseconds(16);

// A failure leaves the plugin lists as they were and only puts the error in the notice. An answer
// that arrives after the chat screen has gone is dropped.
Task on_plugins_changed(App& app, PluginsChanged changed) {
  chat::ChatState* chat = chat_screen(app);
  if (!chat) return {};
  if (changed.outcome) {
    chat::apply_plugins_changed(*chat, chat_plugin_summaries(changed.outcome->installed),
                                std::move(changed.outcome->catalogue));
  } else {
    chat->notice = std::move(changed.outcome.error());
  }
  return {};
}

Task on_plugin_finished(App& app, PluginFinished finished) {
  if (chat::ChatState* chat = chat_screen(app))
    chat::apply_plugin_result(*chat, finished.target, std::move(finished.outcome));
  return {};
}

Task on_retry_due(App& app, std::uint64_t local_id) {
  if (chat::ChatState* chat = chat_screen(app)) chat::outbox_retry_due(chat->outbox, local_id);
  return {};
}

// Messages run in list order, each through a full app_update, so a later one sees the state its
// predecessors and their passes left. The passes then run once more for the batch itself: a batch
// of three plain messages runs them four times.
Task on_batch(App& app, std::vector<AppMessage> messages) {
  std::vector<Task> tasks;
  tasks.reserve(messages.size());
  for (AppMessage& each : messages) tasks.push_back(app_update(app, std::move(each)));
  return Task::batch(std::move(tasks));
}

// The gauges the performance sampler reads after every update.
void publish_gauges(const App& app) {
  perf::PerfGauges& gauges = perf::perf_gauges();
  // 0 stands for neither the login nor the chat screen, 1 for login and 2 for chat.
  std::uint8_t phase = 0;
  if (std::holds_alternative<screen::Login>(app.screen)) phase = 1;
  const chat::ChatState* chat = chat_screen(app);
  if (chat) phase = 2;
  std::uint64_t messages = 0;
  if (chat) {
    for (const auto& [id, tree] : chat->messages) messages += tree.size();
  }
  // Relaxed order suits gauges that are read one by one: a reader may see the new phase beside the
  // old message count, so no gauge should be used to vouch for another.
  gauges.screen_phase.store(phase, std::memory_order_relaxed);
  // Shifted by one to keep 0 free for "no chat screen": a connection state of 0 is published as 1.
  gauges.gateway_state.store(chat ? static_cast<std::uint8_t>(chat->connection_state + 1) : 0,
                             std::memory_order_relaxed);
  gauges.messages_in_memory.store(messages, std::memory_order_relaxed);
}

// Takes the payload of type T out of the message and gives it to the handler. When none comes out
// the handler does not run and there is no work, so a handler can rely on having its payload.
template <class T, class F>
Task with(AppMessage& message, F handle) {
  auto payload = message.take_payload<T>();
  if (!payload) return {};
  return handle(std::move(*payload));
}

}  // namespace

Task app_update_match(App& app, AppMessage message) {
  // Comes before the switch, so a message handled here never reaches a case below, whatever its
  // kind. An engaged result ends the dispatch even if the task in it is empty.
  if (auto handled = apply_request_result(app, message)) return std::move(*handled);
  switch (message.kind) {
    case K::call_runtime:
      if (auto* runtime = message.get<CallRuntime>())
        return on_call_runtime_event(app, runtime->generation, std::move(runtime->event));
      return {};
    case K::call_authorized:
      return with<tasks::CallAuthorized>(message, [&](tasks::CallAuthorized a) { return on_call_authorized(app, std::move(a)); });
    case K::popout:
      return with<PopoutEvent>(message, [&](PopoutEvent e) { return apply_popout_event(app, e); });
    case K::picker: return apply_picker_result(app, message);
    case K::call_signaled:
      return with<tasks::CallSignaled>(message, [&](tasks::CallSignaled s) { return on_call_signaled(app, std::move(s)); });
    case K::server_icon_picked:
      return with<tasks::PicturePicked>(message, [&](tasks::PicturePicked p) { return on_server_picture_picked(app, std::move(p)); });
    case K::audio_devices: return on_audio_devices(app, message);
    case K::window_focus:
      return with<WindowFocus>(message, [&](WindowFocus f) { return on_window_focus(app, f); });
    case K::preview_stream: return preview_stream_open(app);
    case K::call_invite_tick: return start_active_calls_fetch(app);
    case K::booted:
      return with<SessionResult>(message, [&](SessionResult r) { return on_booted(app, std::move(r)); });
    case K::offline_probed:
      if (const bool* reached = message.get<bool>()) return on_offline_probed(app, *reached);
      return {};
    case K::offline_tick: return on_offline_tick(app);
    case K::offline_retry: return on_offline_retry(app);
    case K::login:
      return with<login::LoginMessage>(message, [&](login::LoginMessage m) { return on_login_message(app, std::move(m)); });
    case K::authed:
      return with<SessionResult>(message, [&](SessionResult r) { return on_authed(app, std::move(r)); });
    case K::chat:
      if (auto* box = message.get<ChatBox>())
        if (auto inner = chat::take_message(*box)) return forward_chat_message(app, std::move(*inner));
      return {};
    case K::boxed: {
      // A chat-screen task made under another chat generation changes nothing.
      auto* box = message.get<Boxed>();
      if (!box || box->chat_generation != app.chat_generation) return {};
      auto inner = chat::take_boxed(box->inner);
      // The content goes to the dispatch and not to app_update, because the update that brought
      // the box already times it and runs the passes. A box inside a box is opened one level per
      // call, and each level is checked against the chat generation.
      return inner ? app_update_match(app, std::move(*inner)) : Task{};
    }
    case K::send_finished:
      return with<tasks::SendFinished>(message, [&](tasks::SendFinished f) { return on_send_finished(app, std::move(f)); });
    case K::retry_due:
      if (const std::uint64_t* id = message.get<std::uint64_t>()) return on_retry_due(app, *id);
      return {};
    case K::plugins_changed:
      if (auto* box = message.get<PluginsChangedBox>())
        if (auto changed = chat::take_boxed(*box)) return on_plugins_changed(app, std::move(*changed));
      return {};
    case K::plugin_finished:
      if (auto* box = message.get<PluginFinishedBox>())
        if (auto finished = chat::take_boxed(*box)) return on_plugin_finished(app, std::move(*finished));
      return {};
    case K::viewer_loaded:
      return with<tasks::ViewerLoaded>(message, [&](tasks::ViewerLoaded l) { return forward_viewer_loaded(app, std::move(l)); });
    case K::viewer_video:
      return with<ViewerVideo>(message, [&](ViewerVideo v) { return forward_viewer_video(app, std::move(v)); });
    case K::gateway:
      return with<GatewayEventBox>(message, [&](GatewayEventBox e) { return apply_gateway_event(app, std::move(e)); });
    case K::batch:
      return with<std::vector<AppMessage>>(message, [&](std::vector<AppMessage> list) { return on_batch(app, std::move(list)); });
    case K::window_was_maximized:
      if (const bool* maximized = message.get<bool>()) app.maximize_on_show = *maximized;
      return {};
    case K::window_sized:
      return with<WindowSized>(message, [&](WindowSized s) { return on_window_sized(app, s); });
    case K::window_minimized:
      return with<WindowMinimized>(message, [&](WindowMinimized m) { return on_window_minimized(app, m); });
    case K::overlay:
      return with<OverlayOpened>(message, [&](OverlayOpened o) { return on_overlay_ready(app, o); });
    case K::audio_tick: return on_audio_tick(app);
    case K::check_self_spot: return self_spot_task();
    case K::self_spot:
      return with<tray::SelfSpot>(message, [&](tray::SelfSpot spot) { return on_self_spot(app, spot); });
    case K::capture_hidden:
      return with<CaptureHidden>(message, [&](CaptureHidden c) { return on_capture_hidden(app, std::move(c)); });
    // A function held in the state takes precedence; the system's idle time is read only when
    // there is none.
    case K::idle_check: return on_idle_check(app, app.idle_time ? app.idle_time() : notify::idle_seconds());
    case K::window:
      if (auto* op = message.get<TwoBytes>()) return on_window_message(app, op->first, op->second);
      return {};
    case K::update:
      if (auto* event = message.get<update::UpdateEvent>()) return apply_update_message(app, std::move(*event));
      return {};
    case K::tray:
      // This kind carries one of two payloads: a pair of bytes, or a boxed close request, which is
      // looked for only when the pair is absent.
      if (auto* tray = message.get<TwoBytes>()) return apply_tray_message(app, tray->first, tray->second);
      if (const auto* close = message.boxed_as<CloseRequest>()) return on_close_request(close->window);
      return {};
    // A kind that neither apply_request_result nor a case above takes ends here without work, so a
    // new kind needs its place in one of the two.
    default: return {};
  }
}

void note_update_time(const App& app, std::chrono::nanoseconds took, std::string_view name) {
  perf::perf_record_update(took);
  // Compared in nanoseconds, before the conversion for the record: 16,000,000 ns is still within
  // the budget and 16,000,001 ns is recorded.
  if (took > update_budget) app.record("slow_update", milliseconds(took), name);
}

namespace {

// Whether the message reaches the chat screen's update alone, which raises
// the screen's revision itself unless what changed was a layer's own (the
// media viewer's pictures and video frames come as their own messages, and
// a task's answer comes boxed).
bool for_chat_update(const AppMessage& message) {
  const AppMessage* m = &message;
  // Follows nested boxes down to the first message that is not boxed, only looking, so that the
  // message can still be dispatched whole. A box within a box holding a chat message answers true;
  // an empty box answers false.
  while (m->kind == K::boxed) {
    const auto* box = m->get<Boxed>();
    if (!box || !box->inner) return false;
    m = box->inner.get();
  }
  // A batch answers false whatever it holds, so it is treated like a message from outside the chat
  // screen.
  return m->kind == K::chat || m->kind == K::viewer_loaded || m->kind == K::viewer_video;
}

}  // namespace

Task app_update(App& app, AppMessage message) {
  // Name and class are read before the dispatch moves the message away. The name is used again
  // after that, so the view has to refer to text that does not live in the message.
  const std::string_view name = app_event_name(message);
  const bool chat_alone = for_chat_update(message);
  const auto started = std::chrono::steady_clock::now();
  std::vector<Task> tasks;
  // The dispatch's work stays at index 0 and the passes append behind it; the check from begin() +
  // 1 below depends on that order.
  tasks.push_back(app_update_match(app, std::move(message)));
  const bool unchanged = tasks.front().is_unchanged();
  after_update_passes(app, tasks);
  // The passes start what the state asks for: when they start nothing after
  // a message that changed nothing, nothing the windows show changed either.
  const bool passes_idle = std::all_of(tasks.begin() + 1, tasks.end(), [](const Task& t) { return t.units() == 0; });
  // The chat screen's own messages raise its revision themselves, unless
  // they changed nothing shown; what the passes started may change it then.
  // Any other message raises it, unless nothing the windows show changed.
  const bool kept = unchanged && passes_idle;
  // Three cases: a chat message not marked unchanged is skipped, since the screen counted it
  // already; one marked unchanged raises the revision only when a pass started work; any other
  // message raises it unless it was marked unchanged and the passes were idle. The screen is
  // looked up again here because the message may have changed which one is shown.
  if (chat::ChatState* chat = chat_screen(app); chat && !kept && (!chat_alone || unchanged)) ++chat->screen_revision;
  Task work = Task::batch(std::move(tasks));
  // The joined work is marked only when both the dispatch and the passes left things as they were;
  // the dispatch's mark alone is not enough.
  if (kept) work = work.unchanged();
  // The time covers the dispatch, the passes and the joining, but not the gauges. For a batch it
  // includes the updates of its messages, which have already been recorded one by one.
  note_update_time(app, std::chrono::steady_clock::now() - started, name);
  publish_gauges(app);
  return work;
}

}  // namespace tegul::app
