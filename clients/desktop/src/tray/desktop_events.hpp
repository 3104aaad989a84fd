#pragma once
// The process's desktop events: what the tray icon, its menu, a second
// instance and a clicked notification ask of the application. One channel for
// the whole process; senders on any thread, one receiver that the application's
// subscription takes.

#include <cstdint>
#include <optional>

#include "runtime/channel.hpp"

namespace tegul::tray {

enum class DesktopEvent : std::uint8_t {
  Open = 0,             // "abrir", a double click, a second instance, a notification
  Click = 1,            // a single left click on the icon
  Quit = 2,             // "sair"
  ToggleMute = 3,       // "silenciar"
  RestartToUpdate = 4,  // "atualizar"
  TrayShown = 5,        // the icon came into the tray, after the first frame
};

// Queues an event; dropped silently once the receiver has gone.
void desktop_event_send(DesktopEvent event);
void desktop_event_send_open();
// The channel's receiver the first time, none afterwards.
std::optional<plat::rt::Receiver<DesktopEvent>> desktop_event_receiver_take();

}  // namespace tegul::tray
