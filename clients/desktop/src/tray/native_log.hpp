#pragma once
// The log of the tray's icon, menu and thread.

namespace spdlog {
class logger;
}

namespace tegul::tray {

spdlog::logger& native_log();

}  // namespace tegul::tray
