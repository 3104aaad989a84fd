#pragma once
// AppMessage: everything that reaches the application, one at a time, on the
// user-interface thread: task results, subscription items and the chat
// screen's own messages. The kind names the message and keeps its number
// (the names table follows it); the payload is one of a few small shapes.
// A `boxed` message carries another one made by a chat-screen task, with the
// chat generation that was current when the task was made.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "calls/records.hpp"
#include "update/status.hpp"

namespace tegul::chat {
struct ChatMessage;
}

namespace tegul::app {

enum class AppMessageKind : std::uint8_t {
  call_authorized = 0,
  call_runtime = 1,
  popout = 2,
  window_focus = 3,
  overlay = 4,
  picker = 5,
  call_invite_tick = 6,
  preview_stream = 7,
  audio_devices = 8,
  audio_tick = 9,
  voice_policy_loaded = 10,
  call_signaled = 11,
  calls_recovered = 12,
  voice_loaded = 13,
  booted = 14,
  offline_probed = 15,
  offline_tick = 16,
  offline_retry = 17,
  login = 18,
  authed = 19,
  chat = 20,
  boxed = 21,
  guilds_loaded = 22,
  channels_loaded = 23,
  channels_reordered = 24,
  messages_loaded = 25,
  older_loaded = 26,
  message_located = 27,
  send_finished = 28,
  retry_due = 29,
  guild_created = 30,
  guild_joined = 31,
  members_loaded = 32,
  dm_opened = 33,
  message_edited = 34,
  action_done = 35,
  guild_renamed = 36,
  pins_loaded = 37,
  member_profile_loaded = 38,
  roles_loaded = 39,
  permissions_loaded = 40,
  self_loaded = 41,
  relationships_loaded = 42,
  blocks_loaded = 43,
  report_sent = 44,
  sessions_loaded = 45,
  password_changed = 46,
  export_finished = 47,
  account_deleted = 48,
  group_created = 49,
  friend_requested = 50,
  icon_picked = 51,
  guild_icon_loaded = 52,
  invite_preview_loaded = 53,
  invite_art_loaded = 54,
  files_picked = 55,
  files_sent = 56,
  avatar_loaded = 57,
  attachment_image_loaded = 58,
  attachment_opened = 59,
  window_was_maximized = 60,
  window_sized = 61,
  check_self_spot = 62,
  self_spot = 63,
  capture_hidden = 64,
  viewer_loaded = 65,
  viewer_video = 66,
  avatar_picked = 67,
  profile_banner_picked = 68,
  profile_art_loaded = 69,
  server_icon_picked = 70,
  guild_icon_saved = 71,
  avatar_changed = 72,
  plugins_changed = 73,
  plugin_finished = 74,
  gateway = 75,
  unread_loaded = 76,
  receipts_loaded = 77,
  batch = 78,
  read_marked = 79,
  idle_check = 80,
  window = 81,
  update = 82,
  tray = 83,
  window_minimized = 84,};

struct AppMessage;

// Payload shapes.
struct CallRuntime {  // call_runtime: an event of the call task and its call generation
  std::uint64_t generation = 0;
  calls::CallEvent event;
};
struct Boxed {  // boxed: never empty
  std::shared_ptr<AppMessage> inner;
  std::uint64_t chat_generation = 0;
};
struct TwoBytes {  // window: operation and argument; tray: type and kind
  std::uint8_t first = 0;
  std::uint8_t second = 0;
};
// The outcomes of plug-in jobs; their records live with the chat screen.
struct PluginsChanged;
struct PluginFinished;
// Shared so that a message stays copyable; the handler that takes the
// payload is its only reader.
using ChatBox = std::shared_ptr<chat::ChatMessage>;
using PluginsChangedBox = std::shared_ptr<PluginsChanged>;
using PluginFinishedBox = std::shared_ptr<PluginFinished>;

// Any other payload: task results and records travel in a shared box of
// their own type, so a new result needs no change here. Read it with
// `boxed_as<T>()`, take it with `take_payload<T>()`.
struct PayloadBox {
  virtual ~PayloadBox() = default;
};
template <class T>
struct PayloadOf final : PayloadBox {
  explicit PayloadOf(T v) : value(std::move(v)) {}
  T value;
};
using AnyBox = std::shared_ptr<PayloadBox>;

using AppPayload = std::variant<std::monostate, bool, std::uint64_t, TwoBytes, CallRuntime, Boxed, ChatBox,
                                update::UpdateEvent, PluginsChangedBox, PluginFinishedBox, AnyBox>;

struct AppMessage {
  AppMessageKind kind = AppMessageKind::idle_check;
  AppPayload payload;

  template <class T>
  const T* get() const {
    return std::get_if<T>(&payload);
  }
  template <class T>
  T* get() {
    return std::get_if<T>(&payload);
  }

  // The boxed payload of type T, or null when the message carries another.
  template <class T>
  const T* boxed_as() const {
    const AnyBox* box = std::get_if<AnyBox>(&payload);
    if (!box || !*box) return nullptr;
    const auto* of = dynamic_cast<const PayloadOf<T>*>(box->get());
    return of ? &of->value : nullptr;
  }

  // The boxed payload of type T, moved out when this message is its only
  // holder and copied otherwise (a copy of the message, kept for another
  // window, still sees it).
  template <class T>
  std::optional<T> take_payload() {
    AnyBox* box = std::get_if<AnyBox>(&payload);
    if (!box || !*box) return std::nullopt;
    auto* of = dynamic_cast<PayloadOf<T>*>(box->get());
    if (!of) return std::nullopt;
    if (box->use_count() == 1) return std::move(of->value);
    return of->value;
  }
};

// A message of the given kind carrying any value in its own box.
template <class T>
AppMessage with_payload(AppMessageKind kind, T value) {
  return {kind, AnyBox{std::make_shared<PayloadOf<T>>(std::move(value))}};
}

std::size_t app_message_kind(const AppMessage& message);

// The message's stable name: a boxed message is named after the message it
// carries, however deeply boxed.
std::string_view app_event_name(const AppMessage& message);

// Builders of the messages with a payload.
AppMessage boxed(AppMessage inner, std::uint64_t chat_generation);
AppMessage call_runtime(std::uint64_t generation, calls::CallEvent event);
AppMessage update_message(update::UpdateEvent event);
AppMessage tray_message(std::uint8_t type, std::uint8_t kind);
// A message without payload, such as preview_stream or idle_check.
AppMessage plain(AppMessageKind kind);

}  // namespace tegul::app
