/*
 * Plain records whose member initialisers are also what an absent key reads as, so changing one
 * changes the meaning of existing files that lack the key. Defaulted comparisons cover every
 * field.
 */
#pragma once
// The tray, overlay and activity records of the settings file.

#include <cstdint>

namespace tegul::settings {

struct TraySettings {
  bool close_to_tray = true;
  bool mute_notifications = false;
  bool notice_shown = false;
  bool autostart_applied = false;
  bool taskbar_badge = true;
  bool start_hidden = true;
  bool auto_update = true;
  friend bool operator==(const TraySettings&, const TraySettings&) = default;
};

enum class OverlayWhen : std::uint8_t { fullscreen_game, background };
enum class OverlayWho : std::uint8_t { everyone, speaking };
enum class OverlayCorner : std::uint8_t { top_left, top_right, bottom_left, bottom_right };
enum class OverlaySize : std::uint8_t { small, medium, large };

struct OverlayPrefs {
  bool enabled = false;
  OverlayWhen when = OverlayWhen::fullscreen_game;
  OverlayWho who = OverlayWho::everyone;
  bool names = true;
  bool show_muted = true;
  OverlayCorner corner = OverlayCorner::top_left;
  OverlaySize size = OverlaySize::medium;
  // Reads keep the full 8-bit range: 255 is accepted and 256 fails.
  std::uint8_t opacity = 60;
  bool hide_in_share = true;
  bool asked = false;
  friend bool operator==(const OverlayPrefs&, const OverlayPrefs&) = default;
};

// The array form fills fields in this order, so [false, false] sets friends and missed_calls;
// reordering would change what it means.
struct ActivityPrefs {
  bool friends = true;
  bool missed_calls = true;
  bool groups = true;
  bool reactions = false;
  friend bool operator==(const ActivityPrefs&, const ActivityPrefs&) = default;
};

}  // namespace tegul::settings
