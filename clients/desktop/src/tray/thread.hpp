#pragma once
// The tray thread "tegul-tray": it owns the tray's model and its command
// channel, so that switching start with the system (file work) never runs on
// the UI thread. The icon itself is the driver's, which shows it on the UI
// thread as the toolkit requires.
//
// Start-up calls `tray_icon_thread` once, on the UI thread before the run
// loop; the application core calls `tray_notify` after an update that changed
// the tray's state; the program's entry calls `tray_stop` after the run loop.

#include <chrono>
#include <memory>
#include <string_view>

#include "tray/model.hpp"

namespace tegul::tray {

struct TrayOptions {
  std::shared_ptr<TrayIcon> icon;      // the driver
  AutostartAccess autostart;           // empty: the program's own autostart entry
  Translate tr;                        // empty: the Portuguese texts
  std::uint8_t language = 0;           // the interface language at start
  std::chrono::milliseconds answer_wait{5000};
};

// Starts the thread, waits for its first look and creates the icon with it.
// True when the icon exists. Sets the tray-present flag and the hidden-start
// flag (hidden and the icon exists); a hidden start without an icon is not
// honoured.
bool tray_icon_thread(bool hidden, TrayOptions options);

// Hands a changed state to the tray thread; nothing when there is no tray.
void tray_notify(const TrayState& state);

// The choice of a menu entry, by its id: desktop events go to the
// application, the autostart switch to the tray thread; unknown ids do nothing.
void tray_menu_handler(std::string_view id);

// Clears the tray-present flag, ends the tray thread, waits for it and takes
// the icon away. Harmless when there is no tray and when called twice.
void tray_stop();

bool tray_present();
bool tray_hidden_start();

}  // namespace tegul::tray
