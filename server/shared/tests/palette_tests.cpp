/*
 * Checks the palette's slot keys and the readability rules, where each rule asks for a least
 * contrast between a foreground and a background slot. dark_base passes all of them and serves
 * both as a starting point and as the base from which ensure_readable_palette takes replacement
 * colours.
 */
#include <gtest/gtest.h>

#include "theme/palette.hpp"

namespace tegul::theme {
namespace {

constexpr auto idx = [](PaletteSlot s) { return static_cast<std::size_t>(s); };

// A dark palette that meets every readability rule.
PaletteRgb8 dark_base() {
    PaletteRgb8 p;
    p.fill(Rgb8{0x20, 0x20, 0x20});
    p[idx(PaletteSlot::surface_hi)] = {0x30, 0x30, 0x30};
    p[idx(PaletteSlot::text)] = {0xf0, 0xf0, 0xf0};
    p[idx(PaletteSlot::text_muted)] = {0xb8, 0xb8, 0xb8};
    p[idx(PaletteSlot::accent_soft)] = {0x7a, 0xa2, 0xff};
    p[idx(PaletteSlot::knob)] = {0xff, 0xff, 0xff};
    return p;
}

TEST(Palette, SlotKeysInOrder) {
    EXPECT_EQ(palette_slot_keys.front(), "bg_app");
    EXPECT_EQ(palette_slot_keys[7], "text");
    EXPECT_EQ(palette_slot_keys[17], "knob");
    EXPECT_EQ(palette_slot_keys.back(), "dim");
    // The position in palette_slot_keys is the slot's number, and lookup is exact: neither case
    // nor blanks are forgiven.
    for (std::size_t i = 0; i < palette_slot_count; ++i)
        EXPECT_EQ(theme_palette_slot_for_key(palette_slot_keys[i]), static_cast<PaletteSlot>(i));
    EXPECT_EQ(theme_palette_slot_for_key("Text"), std::nullopt);
    EXPECT_EQ(theme_palette_slot_for_key("text "), std::nullopt);
}

TEST(Palette, RulesOnlyUseFourForegroundsThatAreNeverBackgrounds) {
    for (const auto& rule : READABILITY_RULES) {
        // Were a foreground also another rule's background, putting its colour back could break
        // that other rule.
        for (const auto& other : READABILITY_RULES) EXPECT_NE(rule.foreground_slot, other.background_slot);
    }
    EXPECT_TRUE(failing_contrast_rules(READABILITY_RULES, dark_base()).empty());
}

TEST(Palette, RatioEqualToTheMinimumPasses) {
    PaletteRgb8 p = dark_base();
    p[idx(PaletteSlot::text)] = {255, 255, 255};
    p[idx(PaletteSlot::bg_app)] = {0, 0, 0};
    // White on black is 1.05 / 0.05 = 21, so equality must pass, and 21.5 cannot be reached by any
    // pair.
    ContrastRule exact{21.0f, PaletteSlot::text, PaletteSlot::bg_app};
    ContrastRule above{21.5f, PaletteSlot::text, PaletteSlot::bg_app};
    std::vector<ContrastRule> rules = {exact, above};
    auto failing = failing_contrast_rules(rules, p);
    ASSERT_EQ(failing.size(), 1u);
    EXPECT_EQ(failing[0].min_ratio, 21.5f);
}

TEST(Palette, EnsureReadable) {
    const PaletteRgb8 base = dark_base();

    auto same = ensure_readable_palette(base, base, 0);
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->adjusted_slots.empty());
    EXPECT_EQ(same->palette, base);

    PaletteRgb8 dull_text = base;
    dull_text[idx(PaletteSlot::text)] = {0x6b, 0x6b, 0x6b};
    dull_text[idx(PaletteSlot::dim)] = {1, 2, 3};
    // Only the failing slot, number 7, is taken from the base; dim keeps its changed colour
    // because no rule fails on it.
    auto put_back = ensure_readable_palette(dull_text, base, 0);
    ASSERT_TRUE(put_back);
    EXPECT_EQ(put_back->adjusted_slots, std::vector<std::uint8_t>{7});
    EXPECT_EQ(put_back->palette[idx(PaletteSlot::text)], base[idx(PaletteSlot::text)]);
    EXPECT_EQ(put_back->palette[idx(PaletteSlot::dim)], (Rgb8{1, 2, 3}));

    PaletteRgb8 both = base;
    both[idx(PaletteSlot::text_muted)] = {0x40, 0x40, 0x40};
    both[idx(PaletteSlot::text)] = {0x30, 0x30, 0x30};
    auto two = ensure_readable_palette(both, base, 1);
    ASSERT_TRUE(two);
    // Both failing slots are replaced and listed in ascending order.
    EXPECT_EQ(two->adjusted_slots, (std::vector<std::uint8_t>{7, 8}));

    PaletteRgb8 light_background = base;
    // The base's own text is light, so putting it back on a light background helps nothing and the
    // palette is refused, with the mode carried in the error.
    light_background[idx(PaletteSlot::bg_app)] = {0xe8, 0xe8, 0xe8};
    for (std::uint8_t mode : {0, 1}) {
        auto refused = ensure_readable_palette(light_background, base, mode);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), ThemePackageError::unreadable_colors(mode));
    }
}

}  // namespace
}  // namespace tegul::theme
