#pragma once
// What feeds the application from outside the update loop: the gateway's
// events while signed in, timers that run only while their condition holds,
// window and keyboard events, the tray's events and close requests. Each
// source's items become application messages through the adapters here.

#include <optional>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "screens/chat/state.hpp"
#include "tk/event.hpp"
#include "tk/subscription.hpp"

namespace tegul::app {

// What is open on the chat screen that takes keys no field took before
// they type into the composer: the media viewer (or the picker) its steps
// with Space and the side arrows, a message's menu its shortcuts.
struct KeyTakers {
  bool viewer = false;
  bool message_menu = false;
};
KeyTakers key_takers(const chat::ChatState& chat);

// The chat screen's general listener: focus changes, dragged and dropped
// files, the media viewer's keys and the message shortcuts while their
// layer is open, and typing to compose; events it declines give nothing.
std::optional<AppMessage> chat_event_message(const tk::Event& event, tk::Status status, tk::WindowId window,
                                             KeyTakers open = {});

// The push-to-talk key, pressed and released, while a call is shown.
std::optional<AppMessage> push_to_talk_message(const tk::Event& event, tk::Status status, tk::WindowId window);

// The left button released anywhere ends a channel drag in the sidebar.
std::optional<AppMessage> drag_end_message(const tk::Event& event, tk::Status status, tk::WindowId window);
// During a call whose task reported it: any window moved, resized, focused
// or unfocused asks where the main window is (`check_self_spot`).
std::optional<AppMessage> window_spot_changed(tk::WindowId window, const tk::WindowEvent& event);
// While a call is held or the chat screen shows: every resized window
// reports its size (`window_sized`).
std::optional<AppMessage> window_resized(tk::WindowId window, const tk::WindowEvent& event);

}  // namespace tegul::app
