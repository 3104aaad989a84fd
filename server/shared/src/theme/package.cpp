/*
 * Decides whether a theme archive is acceptable, first from its directory listing and later from
 * measured facts about each file. check_theme_entries is the main path: it drops macOS metadata,
 * applies the per-entry rules, then looks for duplicates, the total size and the manifest, and
 * returns positions in the original listing. The remaining checks are independent and take the
 * leading bytes, byte count or dimensions of one image. No state is kept between calls, and a
 * failed check returns the first broken rule.
 */
#include "theme/package.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "models/unicode.hpp"

namespace tegul::theme {
namespace {

namespace lim = package_limits;
using models::ascii_lower;
using models::equals_ignoring_ascii_case;
using Code = ThemePackageCode;

// Must stay lower-case: check_theme_entries compares it with a lower-cased name using plain ==.
constexpr std::string_view manifest_name = "tema.json";

// Lower-case as well, because the extension is lowered before the search. A match only admits the
// name and says nothing about the file's content.
constexpr std::array<std::string_view, 5> image_extensions = {"png", "jpg", "jpeg", "gif", "webp"};

bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "con", "prn", "aux", "nul", "com0".."com9", "lpt0".."lpt9", ignoring ASCII case.
bool is_device_name(std::string_view stem) {
    // Windows reserves these names whatever the extension, so "con.png" could not be created there
    // as an ordinary file.
    std::string lower = ascii_lower(stem);
    if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
    return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '0' &&
           lower[3] <= '9';
}

bool is_module_file(std::string_view name) {
    // The last dot counts here, so "a.png.wasm" is a module; is_theme_entry_name splits at the
    // first dot instead.
    std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && equals_ignoring_ascii_case(name.substr(dot + 1), "wasm");
}

bool is_manifest(std::string_view name) {
    return equals_ignoring_ascii_case(name, manifest_name);
}

}  // namespace

// The result points into `listing`, which must outlive it. Both matches are case-sensitive and
// tied to the root, so "sub/.DS_Store" is kept and later fails the name rule.
std::vector<std::pair<std::size_t, const ThemeEntryInfo*>> theme_entries_filter(std::span<const ThemeEntryInfo> listing) {
    std::vector<std::pair<std::size_t, const ThemeEntryInfo*>> kept;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const std::string& name = listing[i].name;
        if (name.starts_with("__MACOSX/") || name == ".DS_Store") continue;
        kept.emplace_back(i, &listing[i]);
    }
    return kept;
}

bool is_theme_entry_name(std::string_view name) {
    // Splitting at the first dot makes everything after it the extension: "a.b.png" yields
    // "b.png", which is not in the list. A slash cannot pass either, as it fails the stem's
    // character test or spoils the extension.
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view stem = name.substr(0, dot);
    // The first character is stricter than the rest: "a-b.png" is accepted, "-ab.png" is not.
    if (stem.empty() || stem.size() > lim::max_stem_bytes || !is_ascii_alnum(stem.front())) return false;
    if (!std::all_of(stem.begin(), stem.end(), [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_'; }))
        return false;
    if (is_device_name(stem)) return false;
    std::string extension = ascii_lower(name.substr(dot + 1));
    if (std::find(image_extensions.begin(), image_extensions.end(), extension) != image_extensions.end()) return true;
    // Reached with any extension outside the image list, so "other.json" fails while "TEMA.JSON"
    // passes.
    return is_manifest(name);
}

tl::expected<ThemeEntryScan, ThemePackageError> check_theme_entries(std::span<const ThemeEntryInfo> listing) {
    // Counted before filtering, so metadata uses up this allowance too: 33 entries are refused
    // even if all of them would be dropped.
    if (listing.size() > lim::max_listed_entries) return tl::unexpected(ThemePackageError::plain(Code::too_many_entries));
    auto kept = theme_entries_filter(listing);
    if (kept.size() > lim::max_kept_entries) return tl::unexpected(ThemePackageError::plain(Code::too_many_entries));

    for (const auto& [position, entry] : kept) {
        const std::string& name = entry->name;
        // Must precede the name rule, which would also refuse a ".wasm" name but with the less
        // telling bad_entry_name.
        if (is_module_file(name)) return tl::unexpected(ThemePackageError::plain(Code::code_not_supported));
        if (!is_theme_entry_name(name)) return tl::unexpected(ThemePackageError::entry(Code::bad_entry_name, name));
        if (entry->is_directory || entry->is_symlink || entry->encrypted || entry->method == EntryMethod::other)
            return tl::unexpected(ThemePackageError::entry(Code::unsupported_entry, name));
        if (is_manifest(name)) {
            if (entry->size > lim::max_manifest_bytes)
                return tl::unexpected(ThemePackageError::plain(Code::manifest_too_large));
        } else if (entry->size > lim::max_entry_bytes) {
            return tl::unexpected(ThemePackageError::entry(Code::entry_too_large, name));
        }
        // Stored data is not compressed, so its two sizes have to be equal.
        if (entry->method == EntryMethod::stored && entry->compressed_size != entry->size)
            return tl::unexpected(ThemePackageError::entry(Code::suspicious_compression, name));
        // Entries under 65,536 bytes are exempt from the ratio test. An empty compressed size is
        // treated as 1 to avoid dividing by zero. Integer division drops the fraction: 1,000,000
        // bytes from 9,901 give 100 and pass, from 9,900 give 101 and are refused.
        if (entry->size >= lim::ratio_tested_from) {
            std::uint64_t divisor = entry->compressed_size == 0 ? 1 : entry->compressed_size;
            if (entry->size >= divisor && entry->size / divisor > lim::max_compression_ratio)
                return tl::unexpected(ThemePackageError::entry(Code::suspicious_compression, name));
        }
    }

    // The second pass runs only once every name is valid. Names are compared in lower case, so
    // "Foto.png" and "foto.PNG" are duplicates.
    ThemeEntryScan scan;
    bool manifest_seen = false;
    for (const auto& [position, entry] : kept) {
        std::string lower = ascii_lower(entry->name);
        if (lower == manifest_name) {
            if (manifest_seen) return tl::unexpected(ThemePackageError::entry(Code::duplicate_entry, entry->name));
            manifest_seen = true;
            scan.manifest_index = position;
        } else if (!scan.images.emplace(std::move(lower), position).second) {
            // `lower` may have been moved from by now, so the error takes the entry's own name.
            return tl::unexpected(ThemePackageError::entry(Code::duplicate_entry, entry->name));
        }
    }

    // The sum cannot overflow, since at most 8 entries of at most 4,194,304 bytes get this far.
    // Four images of that size already reach 16,777,216, leaving no room for a manifest with any
    // content.
    std::uint64_t total = 0;
    for (const auto& kept_entry : kept) total += kept_entry.second->size;
    if (total > lim::max_unpacked_bytes) return tl::unexpected(ThemePackageError::plain(Code::unpacked_too_large));
    if (!manifest_seen) return tl::unexpected(ThemePackageError::plain(Code::manifest_missing));
    return scan;
}

std::optional<ImageKind> sniff_image_kind(std::span<const std::uint8_t> head) {
    auto starts_with = [&](std::size_t at, std::string_view bytes) {
        // The length is tested before memcmp, so a short `head` gives no match instead of a read
        // past its end.
        return head.size() >= at + bytes.size() && std::memcmp(head.data() + at, bytes.data(), bytes.size()) == 0;
    };
    if (head.size() < 3) return std::nullopt;
    if (starts_with(0, "\x89PNG\r\n\x1a\n")) return ImageKind::png;
    if (starts_with(0, "\xFF\xD8\xFF")) return ImageKind::jpeg;
    if (starts_with(0, "GIF87a") || starts_with(0, "GIF89a")) return ImageKind::gif;
    // Bytes 4 to 7 hold the RIFF chunk length, which varies by file and is left uncompared.
    if (starts_with(0, "RIFF") && starts_with(8, "WEBP")) return ImageKind::webp;
    return std::nullopt;
}

tl::expected<void, ThemePackageError> check_theme_entry_bytes(std::string_view name, std::uint64_t bytes, bool animated) {
    // Animated images get the lower limit, 3,145,728 bytes, so one that met the general entry
    // limit can still fail here. The limit itself is allowed.
    std::uint64_t limit = animated ? lim::max_animated_image_bytes : lim::max_still_image_bytes;
    if (bytes > limit) return tl::unexpected(ThemePackageError::entry(Code::entry_too_large, name));
    return {};
}

tl::expected<void, ThemePackageError> check_theme_image_size(std::string_view name, std::uint32_t width,
                                                            std::uint32_t height, bool animated) {
    std::uint32_t smaller = std::min(width, height);
    std::uint32_t larger = std::max(width, height);
    std::uint32_t max_side = animated ? lim::max_animated_image_side : lim::max_still_image_side;
    // Widened before multiplying, as two 32-bit sides could overflow. The side limit alone is not
    // enough for still images: 8,192 x 4,050 is exactly the 33,177,600 pixels allowed, while 8,192
    // x 8,192 is about twice that.
    std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    if (smaller < lim::min_image_side || larger > max_side || pixels > lim::max_image_pixels)
        return tl::unexpected(ThemePackageError::entry(Code::image_too_large, name));
    return {};
}

bool is_sha256_hex(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace tegul::theme
