#pragma once
// The look record (saved theme, own background, panel look) and the picker
// memory (emoji usage, GIF favourites and recents).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/values.hpp"

namespace tegul::settings {

enum class ImageKind : std::uint8_t { png, jpeg, gif, webp };
enum class BackgroundFit : std::uint8_t { cover, contain };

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
