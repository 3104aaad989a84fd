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

namespace {

// Only windows that already have their native counterpart are asked, so
// none is made by asking.
QWindow* window_of(std::uintptr_t native) {
  if (native == 0) return nullptr;
  for (QWindow* window : QGuiApplication::allWindows()) {
    if (window->handle() != nullptr && static_cast<std::uintptr_t>(window->winId()) == native) return window;
  }
  return nullptr;
}

}  // namespace

SelfSpot window_display_spot_of(std::uintptr_t native) { return window_display_spot(window_of(native)); }

void overlay_window_styles(std::uintptr_t native) {
  QWindow* window = window_of(native);
  if (window == nullptr) return;
  window->setFlags(window->flags() | Qt::WindowDoesNotAcceptFocus | Qt::Tool | Qt::WindowStaysOnTopHint);
}

std::optional<ScreenSize> primary_screen_size() {
  if (QGuiApplication::instance() == nullptr) return std::nullopt;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::nullopt;
  const QSize size = screen->size();
  return ScreenSize{static_cast<float>(size.width()), static_cast<float>(size.height())};
}

}  // namespace tegul::tray
