#include "tray/desktop_events.hpp"

#include <limits>
#include <mutex>

namespace tegul::tray {
namespace {

// Unbounded in practice: a capacity no sender can reach.
struct Channel {
  std::mutex lock;
  std::pair<plat::rt::Sender<DesktopEvent>, plat::rt::Receiver<DesktopEvent>> ends =
      plat::rt::channel<DesktopEvent>(std::numeric_limits<std::size_t>::max());
  bool taken = false;
};

Channel& channel() {
  static Channel c;
  return c;
}

}  // namespace

void desktop_event_send(DesktopEvent event) {
  Channel& c = channel();
  std::lock_guard guard(c.lock);  // the sender is shared by every thread
  (void)c.ends.first.try_send(event);
}

void desktop_event_send_open() { desktop_event_send(DesktopEvent::Open); }

std::optional<plat::rt::Receiver<DesktopEvent>> desktop_event_receiver_take() {
  Channel& c = channel();
  std::lock_guard guard(c.lock);
  if (c.taken) return std::nullopt;
  c.taken = true;
  return std::move(c.ends.second);
}

}  // namespace tegul::tray
