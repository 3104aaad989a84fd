// Reading "tema.json" and its colour sets with the JSON layer's pull reader.
// Objects only at every level (no array form), keys matched exactly, unknown
// keys skipped with their values, null as absent, a repeated listed key an
// error. Every reading error becomes manifest_invalid; its text is dropped.

#include <algorithm>
#include <array>
#include <bitset>

#include "json/reader.hpp"
#include "json/value.hpp"
#include "theme/manifest.hpp"

namespace tegul::theme {
namespace {

using json::Reader;

// Walks an object's members, calling `member(key, index)` for each key listed
// in `keys` (index into it) and skipping the others; a listed key seen twice
// is an error.
template <std::size_t N, typename F>
bool read_object(Reader& r, std::string_view expected, const std::array<std::string_view, N>& keys, F&& member) {
    // A value that is not an object is refused here, and `expected` only names what was wanted.
    if (!r.begin_object(expected)) return false;
    // One bit per listed key, set before the value is read, so a key whose first value was null
    // still counts as seen: {"name": null, "name": "x"} is an error. Unlisted keys have no bit and
    // may repeat.
    std::bitset<N> seen;
    while (true) {
        std::string_view key;
        bool has_key = false;
        if (!r.next_key(key, has_key)) return false;
        if (!has_key) break;
        auto it = std::find(keys.begin(), keys.end(), key);
        if (it == keys.end()) {
            // The colon is still unread after next_key, so both paths must consume it before
            // touching the value.
            if (!r.colon() || !r.skip_value()) return false;
            continue;
        }
        auto index = static_cast<std::size_t>(it - keys.begin());
        if (seen.test(index)) return r.fail_duplicate_field(key);
        seen.set(index);
        // `member` has to consume exactly one value, or the next next_key would start in the wrong
        // place. Its false return ends the whole read.
        if (!r.colon() || !member(index)) return false;
    }
    r.close_object();
    return true;
}

template <typename T, typename Read>
bool read_nullable(Reader& r, std::optional<T>& out, Read&& read) {
    // A false return is a reading error, while `was_null` tells a null already consumed from a
    // value still waiting. Both outcomes of null and absent leave `out` empty.
    bool was_null = false;
    if (!r.read_null(was_null)) return false;
    if (was_null) {
        out.reset();
        return true;
    }
    // The optional is engaged before the read, so a failed read can leave a half-filled value
    // behind. That is harmless because the failure travels up to parse_theme_manifest, which drops
    // all fields.
    return read(out.emplace());
}

bool read_text(Reader& r, std::optional<std::string>& out) {
    return read_nullable(r, out, [&](std::string& s) { return r.read_string(s); });
}

bool read_count(Reader& r, std::optional<std::uint64_t>& out) {
    // The bound is the whole 64-bit range: no count is refused here for being large, since
    // narrower ranges belong to validate_theme_manifest.
    return read_nullable(r, out, [&](std::uint64_t& n) { return r.read_unsigned(n, UINT64_MAX, "u64"); });
}

bool read_background(Reader& r, ThemeManifestFields::Background& out) {
    // The case numbers below are positions in this array, so reordering it or inserting a key
    // means renumbering the switch; the last key, "glass", falls to default.
    static constexpr std::array<std::string_view, 5> keys = {"image", "fit", "opacity", "blur", "glass"};
    return read_object(r, "struct ThemeBackground", keys, [&](std::size_t index) {
        switch (index) {
        case 0: return read_text(r, out.image);
        case 1: return read_text(r, out.fit);
        case 2: return read_nullable(r, out.opacity, [&](double& d) { return r.read_double(d); });
        case 3: return read_count(r, out.blur);
        default: return read_count(r, out.glass);
        }
    });
}

bool read_colors(Reader& r, ThemeManifestFields& out) {
    static constexpr std::array<std::string_view, 2> keys = {"dark", "light"};
    return read_object(r, "struct ThemeColors", keys, [&](std::size_t index) {
        // Index 0 is "dark" and 1 is "light", following the key array.
        auto& set = index == 0 ? out.dark : out.light;
        return read_nullable(r, set, [&](ThemePalette& p) { return read_theme_palette(r, p); });
    });
}

bool read_manifest(Reader& r, ThemeManifestFields& out) {
    // As in read_background, array position and case number must agree; "effect", at index 10, is
    // the default case.
    static constexpr std::array<std::string_view, 11> keys = {
        "schema_version", "name", "author", "version", "description", "colors",
        "accent", "density", "background", "preview", "effect",
    };
    return read_object(r, "struct ThemeManifest", keys, [&](std::size_t index) {
        switch (index) {
        case 0: return read_count(r, out.schema_version);
        case 1: return read_text(r, out.name);
        case 2: return read_text(r, out.author);
        case 3: return read_text(r, out.version);
        case 4: return read_text(r, out.description);
        // The fields hold `dark` and `light` directly, with no optional around the pair, so
        // read_nullable does not fit and null is handled by hand. Null, absent and {} all leave
        // both sets empty.
        case 5: {
            bool was_null = false;
            if (!r.read_null(was_null)) return false;
            if (was_null) {
                out.dark.reset();
                out.light.reset();
                return true;
            }
            return read_colors(r, out);
        }
        case 6: return read_text(r, out.accent);
        case 7: return read_text(r, out.density);
        case 8: return read_nullable(r, out.background, [&](auto& b) { return read_background(r, b); });
        case 9: return read_text(r, out.preview);
        default: {
            // A value of any JSON type is accepted and then thrown away; only its presence is
            // kept. Even false or {} sets has_effect, and null alone leaves it unset.
            json::Value effect;
            if (!r.read_value(effect)) return false;
            out.has_effect = !effect.is_null();
            return true;
        }
        }
    });
}

}  // namespace

bool read_theme_palette(json::Reader& r, ThemePalette& out) {
    // A key's position in palette_slot_keys is also its index in `slots`, so this one call covers
    // every slot without a switch.
    return read_object(r, "struct ThemePalette", palette_slot_keys,
                       [&](std::size_t slot) { return read_text(r, out.slots[slot]); });
}

tl::expected<ThemeManifest, ThemePackageError> parse_theme_manifest(std::string_view bytes) {
    // Measured on the actual bytes and before any parsing: 65,536 bytes pass, 65,537 do not.
    if (bytes.size() > package_limits::max_manifest_bytes)
        return tl::unexpected(ThemePackageError::plain(ThemePackageCode::manifest_too_large));
    json::ReadOptions options;
    options.check_utf8 = true;
    options.skipped_values_count_depth = true;
    Reader reader(bytes, options);
    ThemeManifestFields fields;
    // read_manifest returns at the closing brace of the top object, so finish() is needed to judge
    // what follows it. The field rules run only on a completely read manifest.
    if (!read_manifest(reader, fields) || !reader.finish())
        return tl::unexpected(ThemePackageError::plain(ThemePackageCode::manifest_invalid));
    return validate_theme_manifest(fields);
}

}  // namespace tegul::theme
