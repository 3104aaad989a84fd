#pragma once
// Settings: the user's local preferences, the whole content of "settings.json".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "json/error.hpp"
#include "json/uuid.hpp"
#include "settings/audio.hpp"
#include "settings/look.hpp"
#include "settings/tray.hpp"
#include "settings/values.hpp"

namespace tegul::settings {

inline constexpr std::uint32_t current_schema = 4;

struct Settings {
  AudioSettings audio;
  Density density = Density::comfortable;
  bool show_members = true;
  Accent accent = Accent::laranja;
  GraphicsMode graphics = GraphicsMode::rich;
  NotifyScope notify = NotifyScope::direct;
  bool notify_preview = true;
  ActivityPrefs activity;
  NotifySound notify_sound = NotifySound::standard;
  OverlayPrefs overlay;
  std::uint16_t text_scale = 100;
  bool reduce_motion = false;
  bool doodles = true;
  ThemeMode theme = ThemeMode::dark;
  bool high_contrast = false;
  bool voice_hint_seen = false;
  CallLayout call_layout = CallLayout::side;
  bool call_layout_sticky = true;
  ReadingFont reading_font = ReadingFont::standard;
  Spacing spacing = Spacing::normal;
  bool underline_links = true;
  bool gif_autoplay = true;
  std::vector<json::Uuid> pinned_chats;  // oldest pin first
  std::vector<json::Uuid> muted_chats;
  TraySettings tray;
  bool slow_hint_shown = false;
  PalettePrefs palette;
  LookSettings look;
  std::optional<Language> language;  // none: follow the system
  IconCollection icon_collection = IconCollection::tegul;
  std::uint32_t schema = current_schema;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// Reads the whole text of a settings file: one record, then only blanks.
tl::expected<Settings, json::Error> json_read_settings(std::string_view text);
// The pretty form of the file: two spaces per level, every key in order.
std::string settings_to_json(const Settings& settings);

}  // namespace tegul::settings
