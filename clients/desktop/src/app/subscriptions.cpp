#include "app/subscriptions.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/calls.hpp"
#include "app/core.hpp"
#include "app/presence.hpp"
#include "app/popout.hpp"
#include "app/share_picker_actions.hpp"
#include "app_message/results.hpp"
#include "calls/call_task.hpp"
#include "net/gateway/events.hpp"
#include "runtime/channel.hpp"
#include "runtime/clock.hpp"
#include "runtime/select.hpp"
#include "runtime/spawn.hpp"
#include "screens/chat/looks/frames.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/feed/typing.hpp"
#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/views/root/keys.hpp"
#include "screens/chat/state.hpp"
#include "notify/toast.hpp"
#include "tasks/call_services.hpp"
#include "tasks/frame.hpp"
#include "tray/desktop_events.hpp"

namespace tegul::app {

struct GatewayStream {
  std::string url;
  std::uint64_t generation = 0;
  std::uint64_t attempt = 0;  // a new one connects again at once
  net::ApiClient api;         // not part of the identity
};

// The running call; only its generation tells one call stream from another.
struct CallStream {
  calls::CallHandle handle;
};

// Devices plugged in and out while a view lists them, for one chat screen.
struct DeviceWatch {
  std::uint64_t generation = 0;
};

}  // namespace tegul::app

template <>
struct std::hash<tegul::app::CallStream> {
  std::size_t operator()(const tegul::app::CallStream& s) const noexcept {
    return std::hash<std::uint64_t>{}(s.handle.generation);
  }
};

template <>
struct std::hash<tegul::app::DeviceWatch> {
  std::size_t operator()(const tegul::app::DeviceWatch& s) const noexcept {
    return std::hash<std::uint64_t>{}(s.generation) ^ 0x5bd1e995;
  }
};

template <>
struct std::hash<tegul::app::GatewayStream> {
  std::size_t operator()(const tegul::app::GatewayStream& s) const noexcept {
    return std::hash<std::string>{}(s.url) ^ (std::hash<std::uint64_t>{}(s.generation) * 0x9e3779b97f4a7c15ULL) ^
           (std::hash<std::uint64_t>{}(s.attempt) * 0xc2b2ae3d27d4eb4fULL);
  }
};

namespace tegul::app {

namespace {

using namespace std::chrono_literals;
using chat::MessageTag;
using Sub = tk::Subscription<AppMessage>;

constexpr auto periodic_update_check = 4h;
constexpr auto idle_check_period = 20s;
constexpr auto hidden_check_period = 60s;
constexpr auto audio_tick_period = 100ms;
constexpr auto share_picker_refresh = 3s;

AppMessage to_chat(chat::ChatMessage message) { return chat_message(std::move(message)); }

// Hands the receiver's items to the subscription, one message each, until
// the receiver closes or the subscription has gone; then `on_end` runs.
template <class T, class Map>
plat::rt::Task<void> forward(plat::rt::Receiver<T> items, tk::Sender<AppMessage> out, Map map,
                             std::function<void()> on_end) {
  // The subscription going away wakes the stream; nothing waits on a timer.
  auto [gone_tx, gone_rx] = plat::rt::oneshot<bool>();
  out.on_close([gone = std::make_shared<plat::rt::OneshotSender<bool>>(std::move(gone_tx))] { gone->send(true); });
  for (;;) {
    auto next = co_await plat::rt::select(items.recv_source(), gone_rx.source());
    if (next.index() == 1 || out.is_closed()) break;
    auto& item = std::get<0>(next);
    if (!item) break;
    if (!out.send(map(std::move(*item)))) break;
  }
  if (on_end) on_end();
}

// The gateway client's events through a bounded channel of 64; the client
// runs as long as the subscription does.
void gateway_stream(const GatewayStream& data, tk::Sender<AppMessage> out) {
  auto [tx, rx] = plat::rt::channel<records::GatewayEvent>(64);
  auto client = std::make_shared<plat::rt::JoinHandle<void>>(
      plat::rt::spawn(net::gateway_supervisor(data.url, data.api, std::move(tx))));
  plat::rt::spawn(forward(std::move(rx), std::move(out),
                          [](records::GatewayEvent e) { return gateway_message(std::move(e)); },
                          [client] { client->abort(); }));
}

// The call task's events through a bounded channel of 1. The task ends by
// itself once the application drops the call's handle (its commands end).
// It runs with the other background tasks, off the window's thread: the
// microphone's frames pass through it every 10 ms, and a long frame of the
// window would drop them.
void call_stream(const CallStream& data, tk::Sender<AppMessage> out) {
  const std::uint64_t generation = data.handle.generation;
  std::optional<calls::CallEnvironment> environment = call_environment_now();
  if (!environment) {
    out.send(call_runtime(generation, calls::event::Ended{}));
    return;
  }
  auto [tx, rx] = plat::rt::channel<calls::TaggedEvent>(1);
  tasks::start_on_tasks(calls::run_call_task(data.handle, std::move(tx), std::move(*environment)));
  plat::rt::spawn(forward(std::move(rx), std::move(out),
                          [](calls::TaggedEvent e) { return call_runtime(e.first, std::move(e.second)); }, {}));
}

// A device that comes or goes lists the devices again, as the voice
// settings' refresh does; the watch lasts as long as the subscription.
void device_watch_stream(const DeviceWatch&, tk::Sender<AppMessage> out) {
  std::shared_ptr<tasks::CallServices> services = tasks::platform_call_services();
  if (!services) return;
  auto [tx, rx] = plat::rt::channel<int>(1);
  auto changes = std::make_shared<plat::rt::Sender<int>>(std::move(tx));
  std::shared_ptr<void> watch = services->watch_devices([changes] { (void)changes->try_send(0); });
  if (!watch) return;
  chat::VoiceSettingsEdit again;
  again.kind = chat::VoiceSettingsEdit::Kind::list_devices;
  plat::rt::spawn(forward(std::move(rx), std::move(out), [again](int) { return to_chat({MessageTag::voice_settings, again}); },
                          [watch] {}));
}

// The tray thread's events; its receiver is taken once for the whole run.
void tray_stream(int, tk::Sender<AppMessage> out) {
  auto events = tray::desktop_event_receiver_take();
  if (!events) return;
  plat::rt::spawn(forward(std::move(*events), std::move(out),
                          [](tray::DesktopEvent e) { return tray_message(0, static_cast<std::uint8_t>(e)); }, {}));
}

// The conversations of clicked notifications; taken once for the whole run.
void toast_stream(int, tk::Sender<AppMessage> out) {
  auto clicks = notify::toast_activation_receiver_take();
  if (!clicks) return;
  plat::rt::spawn(forward(std::move(*clicks), std::move(out),
                          [](notify::ToastTarget t) { return notify::toast_activation_message(t); }, {}));
}

Sub general_listener(KeyTakers open);

Sub chat_subscriptions(const App& app, const chat::ChatState& chat) {
  std::vector<Sub> parts;
  // The voice settings' device test reports its levels.
  if (app.audio_test) {
    parts.push_back(tk::time::every(audio_tick_period).map([](tk::Instant) { return plain(AppMessageKind::audio_tick); }));
  }
  if (chat::chat_animations_running(chat)) {
    parts.push_back(tk::window::frames().map([](tk::Instant at) { return to_chat({MessageTag::frame, at}); }));
  }
  if (app.call) {
    // The stream holds no command sender: the call's commands end with the handle.
    CallStream stream{*app.call};
    stream.handle.commands.reset();
    parts.push_back(Sub::run_with(std::move(stream), call_stream));
  }
  // The service is asked for the user's calls while a call rings.
  if (chat.ringing_call || (chat.call_ui && chat.call_ui->call && chat.call_ui->call->state == "ringing")) {
    parts.push_back(tk::time::every(3s).map([](tk::Instant) { return plain(AppMessageKind::call_invite_tick); }));
  }
  parts.push_back(Sub::run_with(GatewayStream{app.gateway_url, app.chat_generation, app.gateway_attempt, app.api}, gateway_stream));
  const bool devices_shown = chat.settings_section == static_cast<std::uint8_t>(chat::SettingsSection::voice) ||
                             (chat.call_ui && (chat.call_ui->device_menu_open || chat.call_ui->camera_options_open));
  if (devices_shown) parts.push_back(Sub::run_with(DeviceWatch{app.chat_generation}, device_watch_stream));
  if (chat.reconnect || chat.timed_banner) {
    parts.push_back(tk::time::every(1s).map([](tk::Instant) { return to_chat({MessageTag::second_tick, {}}); }));
  }
  // The call's running time, while it is on and the window can show it.
  if (!app.main_minimized && chat.call_ui &&
      (chat.call_ui->snapshot.connected || chat.call_ui->snapshot.reconnecting)) {
    parts.push_back(tk::time::every(1s).map([](tk::Instant at) { return to_chat({MessageTag::call_clock, at}); }));
  }
  if (chat.window_focused && chat.open_conversation && chat::is_guild_text_channel(chat, *chat.open_conversation) &&
      !chat::recent_message_ids(chat, *chat.open_conversation).empty()) {
    // Changes nothing itself: the update after it asks for due seen counts.
    parts.push_back(tk::time::every(10s).map([](tk::Instant) { return to_chat({MessageTag::idle_12, {}}); }));
  }
  if (!chat.typing.empty()) {
    parts.push_back(tk::time::every(1s).map([](tk::Instant at) { return to_chat({MessageTag::typing_sweep, at}); }));
  }
  // The background moves only where it can be seen.
  if (chat::look_animation_plays(chat) && app.window_shown && !app.main_minimized) {
    parts.push_back(tk::time::every(100ms).map([](tk::Instant at) {
      auto tick = std::make_shared<chat::LookMessage>();
      tick->kind = chat::LookMessage::Kind::frame_tick;
      tick->frame_time = at;
      return to_chat({MessageTag::look, chat::LookBox(std::move(tick))});
    }));
  }
  // GIFs and animated profile art step on one clock while something shown moves.
  if (chat::animation_tick_needed(chat)) {
    parts.push_back(tk::time::every(chat::animation_tick_period).map([](tk::Instant at) {
      auto tick = std::make_shared<chat::GifMessage>();
      tick->kind = chat::GifMessage::Kind::tick;
      tick->at = at;
      return to_chat({MessageTag::gif_picker, chat::GifBox(std::move(tick))});
    }));
  }
  parts.push_back(tk::time::every(periodic_update_check).map([](tk::Instant) {
    return update_message(update::event::CheckNow{});
  }));
  parts.push_back(tk::time::every(idle_check_period).map([](tk::Instant) { return plain(AppMessageKind::idle_check); }));
  if (chat.call_ui && chat.prefs.audio.push_to_talk) parts.push_back(tk::event::listen_with(push_to_talk_message));
  if (chat.channel_drag) parts.push_back(tk::event::listen_with(drag_end_message));
  parts.push_back(general_listener(key_takers(chat)));
  return Sub::batch(std::move(parts));
}

chat::KeyPress viewer_key(std::uint8_t direction) {
  chat::KeyPress press;
  press.named = chat::KeyPress::Named::picker_step;
  press.direction = direction;
  press.pressed = true;
  return press;
}

// Keys no field took: the open viewer's steps and the open menu's
// shortcuts first, then typing; with neither open, r, e and Space type.
std::optional<AppMessage> uncaptured_key(const tk::KeyPressed& key, KeyTakers open) {
  if (open.viewer) {
    if (key.key.is(tk::Named::Space)) return to_chat({MessageTag::key, viewer_key(2)});
    if (key.key.is(tk::Named::ArrowLeft)) return to_chat({MessageTag::key, viewer_key(0)});
    if (key.key.is(tk::Named::ArrowRight)) return to_chat({MessageTag::key, viewer_key(1)});
  }
  if (auto code = open.message_menu ? chat::views::message_menu_shortcut(key.key, key.modifiers) : std::nullopt) {
    chat::MessageMenuMessage shortcut;
    shortcut.code = *code;
    return to_chat({MessageTag::message_menu, shortcut});
  }
  if (key.text) {
    if (auto typed = chat::views::typed_text_for_composer(*key.text, key.modifiers))
      return to_chat({MessageTag::append_to_draft, std::move(*typed)});
  }
  return std::nullopt;
}

// The general listener as the open layers make it: a listener is known by
// its function, so each combination has its own.
template <bool Viewer, bool Menu>
std::optional<AppMessage> chat_events(const tk::Event& event, tk::Status status, tk::WindowId window) {
  return chat_event_message(event, status, window, KeyTakers{Viewer, Menu});
}

Sub general_listener(KeyTakers open) {
  if (open.viewer) {
    return open.message_menu ? tk::event::listen_with(chat_events<true, true>)
                             : tk::event::listen_with(chat_events<true, false>);
  }
  return open.message_menu ? tk::event::listen_with(chat_events<false, true>)
                           : tk::event::listen_with(chat_events<false, false>);
}

// The open share picker's keys: Enter chooses, Space selects, the arrows move.
std::optional<AppMessage> share_picker_key(const tk::Event& event, tk::Status status, tk::WindowId) {
  const auto* key = tk::keyboard_event<tk::KeyPressed>(event);
  if (!key || status == tk::Status::Captured) return std::nullopt;
  chat::CallCommandMsg command;
  command.command = 16;
  if (key->key.is(tk::Named::Enter)) command.picker = calls::picker::Confirm{};
  else if (key->key.is(tk::Named::Space)) command.picker = calls::picker::Move{0};
  else if (key->key.is(tk::Named::ArrowDown) || key->key.is(tk::Named::ArrowRight)) command.picker = calls::picker::Move{1};
  else if (key->key.is(tk::Named::ArrowUp) || key->key.is(tk::Named::ArrowLeft)) command.picker = calls::picker::Move{-1};
  else return std::nullopt;
  return to_chat({MessageTag::call_command, std::move(command)});
}

AppMessage popout_closed(tk::WindowId window) { return popout_message({PopoutEvent::Kind::closed, window}); }
AppMessage popout_resized(std::pair<tk::WindowId, tk::Size> resized) {
  return popout_message({PopoutEvent::Kind::resized, resized.first, resized.second.width, resized.second.height});
}
AppMessage picker_refresh(tk::Instant) { return picker_refresh_message(); }

}  // namespace

KeyTakers key_takers(const chat::ChatState& chat) {
  // The picker's highlight steps sideways with the viewer's arrows.
  return {chat.media_viewer.has_value() || chat.picker_open, chat.message_menu.has_value()};
}

std::optional<AppMessage> chat_event_message(const tk::Event& event, tk::Status status, tk::WindowId window,
                                             KeyTakers open) {
  namespace we = tk::window_event;
  if (tk::window_event_as<we::Focused>(event)) return with_payload(AppMessageKind::window_focus, WindowFocus{window, true});
  if (tk::window_event_as<we::Unfocused>(event)) return with_payload(AppMessageKind::window_focus, WindowFocus{window, false});
  if (const auto* minimized = tk::window_event_as<we::Minimized>(event)) {
    return with_payload(AppMessageKind::window_minimized, WindowMinimized{window, minimized->minimized});
  }
  if (tk::window_event_as<we::FileHovered>(event)) return to_chat({MessageTag::file_drag, true});
  if (tk::window_event_as<we::FilesHoveredLeft>(event)) return to_chat({MessageTag::file_drag, false});
  if (const auto* dropped = tk::window_event_as<we::FileDropped>(event)) return to_chat({MessageTag::drop_file, dropped->path});
  if (const auto* key = tk::keyboard_event<tk::KeyPressed>(event)) {
    // A widget that took Escape closed what it had open (a menu, a drop-down
    // list): that was this press's one layer.
    if (status == tk::Status::Captured && key->key.is(tk::Named::Escape)) return std::nullopt;
    if (status == tk::Status::Ignored)
      if (auto own = uncaptured_key(*key, open)) return own;
    if (auto shortcut = chat::views::chat_key_message(*key)) return to_chat(std::move(*shortcut));
  }
  return std::nullopt;
}

std::optional<AppMessage> push_to_talk_message(const tk::Event& event, tk::Status, tk::WindowId) {
  chat::KeyPress press;
  const tk::Key* key = nullptr;
  if (const auto* pressed = tk::keyboard_event<tk::KeyPressed>(event)) {
    key = &pressed->key;
    press.pressed = true;
  } else if (const auto* released = tk::keyboard_event<tk::KeyReleased>(event)) {
    key = &released->key;
  } else {
    return std::nullopt;
  }
  if (key->is(tk::Named::F8)) press.named = chat::KeyPress::Named::f8;
  else if (key->is(tk::Named::F9)) press.named = chat::KeyPress::Named::f9;
  else if (key->is(tk::Named::F10)) press.named = chat::KeyPress::Named::f10;
  else if (const std::string* c = key->as_character()) press.text = *c;
  return to_chat({MessageTag::push_to_talk, std::move(press)});
}

std::optional<AppMessage> drag_end_message(const tk::Event& event, tk::Status, tk::WindowId) {
  const auto* released = tk::mouse_event<tk::ButtonReleased>(event);
  if (!released || released->button != tk::MouseButton::Left) return std::nullopt;
  return to_chat({MessageTag::drop, {}});
}

std::optional<AppMessage> window_spot_changed(tk::WindowId, const tk::WindowEvent& event) {
  namespace we = tk::window_event;
  if (std::holds_alternative<we::Moved>(event) || std::holds_alternative<we::Resized>(event) ||
      std::holds_alternative<we::Focused>(event) || std::holds_alternative<we::Unfocused>(event)) {
    return plain(AppMessageKind::check_self_spot);
  }
  return std::nullopt;
}

std::optional<AppMessage> window_resized(tk::WindowId window, const tk::WindowEvent& event) {
  const auto* resized = std::get_if<tk::window_event::Resized>(&event);
  if (!resized) return std::nullopt;
  return with_payload(AppMessageKind::window_sized, WindowSized{window, resized->size.width, resized->size.height});
}

tk::Subscription<AppMessage> app_subscriptions(const App& app) {
  std::vector<Sub> parts;
  if (std::holds_alternative<screen::Offline>(app.screen)) {
    parts.push_back(tk::time::every(1s).map([](tk::Instant) { return plain(AppMessageKind::offline_tick); }));
  }
  if (const chat::ChatState* chat = chat_screen(app)) parts.push_back(chat_subscriptions(app, *chat));
  parts.push_back(Sub::run_with(0, tray_stream));
  parts.push_back(Sub::run_with(0, toast_stream));
  parts.push_back(tk::window::close_requests().map([](tk::WindowId window) {
    return with_payload(AppMessageKind::tray, CloseRequest{window});
  }));
  if (app.hidden_since) {
    parts.push_back(tk::time::every(hidden_check_period).map([](tk::Instant) { return tray_message(3, 0); }));
  }
  if (reported_call_key(app)) parts.push_back(tk::window::listen_with(window_spot_changed));
  if (app.popout_window) {
    parts.push_back(tk::window::close_events().map(popout_closed));
    parts.push_back(tk::window::resize_events().map(popout_resized));
  }
  if (app.call || chat_screen(app)) parts.push_back(tk::window::listen_with(window_resized));
  if (const chat::ChatState* chat = chat_screen(app); chat && chat->call_ui && chat->call_ui->share_picker) {
    parts.push_back(tk::time::every(share_picker_refresh).map(picker_refresh));
    parts.push_back(tk::event::listen_with(share_picker_key));
  }
  return Sub::batch(std::move(parts));
}

}  // namespace tegul::app
