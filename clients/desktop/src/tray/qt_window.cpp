#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "tray/window.hpp"

namespace tegul::tray {

SelfSpot window_display_spot(const QWindow* window) {
  SelfSpot spot;
  if (window == nullptr) return spot;
  if (const QScreen* screen = window->screen()) {
    const auto screens = QGuiApplication::screens();
    const auto at = screens.indexOf(const_cast<QScreen*>(screen));
    if (at >= 0) spot.display = static_cast<std::size_t>(at);
  }
  spot.minimized = (window->windowStates() & Qt::WindowMinimized) != 0;
  return spot;
}

}  // namespace tegul::tray
