/*
 * Turns the loosely typed fields of a theme manifest into a checked ThemeManifest, and matches the
 * files it names against the images at hand. validate_theme_manifest runs its checks in a fixed
 * order and stops at the first failure, whose error carries the path of the field, such as
 * "background.blur". Most bad values are errors, but an unknown accent, density or fit is dropped
 * or replaced by a default. check_theme_references works on the validated manifest, so it comes
 * second.
 */
#include "theme/manifest.hpp"

#include <algorithm>

#include "models/unicode.hpp"

namespace tegul::theme {
namespace {

using Code = ThemePackageCode;
using models::ascii_lower;
using models::equals_ignoring_ascii_case;
using models::is_white_space;
using models::next_scalar;

constexpr std::size_t name_max = 48;
constexpr std::size_t author_max = 48;
constexpr std::size_t description_max = 280;
constexpr std::size_t version_max_bytes = 16;
constexpr std::size_t version_max_parts = 4;
constexpr std::uint8_t blur_max = 20;
constexpr std::uint8_t glass_min = 60;
constexpr std::uint8_t glass_max = 100;

// Compared byte for byte, so case matters.
constexpr std::array<std::string_view, 6> accent_keys = {"laranja", "urucum", "telha", "tangerina", "manga", "salmao"};
constexpr std::array<std::string_view, 3> density_keys = {"comfortable", "bubbles", "compact"};

tl::unexpected<ThemePackageError> missing(std::string path) {
    return tl::unexpected(ThemePackageError::text(Code::missing_field, std::move(path)));
}

tl::unexpected<ThemePackageError> invalid(std::string path) {
    return tl::unexpected(ThemePackageError::text(Code::invalid_field, std::move(path)));
}

// Invisible or direction-changing characters that a shown text may not hold.
bool is_forbidden_in_text(char32_t c) {
    // The zero-width joiner U+200D is not in this list, since joined emoji need it;
    // is_blank_filler keeps it from passing as visible text.
    return models::is_control(c) || c == 0x061C || c == 0x200B || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
}

// Fillers that take no visible room.
bool is_blank_filler(char32_t c) {
    return c == 0x115F || c == 0x1160 || c == 0x200D || c == 0x2800 || c == 0x3164 || c == 0xFFA0;
}

bool meets_text_rule(std::string_view text, std::size_t max_chars) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        // Checked before the next scalar is decoded, so exactly max_chars scalars pass and one
        // more fails. An empty text passes, which is why the name rule tests for that itself.
        if (count == max_chars) return false;
        if (is_forbidden_in_text(next_scalar(text, pos))) return false;
    }
    return true;
}

bool meets_name_rule(std::string_view name) {
    if (name.empty() || !meets_text_rule(name, name_max)) return false;
    std::size_t pos = 0;
    const char32_t first = next_scalar(name, pos);
    char32_t last = first;
    // White space may stand inside a name but not at either end, and at least one scalar must be
    // visible. A name of U+3164 alone has no white space at its ends, yet fails for having nothing
    // to see.
    bool visible = !is_white_space(first) && !is_blank_filler(first);
    while (pos < name.size()) {
        char32_t c = next_scalar(name, pos);
        last = c;
        if (!is_white_space(c) && !is_blank_filler(c)) visible = true;
    }
    return !is_white_space(first) && !is_white_space(last) && visible;
}

bool meets_version_rule(std::string_view version) {
    if (version.size() > version_max_bytes) return false;
    std::size_t parts = 0;
    while (true) {
        std::size_t dot = version.find('.');
        // Without a dot left, find gives npos and substr takes the whole rest as the last part.
        // "1.2.3" passes with three parts, while "1..2", "1." and the empty text each fail on an
        // empty part.
        std::string_view part = version.substr(0, dot);
        if (part.empty() || ++parts > version_max_parts) return false;
        if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
        if (dot == std::string_view::npos) return true;
        version.remove_prefix(dot + 1);
    }
}

bool meets_file_rule(std::string_view name) {
    // The manifest's own name is refused in any case, so no image field can point at it.
    return is_theme_entry_name(name) && !equals_ignoring_ascii_case(name, "tema.json");
}

template <std::size_t N>
std::optional<std::string> one_of(const std::optional<std::string>& text, const std::array<std::string_view, N>& keys) {
    // A missing text and an unknown one both give none, so a manifest with an accent not listed
    // here still validates.
    if (text && std::find(keys.begin(), keys.end(), *text) != keys.end()) return text;
    return std::nullopt;
}

tl::expected<ThemeColorSet, ThemePackageError> read_colour_set(const std::optional<ThemePalette>& palette,
                                                              std::string_view mode) {
    ThemeColorSet set;
    // A mode without a palette is an empty set, not an error. Unset slots likewise stay none, so a
    // theme may give just some of the colours.
    if (!palette) return set;
    for (std::size_t slot = 0; slot < palette_slot_count; ++slot) {
        const auto& text = palette->slots[slot];
        if (!text) continue;
        auto colour = parse_hex_color(*text);
        // The path names the mode and the slot, as in "colors.dark." followed by the slot's key.
        if (!colour) return invalid("colors." + std::string(mode) + "." + std::string(palette_slot_keys[slot]));
        set.slots[slot] = colour;
    }
    return set;
}

tl::expected<ThemeBackground, ThemePackageError> read_background(const ThemeManifestFields::Background& fields) {
    // A background must name an image, and this is tested first. The rule for the file name comes
    // after the numbers, so when several fields are bad the opacity, blur or glass is reported
    // before it.
    if (!fields.image) return missing("background.image");
    ThemeBackground background;
    if (fields.opacity) {
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too.
        if (!(*fields.opacity >= 0.0 && *fields.opacity <= 1.0)) return invalid("background.opacity");
        background.opacity = static_cast<float>(*fields.opacity);
    }
    if (fields.blur) {
        if (*fields.blur > blur_max) return invalid("background.blur");
        background.blur = static_cast<std::uint8_t>(*fields.blur);
    }
    if (fields.glass) {
        // Both bounds are inclusive and are checked before the narrowing below, so the cast to a
        // byte loses nothing.
        if (*fields.glass < glass_min || *fields.glass > glass_max) return invalid("background.glass");
        background.glass = static_cast<std::uint8_t>(*fields.glass);
    }
    if (!meets_file_rule(*fields.image)) return invalid("background.image");
    background.image = *fields.image;
    background.fit = background_fit_of(fields.fit.value_or(""));
    return background;
}

}  // namespace

tl::expected<ThemeManifest, ThemePackageError> validate_theme_manifest(const ThemeManifestFields& fields) {
    // Comes before every other check, so a manifest with an effect gets this error whatever else
    // is wrong with it.
    if (fields.has_effect) return tl::unexpected(ThemePackageError::plain(Code::code_not_supported));

    ThemeManifest manifest;
    if (!fields.schema_version) return missing("schema_version");
    // The range is checked on the wide value, as the cast below would otherwise wrap a large
    // number into a valid-looking one.
    if (*fields.schema_version < 1 || *fields.schema_version > UINT32_MAX) return invalid("schema_version");
    manifest.schema_version = static_cast<std::uint32_t>(*fields.schema_version);

    if (!fields.name) return missing("name");
    if (!meets_name_rule(*fields.name)) return invalid("name");
    manifest.name = *fields.name;

    // An absent author becomes the empty text, which meets the rule, so only a given one can fail.
    // The description works the same way.
    manifest.author = fields.author.value_or("");
    if (!meets_text_rule(manifest.author, author_max)) return invalid("author");

    if (fields.version) {
        if (!meets_version_rule(*fields.version)) return invalid("version");
        manifest.version = *fields.version;
    }

    manifest.description = fields.description.value_or("");
    if (!meets_text_rule(manifest.description, description_max)) return invalid("description");

    // Dark is read before light, so with a bad colour in both the dark one is reported.
    auto dark = read_colour_set(fields.dark, "dark");
    if (!dark) return tl::unexpected(dark.error());
    auto light = read_colour_set(fields.light, "light");
    if (!light) return tl::unexpected(light.error());
    manifest.colors = {*dark, *light};

    // Neither of these two can fail the manifest.
    manifest.accent = one_of(fields.accent, accent_keys);
    manifest.density = one_of(fields.density, density_keys);

    if (fields.background) {
        auto background = read_background(*fields.background);
        if (!background) return tl::unexpected(background.error());
        manifest.background = std::move(*background);
    }

    if (fields.preview) {
        if (!meets_file_rule(*fields.preview)) return invalid("preview");
        manifest.preview = fields.preview;
    }
    return manifest;
}

std::vector<std::string> theme_manifest_files(const ThemeManifest& manifest) {
    std::vector<std::string> files;
    if (manifest.background) files.push_back(manifest.background->image);
    // A preview that is the background image under another case is listed once, in the
    // background's spelling.
    if (manifest.preview &&
        !(manifest.background && equals_ignoring_ascii_case(*manifest.preview, manifest.background->image)))
        files.push_back(*manifest.preview);
    return files;
}

tl::expected<void, ThemePackageError> check_theme_references(const std::map<std::string, std::size_t>& images,
                                                            const ThemeManifest& manifest) {
    std::vector<std::string> named;
    for (const std::string& file : theme_manifest_files(manifest)) {
        std::string lower = ascii_lower(file);
        // The keys of images must already be lower-case, since only the manifest's name is folded
        // here. The error keeps the name as the manifest writes it.
        if (!images.contains(lower)) return tl::unexpected(ThemePackageError::text(Code::image_missing, file));
        named.push_back(std::move(lower));
    }
    // The reverse check: each image must be named by the manifest. The map is ordered, so with
    // several unused images the first key in order is reported, in its lower-case form.
    for (const auto& [key, position] : images)
        if (std::find(named.begin(), named.end(), key) == named.end())
            return tl::unexpected(ThemePackageError::text(Code::unused_entry, key));
    return {};
}

}  // namespace tegul::theme
