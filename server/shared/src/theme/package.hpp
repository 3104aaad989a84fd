#pragma once
// Archive-level rules of a theme package (a zip holding "tema.json" and at
// most the images it names). Every check decides on the directory listing
// or on values the import has already measured; nothing here unpacks.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "theme/errors.hpp"
#include "theme/images.hpp"

namespace tegul::theme {

enum class EntryMethod : std::uint8_t { stored, deflated, other };

struct ThemeEntryInfo {
    std::string name;  // as stored in the archive
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;  // unpacked, as the directory declares it
    bool is_directory = false;
    bool is_symlink = false;
    bool encrypted = false;
    EntryMethod method = EntryMethod::stored;
};

struct ThemeEntryScan {
    std::size_t manifest_index = 0;  // position in the listing as passed
    // Lower-cased name of every kept entry other than the manifest, to its position.
    std::map<std::string, std::size_t> images;
    friend bool operator==(const ThemeEntryScan&, const ThemeEntryScan&) = default;
};

namespace package_limits {
inline constexpr std::size_t max_listed_entries = 32;
inline constexpr std::size_t max_kept_entries = 8;
inline constexpr std::size_t max_stem_bytes = 64;
inline constexpr std::uint64_t max_manifest_bytes = 65'536;
inline constexpr std::uint64_t max_entry_bytes = 4'194'304;
inline constexpr std::uint64_t max_unpacked_bytes = 16'777'216;
inline constexpr std::uint64_t ratio_tested_from = 65'536;
inline constexpr std::uint64_t max_compression_ratio = 100;
inline constexpr std::uint64_t max_still_image_bytes = 4'194'304;
inline constexpr std::uint64_t max_animated_image_bytes = 3'145'728;
inline constexpr std::uint32_t min_image_side = 16;
inline constexpr std::uint32_t max_still_image_side = 8'192;
inline constexpr std::uint32_t max_animated_image_side = 2'048;
inline constexpr std::uint64_t max_image_pixels = 33'177'600;
}  // namespace package_limits

// The listing without macOS metadata ("__MACOSX/..." and a root ".DS_Store"),
// each kept entry paired with its position in the listing.
std::vector<std::pair<std::size_t, const ThemeEntryInfo*>> theme_entries_filter(std::span<const ThemeEntryInfo> listing);

// A root-level image file name, or "tema.json" in any ASCII case.
bool is_theme_entry_name(std::string_view name);

tl::expected<ThemeEntryScan, ThemePackageError> check_theme_entries(std::span<const ThemeEntryInfo> listing);

// The kind told by a file's leading bytes, or none.
std::optional<ImageKind> sniff_image_kind(std::span<const std::uint8_t> head);

tl::expected<void, ThemePackageError> check_theme_entry_bytes(std::string_view name, std::uint64_t bytes, bool animated);
tl::expected<void, ThemePackageError> check_theme_image_size(std::string_view name, std::uint32_t width,
                                                            std::uint32_t height, bool animated);

// Exactly 64 lower-case hexadecimal digits.
bool is_sha256_hex(std::string_view text);

}  // namespace tegul::theme
