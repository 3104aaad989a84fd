#pragma once
// The one error of theme packages, theme files and background files.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tegul::theme {

enum class ThemePackageCode : std::uint8_t {
    package_too_large,
    not_a_package,
    too_many_entries,
    bad_entry_name,
    duplicate_entry,
    unsupported_entry,
    entry_too_large,
    unpacked_too_large,
    suspicious_compression,
    manifest_missing,
    manifest_too_large,
    manifest_invalid,
    missing_field,
    invalid_field,
    code_not_supported,
    image_missing,
    unused_entry,
    image_unreadable,
    image_too_large,
    animation_too_long,
    animation_too_many_frames,
    animation_too_heavy,
    unreadable_colors,
    hash_mismatch,
    io,
};

inline constexpr std::size_t theme_package_code_count = 25;

// The snake_case name that log lines write for the code.
std::string_view theme_package_code_name(ThemePackageCode code);

// A code and at most one value: a text (an escaped entry name, an unescaped
// field path, or a name as the manifest writes it) or the mode of
// unreadable_colors (0 dark, 1 light).
struct ThemePackageError {
    ThemePackageCode code;
    std::variant<std::monostate, std::string, std::uint8_t> value;

    static ThemePackageError plain(ThemePackageCode code) { return {code, std::monostate{}}; }
    // Escapes the entry name for display (escape_display_name).
    static ThemePackageError entry(ThemePackageCode code, std::string_view raw_name);
    // Carries the text as given: a field path, or a name already made safe.
    static ThemePackageError text(ThemePackageCode code, std::string value) { return {code, std::move(value)}; }
    static ThemePackageError unreadable_colors(std::uint8_t mode) { return {ThemePackageCode::unreadable_colors, mode}; }

    // The carried text, or empty.
    std::string_view text_value() const;

    friend bool operator==(const ThemePackageError&, const ThemePackageError&) = default;
};

}  // namespace tegul::theme
