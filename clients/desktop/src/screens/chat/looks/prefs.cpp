/*
 * Applies one preference change at a time to the chat state's prefs and returns the action that
 * saves them. Appearance and tray updates answer an unknown kind with an empty action, and
 * appearance also does so for a value outside its enumeration. The accent in use is derived from
 * several preferences, so appearance changes recompute it before saving.
 */
#include "screens/chat/looks/prefs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "screens/chat/update.hpp"

namespace tegul::chat {

settings::Accent derive_effective_accent(const settings::Settings& p, const std::optional<std::string>& failed) {
  const auto& theme = p.look.theme;
  // A recorded failure counts only when its hash is the saved theme's; a failure of another theme
  // leaves this one's accent in use.
  bool theme_failed = theme && failed && *failed == theme->hash;
  if (!p.high_contrast && theme && theme->accent && !theme_failed) return *theme->accent;
  return p.accent;
}

std::uint16_t text_scale_from(float value) {
  // 97.4 / 5 is 19.48, which rounds to 19 and gives 95; 97.5 gives 19.5, which rounds up to 20 and
  // gives 100.
  double steps = std::round(static_cast<double>(value) / 5.0) * 5.0;
  std::uint32_t whole = 0;
  // NaN, negative and oversized values are sorted out first because converting them to an unsigned
  // integer is undefined behaviour. They end at 85 or 130 through the clamp below.
  if (std::isnan(steps) || steps <= 0) {
    whole = 0;
  } else if (steps >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    whole = std::numeric_limits<std::uint32_t>::max();
  } else {
    whole = static_cast<std::uint32_t>(steps);
  }
  return static_cast<std::uint16_t>(std::clamp<std::uint32_t>(whole, 85, 130));
}

ChatAction appearance_setting_update(ChatState& s, AppearanceSetting a) {
  auto& p = s.prefs;
  bool flag = a.value != 0;
  switch (a.kind) {
    case 0:
      if (!set_enum(p.accent, a.value, 6)) return {};
      break;
    case 1: {
      std::uint16_t scale = text_scale_from(a.scale);
      // Slider movements within the same step of 5 change nothing, so they cause no save.
      if (scale == p.text_scale) return {};
      p.text_scale = scale;
      break;
    }
    case 2: p.reduce_motion = flag; break;
    case 3: p.doodles = flag; break;
    case 4:
      if (!set_enum(p.theme, a.value, 3)) return {};
      break;
    case 5: p.high_contrast = flag; break;
    case 6:
      if (!set_enum(p.reading_font, a.value, 3)) return {};
      break;
    case 7:
      if (!set_enum(p.spacing, a.value, 3)) return {};
      break;
    case 8: p.underline_links = flag; break;
    case 9: p.gif_autoplay = flag; break;
    case 10:
      if (a.value == static_cast<std::uint8_t>(p.icon_collection) || !set_enum(p.icon_collection, a.value, 7)) {
        return {};
      }
      // Returns early because the icon collection plays no part in the effective accent.
      return save_settings(s);
    default: return {};
  }
  // Must follow the switch: the accent kind, high contrast and the saved theme all feed the
  // result, and views would otherwise keep the previous accent.
  s.effective_accent = derive_effective_accent(p, s.theme_boot_error);
  return save_settings(s);
}

ChatAction tray_setting_update(ChatState& s, std::uint8_t form) {
  auto& t = s.prefs.tray;
  switch (form) {
    case 0:
    case 1: t.close_to_tray = form == 1; break;
    case 2: t.mute_notifications = !t.mute_notifications; break;
    case 3: t.taskbar_badge = !t.taskbar_badge; break;
    case 4:
      // Flipped before the actions are built, so the autostart action carries the new value. It is
      // sent only when autostart is already on; changing this option never turns autostart on.
      t.start_hidden = !t.start_hidden;
      if (s.autostart_enabled) {
        return {ActionTag::batch,
                ActionList{save_settings(s), ChatAction{ActionTag::set_autostart, Autostart{true, t.start_hidden}}}};
      }
      break;
    case 5: t.auto_update = !t.auto_update; break;
    default: return {};
  }
  return save_settings(s);
}

ChatAction overlay_setting_update(ChatState& s, std::uint8_t field, std::uint8_t value) {
  auto& o = s.prefs.overlay;
  bool flag = value != 0;
  switch (field) {
    case 0: o.enabled = flag; break;
    // The result of set_enum is ignored for overlay fields: an out-of-range byte leaves the field
    // as it was, and the unchanged preferences are saved anyway.
    case 2: set_enum(o.when, value, 2); break;
    case 3: set_enum(o.who, value, 2); break;
    case 4: o.names = flag; break;
    case 5: o.show_muted = flag; break;
    case 6: set_enum(o.corner, value, 4); break;
    case 7: set_enum(o.size, value, 3); break;
    case 8: o.opacity = std::clamp<std::uint8_t>(value, 10, 100); break;
    case 9: o.hide_in_share = flag; break;
    case 10:
      // Records that the question was answered, whether the answer was yes or no.
      o.asked = true;
      o.enabled = flag;
      break;
    // Field 1 and every number without a case flip the overlay and ignore the value.
    default: o.enabled = !o.enabled; break;
  }
  return save_settings(s);
}

}  // namespace tegul::chat
