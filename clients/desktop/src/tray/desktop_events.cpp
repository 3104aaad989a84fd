#include "tray/desktop_events.hpp"

namespace tegul::tray {
namespace {

plat::rt::TakeOnceChannel<DesktopEvent>& channel() {
  static plat::rt::TakeOnceChannel<DesktopEvent> c;
  return c;
}

}  // namespace

void desktop_event_send(DesktopEvent event) { channel().send(event); }

void desktop_event_send_open() { desktop_event_send(DesktopEvent::Open); }

std::optional<plat::rt::Receiver<DesktopEvent>> desktop_event_receiver_take() { return channel().take_receiver(); }

}  // namespace tegul::tray
