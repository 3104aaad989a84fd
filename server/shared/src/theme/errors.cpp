/*
 * Names the error codes and builds and reads the value an error carries. Names are looked up by
 * the code's number, and entry names are escaped before they are stored.
 */
#include "theme/errors.hpp"

#include <array>

#include "models/profile.hpp"

namespace tegul::theme {
namespace {

// Must keep the order of ThemePackageCode, since the code is the index. One name too many does not
// compile, but one too few leaves an empty name at the end.
constexpr std::array<std::string_view, theme_package_code_count> code_names = {
    "package_too_large",
    "not_a_package",
    "too_many_entries",
    "bad_entry_name",
    "duplicate_entry",
    "unsupported_entry",
    "entry_too_large",
    "unpacked_too_large",
    "suspicious_compression",
    "manifest_missing",
    "manifest_too_large",
    "manifest_invalid",
    "missing_field",
    "invalid_field",
    "code_not_supported",
    "image_missing",
    "unused_entry",
    "image_unreadable",
    "image_too_large",
    "animation_too_long",
    "animation_too_many_frames",
    "animation_too_heavy",
    "unreadable_colors",
    "hash_mismatch",
    "io",
};

}  // namespace

std::string_view theme_package_code_name(ThemePackageCode code) {
    auto index = static_cast<std::size_t>(code);
    return index < code_names.size() ? code_names[index] : std::string_view{};
}

ThemePackageError ThemePackageError::entry(ThemePackageCode code, std::string_view raw_name) {
    return {code, models::escape_display_name(raw_name)};
}

std::string_view ThemePackageError::text_value() const {
    // Null for an error with no value or with a mode. The returned view points into this error and
    // must not outlive it.
    const auto* carried = std::get_if<std::string>(&value);
    return carried ? std::string_view(*carried) : std::string_view{};
}

}  // namespace tegul::theme
