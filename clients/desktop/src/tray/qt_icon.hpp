#pragma once
// The tray's driver on the toolkit's system tray icon, which lives on the UI
// thread: created there by start-up, changed from the tray thread through
// calls queued to the UI thread. Clicks go through the click policy and menu
// choices through the menu handler, both on the UI thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "tray/model.hpp"

class QImage;

namespace tegul::tray {

// The brand icon of a kind at a size in pixels; a null image when it cannot
// be had. Called on the tray thread, so it must not touch the UI.
using IconSource = std::function<QImage(std::uint8_t kind, int size)>;

// Create it on the UI thread, after the application object.
std::shared_ptr<TrayIcon> qt_tray_icon(IconSource source, Translate tr = {});

}  // namespace tegul::tray
