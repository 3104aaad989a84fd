#pragma once
// The process-wide display values that the translation function, the motion
// test and every style function read without a lock: interface language,
// graphics mode, motion, reading font, spacing, link underlines, icon set,
// palette choice and the look of panels over a chat background.
//
// Start-up fills them on the main thread before any thread that reads them
// exists; afterwards only the UI thread writes them. Each field is an atomic
// read and written with relaxed ordering.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "settings/values.hpp"

namespace tegul::settings {

struct Settings;
// The dark and light palettes of the applied custom theme, interned for the
// whole run.
struct AppliedTheme;

// Bit 0: light (else dark); bit 1: high contrast.
inline constexpr std::uint8_t appearance_light = 1;
inline constexpr std::uint8_t appearance_high_contrast = 2;

struct DisplaySettings {
  std::atomic<std::uint8_t> language{0};      // Language index; 0 is the source language
  std::atomic<bool> reduce_motion{false};
  std::atomic<bool> rich_graphics{false};     // fixed at start-up
  std::atomic<std::uint8_t> reading_font{0};  // ReadingFont; fixed at start-up
  std::atomic<std::uint8_t> spacing{0};       // Spacing
  std::atomic<std::uint8_t> icon_collection{0};
  std::atomic<bool> background_shown{false};
  std::atomic<const AppliedTheme*> applied_theme{nullptr};
  std::atomic<std::uint8_t> appearance{0};
  std::atomic<bool> underline_links{true};
  std::atomic<bool> chat_overlay{true};
  std::atomic<std::uint8_t> glass_pct{82};
};

// The one record of the process.
DisplaySettings& display_settings();

// The icon set in use: a stored value above 6 counts as the built-in one (0).
std::uint8_t icon_collection_in_use();

// Start-up's filling from the settings read at start: the language already
// resolved (the system's for "follow the system"), the graphics mode from
// TEGUL_GRAPHICS when it names one, else the setting; the light bit of the
// system theme asked only for the theme mode "system". Returns the graphics
// mode in force.
GraphicsMode display_settings_fill(const Settings& settings, std::uint8_t language,
                                   std::optional<std::string_view> graphics_variable, bool (*system_light)());

// For theme previews: saves the appearance, applied theme, background flag,
// glass and chat overlay, and puts them back when it ends, also on failure.
class DisplayPreviewScope {
 public:
  DisplayPreviewScope();
  ~DisplayPreviewScope();
  DisplayPreviewScope(const DisplayPreviewScope&) = delete;
  DisplayPreviewScope& operator=(const DisplayPreviewScope&) = delete;

 private:
  std::uint8_t appearance_;
  const AppliedTheme* applied_theme_;
  bool background_shown_;
  std::uint8_t glass_pct_;
  bool chat_overlay_;
};

// Whether the program's own animations may play: never in light graphics
// mode nor when the system has animations off (asked once per process, from
// the source given at start-up); else unless motion is reduced.
bool motion_allowed();
void set_system_animations_source(bool (*animations_off)());

// "CurrentBuildNumber" as the build number: blanks around it, one optional
// "+", then decimal digits that fit 32 bits.
std::optional<std::uint32_t> parse_build_number(std::string_view text);

}  // namespace tegul::settings
