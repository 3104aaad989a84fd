/*
 * Maps palette keys to slots and keeps a theme's colours readable over a built-in palette.
 * ensure_readable_palette runs the contrast rules on the candidate, puts base colours back in the
 * failing foreground slots, and runs all the rules again on the result. Slot numbers tie
 * everything together: the key table, the rules and the palettes are all indexed by PaletteSlot.
 */
#include "theme/palette.hpp"

#include <algorithm>

namespace tegul::theme {

// Must follow the order of PaletteSlot, because a key's position here is cast straight to the enum
// and also indexes ThemePalette::slots.
const std::array<std::string_view, palette_slot_count> palette_slot_keys = {
    "bg_app", "panel", "surface", "surface_hi", "border", "hairline", "backdrop", "text",
    "text_muted", "accent_soft", "selected_row", "selected_edge", "unread_card", "hover", "raised", "raised_edge",
    "chip_hover", "knob", "well", "danger_soft", "plus_card", "sketch", "dim",
};

// No slot serves as both foreground and background. Restoring foregrounds therefore never changes
// the background of another rule.
const std::array<ContrastRule, 13> READABILITY_RULES = {{
    {4.5f, PaletteSlot::text, PaletteSlot::bg_app},
    {4.5f, PaletteSlot::text, PaletteSlot::panel},
    {4.5f, PaletteSlot::text, PaletteSlot::surface},
    {4.5f, PaletteSlot::text, PaletteSlot::raised},
    {4.5f, PaletteSlot::text, PaletteSlot::selected_row},
    {4.5f, PaletteSlot::text, PaletteSlot::hover},
    {4.5f, PaletteSlot::text, PaletteSlot::unread_card},
    {4.5f, PaletteSlot::text, PaletteSlot::well},
    {4.5f, PaletteSlot::text_muted, PaletteSlot::bg_app},
    {4.5f, PaletteSlot::text_muted, PaletteSlot::panel},
    {4.5f, PaletteSlot::text_muted, PaletteSlot::raised},
    {3.0f, PaletteSlot::accent_soft, PaletteSlot::panel},
    {3.0f, PaletteSlot::knob, PaletteSlot::surface_hi},
}};

std::optional<PaletteSlot> theme_palette_slot_for_key(std::string_view key) {
    auto it = std::find(palette_slot_keys.begin(), palette_slot_keys.end(), key);
    if (it == palette_slot_keys.end()) return std::nullopt;
    return static_cast<PaletteSlot>(it - palette_slot_keys.begin());
}

std::vector<ContrastRule> failing_contrast_rules(std::span<const ContrastRule> rules, const PaletteRgb8& palette) {
    std::vector<ContrastRule> failing;
    for (const ContrastRule& rule : rules) {
        double ratio = contrast_ratio(palette[static_cast<std::size_t>(rule.foreground_slot)],
                                      palette[static_cast<std::size_t>(rule.background_slot)]);
        // A ratio equal to the minimum passes; 4.5 and 3.0 are exact in float, so widening them
        // adds no rounding error.
        if (ratio < static_cast<double>(rule.min_ratio)) failing.push_back(rule);
    }
    return failing;
}

tl::expected<ReadablePalette, ThemePackageError> ensure_readable_palette(const PaletteRgb8& candidate,
                                                                          const PaletteRgb8& base,
                                                                          std::uint8_t mode) {
    auto failing = failing_contrast_rules(READABILITY_RULES, candidate);
    ReadablePalette result{{}, candidate};
    // Going by slot and not by rule records each slot once and in ascending order: if `text` fails
    // against both bg_app and panel, 7 is added a single time.
    for (std::size_t slot = 0; slot < palette_slot_count; ++slot) {
        bool fails = std::any_of(failing.begin(), failing.end(), [&](const ContrastRule& rule) {
            return static_cast<std::size_t>(rule.foreground_slot) == slot;
        });
        if (!fails) continue;
        result.palette[slot] = base[slot];
        result.adjusted_slots.push_back(static_cast<std::uint8_t>(slot));
    }
    // The restored colour came from the base but now sits on the candidate's backgrounds, so it
    // may still fail, such as light base text on a light theme panel. Every rule is rerun, since a
    // restored foreground can also break one that passed before.
    if (!failing_contrast_rules(READABILITY_RULES, result.palette).empty())
        return tl::unexpected(ThemePackageError::unreadable_colors(mode));
    return result;
}

}  // namespace tegul::theme
