#include "notify/idle.hpp"

#include <memory>

#include "desktop/idle.hpp"

namespace tegul::notify {

std::optional<std::chrono::milliseconds> idle_seconds() {
  static const std::unique_ptr<plat::desktop::IdleTime> source = plat::desktop::make_system_idle_time();
  return source->idle();
}

}  // namespace tegul::notify
