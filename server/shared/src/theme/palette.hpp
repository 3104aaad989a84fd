#pragma once
// The 23 colour slots of the interface, a theme's colour texts per mode, and
// the readability check that runs when a theme's colours are laid over a
// built-in palette.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "theme/color.hpp"
#include "theme/errors.hpp"

namespace tegul::json {
class Reader;
}

namespace tegul::theme {

enum class PaletteSlot : std::uint8_t {
    bg_app, panel, surface, surface_hi, border, hairline, backdrop, text,
    text_muted, accent_soft, selected_row, selected_edge, unread_card, hover, raised, raised_edge,
    chip_hover, knob, well, danger_soft, plus_card, sketch, dim,
};

inline constexpr std::size_t palette_slot_count = 23;

// JSON key of each slot, in slot order.
extern const std::array<std::string_view, palette_slot_count> palette_slot_keys;

// The slot a key names (exact, case-sensitive), or none: the key is skipped.
std::optional<PaletteSlot> theme_palette_slot_for_key(std::string_view key);

// One mode's colour texts as a manifest writes them, untrimmed and unchecked.
struct ThemePalette {
    std::array<std::optional<std::string>, palette_slot_count> slots;
    friend bool operator==(const ThemePalette&, const ThemePalette&) = default;
};

// Reads one colour set: an object whose slot keys hold a string or null;
// other keys are skipped, a repeated slot key is an error.
bool read_theme_palette(json::Reader& reader, ThemePalette& out);

using PaletteRgb8 = std::array<Rgb8, palette_slot_count>;

struct ContrastRule {
    float min_ratio;
    PaletteSlot foreground_slot;
    PaletteSlot background_slot;
};

extern const std::array<ContrastRule, 13> READABILITY_RULES;

// Rules whose foreground against background falls strictly below the minimum, in order.
std::vector<ContrastRule> failing_contrast_rules(std::span<const ContrastRule> rules, const PaletteRgb8& palette);

struct ReadablePalette {
    std::vector<std::uint8_t> adjusted_slots;  // ascending slot indices put back to the base
    PaletteRgb8 palette;
};

// Puts back the base colour of every foreground slot of a failing rule; when
// a rule still fails, unreadable_colors with `mode` (0 dark, 1 light).
tl::expected<ReadablePalette, ThemePackageError> ensure_readable_palette(const PaletteRgb8& candidate,
                                                                          const PaletteRgb8& base,
                                                                          std::uint8_t mode);

}  // namespace tegul::theme
