#pragma once
// The look record (saved theme, own background, panel look) and the picker
// memory (emoji usage, GIF favourites and recents).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/values.hpp"
#include "theme/images.hpp"

namespace tegul::settings {

// The picture kinds and background fits are the theme library's.
using theme::BackgroundFit;
using theme::ImageKind;

// The kind of a saved background read from a parsed value: "png", "jpeg",
// "gif" or "webp", as a string or as an object whose one key is the name and
// whose value is null.
tl::expected<ImageKind, json::Error> image_kind_from_value(json::Value value);

struct SavedTheme {
  std::string hash;  // SHA-256 of the package, 64 lower-case hexadecimal digits
  std::string name;
  std::string author;
  std::optional<Accent> accent;
  bool has_background = false;
  friend bool operator==(const SavedTheme&, const SavedTheme&) = default;
};

struct SavedBackground {
  std::string hash;  // SHA-256 of the picture, 64 lower-case hexadecimal digits
  ImageKind kind = ImageKind::png;
  BackgroundFit fit = BackgroundFit::cover;
  float opacity = 0.3f;
  std::uint8_t blur_px = 0;
  std::uint64_t bytes = 0;
  std::optional<std::uint64_t> duration_ms;
  friend bool operator==(const SavedBackground&, const SavedBackground&) = default;
};

struct LookSettings {
  std::optional<SavedTheme> theme;
  std::optional<SavedBackground> background;
  bool animate = true;
  std::uint8_t glass_pct = 82;
  bool animate_unfocused = false;
  bool chat_overlay = true;
  friend bool operator==(const LookSettings&, const LookSettings&) = default;
};

// The look record read from a parsed value, leniently: a field of the wrong
// kind takes its fallback, a theme or background that does not read is
// none, and a value that is no look record at all (neither an object nor an
// array of at most six elements) gives the defaults. Never fails.
LookSettings look_settings_from_value(json::Value value);

struct Used {
  std::string text;
  std::uint32_t count = 0;
  std::uint64_t last = 0;
  friend bool operator==(const Used&, const Used&) = default;
};

struct PalettePrefs {
  std::uint8_t tone = 0;
  std::vector<Used> emoji_used;
  std::uint64_t uses = 0;
  std::vector<std::string> gif_favorites;
  std::vector<std::string> gif_recent;
  std::string gif_customer;
  friend bool operator==(const PalettePrefs&, const PalettePrefs&) = default;
};

}  // namespace tegul::settings
