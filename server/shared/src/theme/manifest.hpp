#pragma once
// "tema.json", the manifest of a theme package: reading, validation, and the
// match between the files it names and the package's entries.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "theme/color.hpp"
#include "theme/errors.hpp"
#include "theme/images.hpp"
#include "theme/package.hpp"
#include "theme/palette.hpp"

namespace tegul::theme {

struct ThemeColorSet {
    std::array<std::optional<Rgb8>, palette_slot_count> slots;
    friend bool operator==(const ThemeColorSet&, const ThemeColorSet&) = default;
};

struct ThemeColors {
    ThemeColorSet dark;
    ThemeColorSet light;
    friend bool operator==(const ThemeColors&, const ThemeColors&) = default;
};

struct ThemeBackground {
    std::string image;
    BackgroundFit fit = BackgroundFit::cover;
    float opacity = 0.35f;
    std::uint8_t blur = 0;
    std::optional<std::uint8_t> glass;
    friend bool operator==(const ThemeBackground&, const ThemeBackground&) = default;
};

struct ThemeManifest {
    std::uint32_t schema_version = 1;
    std::string name;
    std::string author;
    std::string version;
    std::string description;
    ThemeColors colors;
    std::optional<std::string> accent;
    std::optional<std::string> density;
    std::optional<ThemeBackground> background;
    std::optional<std::string> preview;
    friend bool operator==(const ThemeManifest&, const ThemeManifest&) = default;
};

// The manifest's values as read from JSON, before any field rule: null and
// absent are both none.
struct ThemeManifestFields {
    struct Background {
        std::optional<std::string> image;
        std::optional<std::string> fit;
        std::optional<double> opacity;
        std::optional<std::uint64_t> blur;
        std::optional<std::uint64_t> glass;
    };

    bool has_effect = false;  // "effect" present and not null
    std::optional<std::uint64_t> schema_version;
    std::optional<std::string> name;
    std::optional<std::string> author;
    std::optional<std::string> version;
    std::optional<std::string> description;
    std::optional<ThemePalette> dark;
    std::optional<ThemePalette> light;
    std::optional<std::string> accent;
    std::optional<std::string> density;
    std::optional<Background> background;
    std::optional<std::string> preview;
};

// Reads and validates the manifest's bytes; the first broken rule is the error.
tl::expected<ThemeManifest, ThemePackageError> parse_theme_manifest(std::string_view bytes);
// The field rules alone, on values already read.
tl::expected<ThemeManifest, ThemePackageError> validate_theme_manifest(const ThemeManifestFields& fields);

// The background image, then the preview unless it names the same file.
std::vector<std::string> theme_manifest_files(const ThemeManifest& manifest);
// Every named file must be an entry and every image entry must be named.
tl::expected<void, ThemePackageError> check_theme_references(const std::map<std::string, std::size_t>& images,
                                                            const ThemeManifest& manifest);

}  // namespace tegul::theme
