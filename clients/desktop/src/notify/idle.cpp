#include "notify/idle.hpp"

#include <memory>

#include <spdlog/spdlog.h>

#include "desktop/idle.hpp"

namespace tegul::notify {

std::optional<std::chrono::milliseconds> idle_seconds() {
  static const std::unique_ptr<plat::desktop::IdleTime> source = plat::desktop::make_system_idle_time();
  static bool told = false;
  auto idle = source->idle();
  if (!idle && !std::exchange(told, true)) {
    // Neither a screen saver service nor an X server: nobody is marked idle.
    spdlog::info("tempo ocioso indisponível");
  }
  return idle;
}

}  // namespace tegul::notify
