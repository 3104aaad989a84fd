/*
 * Pins down the rules a theme archive must meet, from the names and sizes in its directory to its
 * image bytes, manifest and image references. Cases about zip features go through real archives:
 * build_zip writes them, list_zip reads the directory back and check_theme_entries judges it.
 * Exact limits mostly use hand-made ThemeEntryInfo values instead. Results are compared as text
 * from outcome, so a table row pins both the error code and the name it carries.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "theme/manifest.hpp"
#include "theme/package.hpp"
#include "theme_outcome.hpp"
#include "zip_fixture.hpp"

namespace tegul::theme {
namespace {

using testing::build_zip;
using testing::outcome;
using testing::list_zip;
using testing::ZipEntry;
using Code = ThemePackageCode;

const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "fake image";
const std::string manifest = R"({"schema_version":1,"name":"Cerrado"})";

constexpr std::int32_t stored = 0;
constexpr std::int32_t deflated = 8;
constexpr std::int32_t bzip2 = 12;

tl::expected<ThemeEntryScan, ThemePackageError> check_zip(const std::vector<ZipEntry>& entries) {
    return check_theme_entries(list_zip(build_zip(entries)));
}

ThemeEntryInfo info(std::string name, std::uint64_t size, std::uint64_t compressed, EntryMethod method) {
    // Flags not set here, such as is_symlink and encrypted, keep the defaults of ThemeEntryInfo,
    // so a case differs only in its name, sizes and method.
    ThemeEntryInfo entry;
    entry.name = std::move(name);
    entry.size = size;
    entry.compressed_size = compressed;
    entry.method = method;
    return entry;
}

// "i0.png", "i1.png", ... (fmt keeps g++ 12 from a false -Wrestrict on string concatenation).
std::string numbered(std::string_view stem, int i) {
    return fmt::format("{}{}.png", stem, i);
}

ThemeEntryInfo stored_info(std::string name, std::uint64_t size) {
    return info(std::move(name), size, size, EntryMethod::stored);
}

TEST(ThemeArchive, AcceptsAPackageAndMapsItsImages) {
    auto scan = check_zip({{"fundo.PNG", png}, {"TEMA.JSON", manifest}, {"capa.webp", "RIFF....WEBP"}});
    ASSERT_TRUE(scan) << outcome(scan);
    // Positions are those in the archive, and the image map is keyed by the lower-cased name:
    // fundo.PNG at position 0 becomes fundo.png. The manifest is found as TEMA.JSON too and stays
    // out of the map.
    EXPECT_EQ(scan->manifest_index, 1u);
    EXPECT_EQ(scan->images, (std::map<std::string, std::size_t>{{"capa.webp", 2}, {"fundo.png", 0}}));
}

TEST(ThemeArchive, PositionsCountDroppedMetadata) {
    auto scan = check_zip({{"__MACOSX/._tema.json", "x"}, {".DS_Store", "x"}, {"tema.json", manifest}, {"a.png", png}});
    ASSERT_TRUE(scan) << outcome(scan);
    // The two metadata entries are dropped but still take positions 0 and 1. read_zip_entry needs
    // the archive's own index, so counting only kept entries would unpack the wrong one.
    EXPECT_EQ(scan->manifest_index, 2u);
    EXPECT_EQ(scan->images.at("a.png"), 3u);
}

TEST(ThemeArchive, RefusesEntriesOnZipFixtures) {
    struct Case {
        std::string label;
        std::vector<ZipEntry> entries;
        std::string expected;
    };
    std::vector<Case> cases = {
        {"module", {{"tema.json", manifest}, {"plugin.wasm", "\0asm"}}, "code_not_supported"},
        {"module upper", {{"tema.json", manifest}, {"x.WASM", "\0asm"}}, "code_not_supported"},
        {"module in folder", {{"tema.json", manifest}, {"a/b.wasm", "\0asm"}}, "code_not_supported"},
        {"no extension", {{"tema.json", manifest}, {"wasm", "x"}}, "bad_entry_name wasm"},
        {"wasm2", {{"tema.json", manifest}, {"x.wasm2", "x"}}, "bad_entry_name x.wasm2"},
        {"folder part", {{"tema.json", manifest}, {"fundos/a.png", png}}, "bad_entry_name fundos/a.png"},
        {"lower metadata", {{"tema.json", manifest}, {"__macosx/x.png", png}}, "bad_entry_name __macosx/x.png"},
        {"nested DS_Store", {{"tema.json", manifest}, {"img/.DS_Store", "x"}}, "bad_entry_name img/.DS_Store"},
        {"escaped name", {{"tema.json", manifest}, {"fund\xc3\xa3o.png", png}}, "bad_entry_name fund\\u{e3}o.png"},
        {"directory", {{"tema.json", manifest}, {"imagens.png/", ""}}, "bad_entry_name imagens.png/"},
        {"symlink", {{"tema.json", manifest}, {"fundo.png", "/etc/passwd", stored, true}}, "unsupported_entry fundo.png"},
        {"encrypted", {{"tema.json", manifest}, {"fundo.png", png, deflated, false, true}}, "unsupported_entry fundo.png"},
        {"bzip2", {{"tema.json", manifest}, {"fundo.png", png, bzip2}}, "unsupported_entry fundo.png"},
        {"manifest too large", {{"tema.json", std::string(65'537, ' '), stored}}, "manifest_too_large"},
        {"image too large", {{"tema.json", manifest}, {"a.png", std::string(4'194'305, 'x'), stored}}, "entry_too_large a.png"},
        {"zip bomb", {{"tema.json", manifest}, {"a.png", std::string(100'000, '\0')}}, "suspicious_compression a.png"},
        {"two manifests", {{"tema.json", manifest}, {"Tema.json", manifest}}, "duplicate_entry Tema.json"},
        {"same image twice", {{"tema.json", manifest}, {"Fundo.png", png}, {"fundo.PNG", png}}, "duplicate_entry fundo.PNG"},
        {"no manifest", {{"fundo.png", png}}, "manifest_missing"},
    };
    std::vector<ZipEntry> nine = {{"tema.json", manifest}};
    for (int i = 0; i < 8; ++i) nine.push_back({numbered("i", i), png});
    cases.push_back({"nine kept", nine, "too_many_entries"});
    // Two kept entries and 31 dropped ones make 33, so metadata counts towards the listing limit
    // even though it is thrown away.
    std::vector<ZipEntry> listed = {{"tema.json", manifest}, {"a.png", png}};
    for (int i = 0; i < 31; ++i) listed.push_back({fmt::format("__MACOSX/m{}", i), "x"});
    cases.push_back({"33 listed", listed, "too_many_entries"});
    // Each image is exactly at its own limit, so only the sum can fail: 5 x 4,194,304 = 20,971,520
    // bytes against 16,777,216.
    std::vector<ZipEntry> big;
    for (int i = 0; i < 5; ++i) big.push_back({numbered("b", i), std::string(4'194'304, 'x'), stored});
    big.push_back({"tema.json", manifest});
    cases.push_back({"unpacked total", big, "unpacked_too_large"});

    for (const auto& c : cases) EXPECT_EQ(outcome(check_zip(c.entries)), c.expected) << c.label;
}

TEST(ThemeArchive, CountsListedAndKeptEntries) {
    std::vector<ThemeEntryInfo> listing = {stored_info("tema.json", 10)};
    for (int i = 0; i < 6; ++i) listing.push_back(stored_info(numbered("i", i), 10));
    for (int i = 0; i < 25; ++i) listing.push_back(stored_info(fmt::format("__MACOSX/{}", i), 10));
    ASSERT_EQ(listing.size(), 32u);
    EXPECT_EQ(outcome(check_theme_entries(listing)), "ok");
    // This makes eight kept, which is still allowed, and 33 listed, so the refusal can only come
    // from the listing limit.
    listing.push_back(stored_info("i6.png", 10));
    EXPECT_EQ(outcome(check_theme_entries(listing)), "too_many_entries");

    std::vector<ThemeEntryInfo> eight = {stored_info("tema.json", 10)};
    for (int i = 0; i < 7; ++i) eight.push_back(stored_info(numbered("i", i), 10));
    EXPECT_EQ(outcome(check_theme_entries(eight)), "ok");
}

TEST(ThemeArchive, SizeAndCompressionLimits) {
    using M = EntryMethod;
    struct Case {
        ThemeEntryInfo entry;
        std::string expected;
    };
    // The ratio check starts at 65,536 unpacked bytes, so 65,535 from a single byte passes. From
    // there 65,536 / 655 is about 100.1 and passes, while 65,536 / 648 is about 101.1 and fails. A
    // compressed size of 0 must be refused, not divided by. A deflated entry may grow, but a
    // stored one with 10 against 11 bytes fails.
    const std::vector<Case> cases = {
        {stored_info("tema.json", 65'536), "ok"},
        {stored_info("TEMA.json", 65'537), "manifest_too_large"},
        {stored_info("a.png", 4'194'304), "ok"},
        {stored_info("a.png", 4'194'305), "entry_too_large a.png"},
        {info("a.png", 10, 11, M::stored), "suspicious_compression a.png"},
        {info("a.png", 65'536, 655, M::deflated), "ok"},
        {info("a.png", 65'536, 648, M::deflated), "suspicious_compression a.png"},
        {info("a.png", 65'535, 1, M::deflated), "ok"},
        {info("a.png", 100'000, 0, M::deflated), "suspicious_compression a.png"},
        {info("a.png", 100'000, 200'000, M::deflated), "ok"},
    };
    for (const auto& c : cases) {
        std::vector<ThemeEntryInfo> listing = {c.entry};
        // Other rows need a manifest to get past manifest_missing, but a second one beside a
        // manifest row would give duplicate_entry. A new row with another spelling of tema.json
        // has to be added to this test.
        if (c.entry.name != "tema.json" && c.entry.name != "TEMA.json") listing.push_back(stored_info("tema.json", 10));
        EXPECT_EQ(outcome(check_theme_entries(listing)), c.expected) << c.entry.name << " " << c.entry.size;
    }

    // Exactly 16 MiB in total passes.
    std::vector<ThemeEntryInfo> total = {stored_info("tema.json", 4)};
    for (int i = 0; i < 3; ++i) total.push_back(stored_info(numbered("i", i), 4'194'304));
    total.push_back(stored_info("last.png", 4'194'300));
    EXPECT_EQ(outcome(check_theme_entries(total)), "ok");
    // Both sizes move together, since a stored entry with unequal sizes could be refused as
    // suspicious_compression instead. The image is still within its own limit; only the total is
    // one byte over.
    total.back().size = total.back().compressed_size = 4'194'301;
    EXPECT_EQ(outcome(check_theme_entries(total)), "unpacked_too_large");
}

TEST(ThemeArchive, PerEntryRuleWinsOverDuplicates) {
    // The duplicate A.png comes before the bad name, yet the bad name is reported, so every entry
    // must pass its own rules before names are compared with each other.
    std::vector<ThemeEntryInfo> listing = {stored_info("tema.json", 10), stored_info("a.png", 10),
                                           stored_info("A.png", 10), stored_info("bad name.png", 10)};
    EXPECT_EQ(outcome(check_theme_entries(listing)), "bad_entry_name bad name.png");
}

TEST(ThemeArchive, EntryNameRule) {
    struct Case {
        std::string name;
        bool ok;
    };
    // The part before the extension holds up to 64 characters, starts with a letter or digit and
    // has no dot of its own. Windows device names are refused in either case, but com10 is not one
    // of them. The json extension is for the manifest's name, so outro.json fails.
    const std::vector<Case> cases = {
        {"fundo.png", true},       {"fundo-01_a.JPEG", true}, {"tema.json", true},     {"TEMA.JSON", true},
        {"x.gif", true},           {"x.webp", true},          {"x.jpg", true},         {"com10.png", true},
        {"9.png", true},           {std::string(64, 'a') + ".png", true},
        {std::string(65, 'a') + ".png", false},
        {"fundo.png.png", false},  {"-fundo.png", false},     {"_fundo.png", false},   {"fun do.png", false},
        {"nul.png", false},        {"COM1.gif", false},       {"Lpt9.webp", false},    {"aux.jpg", false},
        {"fundo", false},          {".png", false},           {"fundo.bmp", false},    {"a\\b.png", false},
        {"outro.json", false},     {"fundo.", false},         {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_theme_entry_name(c.name), c.ok) << c.name;
}

TEST(ThemeArchive, SniffsImageKinds) {
    auto sniff = [](std::string_view bytes) {
        return sniff_image_kind({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    };
    EXPECT_EQ(sniff(png), ImageKind::png);
    EXPECT_EQ(sniff("\xFF\xD8\xFF"), ImageKind::jpeg);
    EXPECT_EQ(sniff("GIF87a"), ImageKind::gif);
    EXPECT_EQ(sniff("GIF89a..."), ImageKind::gif);
    EXPECT_EQ(sniff("GIF89"), std::nullopt);
    EXPECT_EQ(sniff("RIFF\x01\x02\x03\x04WEBP"), ImageKind::webp);
    EXPECT_EQ(sniff("RIFF\x01\x02\x03\x04WAVE"), std::nullopt);
    EXPECT_EQ(sniff(std::string_view("\x89P", 2)), std::nullopt);
    EXPECT_EQ(sniff(std::string_view("\x89PNG\r\n\x1a", 7)), std::nullopt);
}

TEST(ThemeArchive, ImageBytesAndDimensions) {
    EXPECT_EQ(outcome(check_theme_entry_bytes("a.png", 4'194'304, false)), "ok");
    EXPECT_EQ(outcome(check_theme_entry_bytes("a.png", 4'194'305, false)), "entry_too_large a.png");
    // Setting the flag lowers the limit from 4,194,304 to 3,145,728 bytes; both limits are
    // inclusive.
    EXPECT_EQ(outcome(check_theme_entry_bytes("a.gif", 3'145'728, true)), "ok");
    EXPECT_EQ(outcome(check_theme_entry_bytes("a.gif", 3'145'729, true)), "entry_too_large a.gif");

    struct Case {
        std::uint32_t width, height;
        bool animated, ok;
    };
    // A side below 16 or above 8192 fails, and 2048 is the bound when animated. The pixel count
    // matters too: 8192 x 4050 = 33,177,600 passes and one more row fails. The product of the
    // largest 32-bit sides would wrap to 1 in 32-bit arithmetic, yet they must still fail.
    const std::vector<Case> cases = {
        {16, 16, false, true},     {15, 4000, false, false},   {8192, 4050, false, true},
        {8192, 4051, false, false}, {8193, 16, false, false},  {2048, 100, true, true},
        {2049, 100, true, false},  {100, 2049, true, false},   {0, 0, false, false},
        {UINT32_MAX, UINT32_MAX, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(check_theme_image_size("x.png", c.width, c.height, c.animated)),
                  c.ok ? "ok" : "image_too_large x.png")
            << c.width << "x" << c.height << (c.animated ? " animated" : "");
}

TEST(ThemeArchive, Sha256Names) {
    const std::string hex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    EXPECT_TRUE(is_sha256_hex(hex));
    std::string upper = hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    EXPECT_FALSE(is_sha256_hex(upper));
    EXPECT_FALSE(is_sha256_hex(hex.substr(1)));
    EXPECT_FALSE(is_sha256_hex(hex + "0"));
    EXPECT_FALSE(is_sha256_hex(""));
}

// The archive walk, the manifest and the references, in the order a package import runs them.
std::string check_package(const std::vector<ZipEntry>& entries) {
    std::string archive = build_zip(entries);
    auto scan = check_theme_entries(list_zip(archive));
    if (!scan) return outcome(scan);
    auto manifest = parse_theme_manifest(testing::read_zip_entry(archive, scan->manifest_index));
    if (!manifest) return outcome(manifest);
    return outcome(check_theme_references(scan->images, *manifest));
}

TEST(ThemePackage, ArchiveManifestAndReferencesTogether) {
    const std::string with_background =
        R"({"schema_version":1,"name":"Cerrado","background":{"image":"Fundo.PNG"},"preview":"capa.webp"})";
    struct Case {
        std::string label;
        std::vector<ZipEntry> entries;
        std::string expected;
    };
    // References match without regard to case, so Fundo.PNG in the manifest finds fundo.png. These
    // errors name the lower-cased key, sobra.gif for Sobra.gif, unlike the archive errors. The
    // effect row lacks a name and a schema version, yet code_not_supported has to win over those
    // missing fields.
    const std::vector<Case> cases = {
        {"manifest alone", {{"tema.json", manifest}}, "ok"},
        {"named images", {{"fundo.png", png}, {"Tema.json", with_background}, {"CAPA.webp", "RIFF....WEBP"}}, "ok"},
        {"preview missing", {{"fundo.png", png}, {"tema.json", with_background}}, "image_missing capa.webp"},
        {"extra image", {{"tema.json", manifest}, {"Sobra.gif", "GIF89a"}}, "unused_entry sobra.gif"},
        {"bad manifest", {{"tema.json", R"({"schema_version":1,)"}}, "manifest_invalid"},
        {"effect", {{"tema.json", R"({"effect":"shader"})"}}, "code_not_supported"},
    };
    for (const auto& c : cases) EXPECT_EQ(check_package(c.entries), c.expected) << c.label;
}

}  // namespace
}  // namespace tegul::theme
