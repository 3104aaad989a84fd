#pragma once
// The payloads of the application messages that carry a task's outcome or a
// window's report. Each travels boxed in its message (`with_payload`); the
// handler takes it back with `take_payload`. A service result keeps the
// ServiceError itself, so the handler can tell an expired session apart; a
// text result carries the error already worded for the user.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "app_message/message.hpp"
#include "json/uuid.hpp"
#include "net/api/decode.hpp"
#include "net/api/service_error.hpp"
#include "net/records/account.hpp"
#include "net/records/channel.hpp"
#include "net/records/gateway.hpp"
#include "net/records/guild.hpp"
#include "net/records/message.hpp"
#include "net/records/user.hpp"
#include "screens/login/login.hpp"
#include "tk/event.hpp"

namespace tegul::app {

using Id = json::Uuid;
using MessageId = std::uint64_t;
template <class T>
using ServiceResult = net::ApiResult<T>;
template <class T>
using TextResult = tl::expected<T, std::string>;
// Nothing on success, else the text to show.
using OptionalError = std::optional<std::string>;

// booted and authed: the signed-in session.
using SessionResult = ServiceResult<records::AuthResponse>;

// message_located: where the feed shows a message.
struct MessageLocated {
  bool found = false;
  float position = 0.0f;  // 0 top to 1 bottom
  MessageId message = 0;
};
// window_focus.
struct WindowFocus {
  tk::WindowId window{};
  bool focused = false;
};
// window_minimized.
struct WindowMinimized {
  tk::WindowId window{};
  bool minimized = false;
};
// window_sized.
struct WindowSized {
  tk::WindowId window{};
  float width = 0.0f;
  float height = 0.0f;
};
// overlay: the overlay window of that opening is ready.
struct OverlayOpened {
  tk::WindowId window{};
  std::uint64_t generation = 0;
};
// capture_hidden: whether a window could be kept out of screen captures,
// and whether it was being kept out (true) or let back in.
struct CaptureHidden {
  TextResult<void> result;
  bool asked = false;
};

// tray type 1: a window asked to close.
struct CloseRequest {
  tk::WindowId window{};
};

// gateway: one event of the gateway client. Events own parts that cannot be
// copied, so the message shares the event; a handler that is its only
// holder moves from it.
using GatewayEventBox = std::shared_ptr<records::GatewayEvent>;

AppMessage login_message(login::LoginMessage message);
AppMessage gateway_message(records::GatewayEvent event);
AppMessage chat_message(chat::ChatMessage message);

}  // namespace tegul::app
