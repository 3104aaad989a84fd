#pragma once
// The eight profile card styles a user can choose, with their colours for
// the dark and the light modes, and the ten banner colours of the profile
// editor.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tegul::chat {

// Colours are 0xRRGGBB.
struct CardColours {
  std::uint32_t card = 0;
  std::uint32_t outline = 0;
  std::uint32_t name = 0;
};
struct ProfileStylePreset {
  std::string_view key;
  std::string_view name;  // Portuguese, translated where it is shown
  CardColours dark;
  CardColours light;
  float outline_width = 0;
  float radius = 0;
};

// In the order the profile editor offers them.
const std::array<ProfileStylePreset, 8>& profile_style_presets();
const ProfileStylePreset* profile_style_preset(std::string_view key);

// The banner colours in their order ("#" and six lower-case digits).
const std::array<std::string_view, 10>& banner_swatches();

}  // namespace tegul::chat
