/*
 * Holds the fixed tables of card styles and banner colours and finds a style by its key. Callers
 * get references and pointers into constants that live as long as the program, so nothing needs
 * freeing or copying.
 */
#include "screens/chat/people/card_styles.hpp"

namespace tegul::chat {
namespace {

// Each row gives key, name, dark colours, light colours, outline width and radius, with colours as
// card, outline, name. Adding a row means raising the array size here and in the header; a size
// larger than the rows leaves presets with an empty key.
constexpr std::array<ProfileStylePreset, 8> presets{{
    {"urucum", "Urucum", {0x3a1f19, 0xff7a45, 0xffa07a}, {0xffece4, 0xd9552a, 0xb23c12}, 2, 16},
    {"jabuticaba", "Jabuticaba", {0x2c1f3d, 0xa678e0, 0xc9a8f5}, {0xf1e9fb, 0x7b4bc4, 0x5e2fa8}, 2, 22},
    {"cerrado", "Cerrado", {0x25301f, 0x8fb35a, 0xb5d37f}, {0xeef4e2, 0x5f8a2d, 0x46691a}, 2, 12},
    {"maresia", "Maresia", {0x17303a, 0x4cb5cc, 0x7fd3e6}, {0xe2f3f7, 0x1f8aa3, 0x136a80}, 1.5f, 20},
    {"ipe", "Ipê", {0x3a3015, 0xf2c230, 0xffd966}, {0xfff6d6, 0xc99a00, 0x7a5c00}, 3, 16},
    {"carvao", "Carvão", {0x22262b, 0x8a96a3, 0xc4ccd4}, {0xe9ecef, 0x5b6672, 0x2f3842}, 1.5f, 10},
    {"hibisco", "Hibisco", {0x3b1a2a, 0xef6b9a, 0xff9dbd}, {0xfde8f0, 0xcf2f6b, 0xa3194f}, 2, 24},
    {"barro", "Barro", {0x33261d, 0xc08a5b, 0xdfae82}, {0xf5ebe2, 0x94623a, 0x6e4322}, 3, 12},
}};

constexpr std::array<std::string_view, 10> swatches{"#ff7a45", "#e8590c", "#b5471f", "#7a3b2e", "#8a7a5c",
                                                     "#3b4a3f", "#2f5d62", "#34495e", "#5b3f73", "#4a4f57"};

}  // namespace

const std::array<ProfileStylePreset, 8>& profile_style_presets() { return presets; }

// The key must match exactly, case included; an unknown one gives null.
const ProfileStylePreset* profile_style_preset(std::string_view key) {
  for (const ProfileStylePreset& p : presets)
    if (p.key == key) return &p;
  return nullptr;
}

const std::array<std::string_view, 10>& banner_swatches() { return swatches; }

}  // namespace tegul::chat
