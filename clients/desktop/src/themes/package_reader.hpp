#pragma once
// Theme packages read from their bytes: the archive, the manifest, the images
// it names and the package's hash; and the user texts of theme errors.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "integrity/integrity.hpp"
#include "theme/errors.hpp"
#include "theme/manifest.hpp"
#include "theme/package.hpp"
#include "themes/image_info.hpp"

typedef struct zip zip_t;

namespace tegul::themes {

using theme::ThemeEntryInfo;
using theme::ThemeManifest;

inline constexpr std::uint64_t max_package_bytes = 10'485'760;

struct ThemeImage {
  ImageKind kind;
  std::string bytes;
};

struct ThemePackage {
  ThemeManifest manifest;
  std::map<std::string, ThemeImage> images;  // by entry name, ASCII lower-cased
  std::string sha256;                        // lower-case hexadecimal, of the whole package
};

tl::expected<ThemePackage, ThemePackageError> read_theme_package(std::string_view bytes);

// An archive opened over package bytes that outlive it.
struct PackageArchive {
  zip_t* zip = nullptr;
  // By directory position: the entry's local or central header carries a
  // Unicode path field (a second form of its name), which the zip reader
  // would apply silently.
  std::vector<bool> unicode_path;
};

// One entry as recorded in the archive's directory; nothing is unpacked.
ThemeEntryInfo describe_package_entry(const PackageArchive& archive, std::uint64_t index, bool& ok);
// At most `limit` bytes of the entry's content, read one byte past it to
// catch a content longer than recorded.
tl::expected<std::string, ThemePackageError> read_package_entry(const PackageArchive& archive, std::uint64_t index,
                                                                std::uint64_t limit);
tl::expected<ImageKind, ThemePackageError> check_package_image(std::string_view name, std::string_view bytes);
// The total of an animated GIF or WebP's frame delays, read up to one minute;
// none for a still picture, another kind or unreadable bytes.
std::optional<std::uint64_t> animation_duration_ms(std::string_view bytes, ImageKind kind);

// The lower-case hexadecimal SHA-256 of the bytes.
using integrity::sha256_hex;

// The user's text for the error, in the current interface language.
std::string theme_package_error_text(const ThemePackageError& error);

}  // namespace tegul::themes
