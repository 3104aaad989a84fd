/*
 * Checks colour parsing, packing and contrast, then the theme package error codes and the values
 * they carry. Expected contrast ratios are either exact, bracketed around the 4.5 threshold, or
 * worked out again from the channel formula.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "theme/color.hpp"
#include "theme/errors.hpp"

namespace tegul::theme {
namespace {

TEST(Colours, ParsesSixDigitHexOnly) {
    for (std::string_view text : {"#2f5d62", "#2F5D62", "#2F5d62"}) {
        auto colour = parse_hex_color(text);
        ASSERT_TRUE(colour) << text;
        EXPECT_EQ(*colour, (Rgb8{47, 93, 98}));
    }
    // `#+f5d62` has the right length, so it catches a parser that would let a number carry a sign.
    for (std::string_view text : {"2f5d62", "#2f5d6", "#2f5d620", " #2f5d62", "#fff", "#2f5d6g", "", "#", "#+f5d62"})
        EXPECT_EQ(parse_hex_color(text), std::nullopt) << text;
}

TEST(Colours, PacksRedInTheLowestByte) {
    Rgb8 colour{0x12, 0x34, 0x56};
    // Red 0x12 stays in bits 0 to 7, green 0x34 moves up 8 bits and blue 0x56 moves up 16, which
    // gives 0x563412.
    EXPECT_EQ(colour.packed(), 0x563412u);
    EXPECT_EQ(Rgb8::from_packed(0x563412u), colour);
}

TEST(Colours, ContrastRatio) {
    const Rgb8 black{0, 0, 0}, white{255, 255, 255};
    // The ratio is (1 + 0.05) / (0 + 0.05) = 21, with the lighter colour on top whichever argument
    // comes first.
    EXPECT_EQ(contrast_ratio(black, white), 21.0);
    EXPECT_EQ(contrast_ratio(white, black), 21.0);
    EXPECT_EQ(contrast_ratio(Rgb8{47, 93, 98}, Rgb8{47, 93, 98}), 1.0);

    // These neighbouring greys fall on either side of 4.5, so a small error in the curve would
    // show here.
    double grey76 = contrast_ratio(*parse_hex_color("#767676"), white);
    double grey77 = contrast_ratio(*parse_hex_color("#777777"), white);
    EXPECT_NEAR(grey76, 4.54, 0.01);
    EXPECT_GE(grey76, 4.5);
    EXPECT_NEAR(grey77, 4.48, 0.01);
    EXPECT_LT(grey77, 4.5);

    // 10 lies in the linear part, 11 in the power part of the channel curve.
    EXPECT_NEAR(contrast_ratio(Rgb8{10, 10, 10}, black), (10 / 255.0 / 12.92 + 0.05) / 0.05, 1e-12);
    // For a grey the luminance equals the linear value of one channel, and 11 / 255 is about
    // 0.043, already on the power curve.
    EXPECT_NEAR(contrast_ratio(Rgb8{11, 11, 11}, black),
                (std::pow((11 / 255.0 + 0.055) / 1.055, 2.4) + 0.05) / 0.05, 1e-12);
}

TEST(ThemeErrors, CodesAreNumberedAndNamed) {
    // The list follows the numeric order of the codes, since each index is cast to a code below.
    const std::vector<std::string_view> names = {
        "package_too_large", "not_a_package", "too_many_entries", "bad_entry_name", "duplicate_entry",
        "unsupported_entry", "entry_too_large", "unpacked_too_large", "suspicious_compression", "manifest_missing",
        "manifest_too_large", "manifest_invalid", "missing_field", "invalid_field", "code_not_supported",
        "image_missing", "unused_entry", "image_unreadable", "image_too_large", "animation_too_long",
        "animation_too_many_frames", "animation_too_heavy", "unreadable_colors", "hash_mismatch", "io",
    };
    ASSERT_EQ(names.size(), theme_package_code_count);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(theme_package_code_name(static_cast<ThemePackageCode>(i)), names[i]);
    // The codes run from 0 to 24, so 25 is the first number without a name.
    EXPECT_EQ(theme_package_code_name(static_cast<ThemePackageCode>(25)), "");
}

TEST(ThemeErrors, CarriedValues) {
    auto colours = ThemePackageError::unreadable_colors(1);
    EXPECT_EQ(std::get<std::uint8_t>(colours.value), 1);
    auto field = ThemePackageError::text(ThemePackageCode::invalid_field, "colors.dark.bg_app");
    EXPECT_EQ(field.text_value(), "colors.dark.bg_app");
    auto entry = ThemePackageError::entry(ThemePackageCode::bad_entry_name, "fundo\n.png");
    EXPECT_EQ(entry.text_value(), "fundo\\u{a}.png");
    EXPECT_EQ(ThemePackageError::plain(ThemePackageCode::io).text_value(), "");
}

}  // namespace
}  // namespace tegul::theme
