/*
 * Checks the manifest rules on fields that are already separated, with no JSON involved.
 * validate_theme_manifest takes the raw fields and either reports the first broken rule or returns
 * a manifest with defaults filled in. theme_manifest_files lists the files such a manifest names,
 * and check_theme_references compares them with a package's entries in both directions: nothing
 * named may be absent and nothing present may go unused.
 */
#include <gtest/gtest.h>

#include <functional>

#include "theme/manifest.hpp"
#include "theme_outcome.hpp"

namespace tegul::theme {
namespace {

using Fields = ThemeManifestFields;
using testing::outcome;

// The smallest set of fields these tests accept. Each table case changes a fresh copy, so a
// refusal comes from that case's change alone.
Fields minimal() {
    Fields fields;
    fields.schema_version = 1;
    fields.name = "Cerrado";
    return fields;
}

// Appends whole pieces, so a multi-byte character is not split: repeat("ã", 48) is 48 characters
// in 96 bytes.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The key must be one the palette knows, because the optional slot is dereferenced here. The text
// goes in raw; validate_theme_manifest judges its colour format later.
ThemePalette palette_with(std::string_view key, std::string text) {
    ThemePalette palette;
    palette.slots[static_cast<std::size_t>(*theme_palette_slot_for_key(key))] = std::move(text);
    return palette;
}

// Order matters where several rules are broken at once. effect is reported even when
// schema_version and name are gone, dark colours come before light ones, and an opacity of 2.0 is
// reported ahead of an image with a refused extension.
TEST(ThemeManifestRules, FieldRulesInOrder) {
    struct Case {
        std::string label;
        std::function<void(Fields&)> change;
        std::string expected;
    };
    // Lengths count characters, not bytes: 48 "ã" take 96 bytes and pass, while 49 plain "a" fail.
    // The joiners U+200D and U+200C may stand between letters, but the zero width space, direction
    // override and tag character may not, and a name of nothing but fillers and blanks is refused.
    // A version has at most four dot-separated groups of digits, none empty; "12345678.12345678"
    // has that form and fails on its 17 bytes.
    const std::vector<Case> cases = {
        {"minimal", [](Fields&) {}, "ok"},
        {"effect first", [](Fields& f) { f = {}; f.has_effect = true; }, "code_not_supported"},
        {"no schema", [](Fields& f) { f.schema_version.reset(); }, "missing_field schema_version"},
        {"schema 0", [](Fields& f) { f.schema_version = 0; }, "invalid_field schema_version"},
        {"schema 2^32", [](Fields& f) { f.schema_version = 4294967296u; }, "invalid_field schema_version"},
        {"schema 7", [](Fields& f) { f.schema_version = 7; }, "ok"},
        {"schema max", [](Fields& f) { f.schema_version = 4294967295u; }, "ok"},
        {"no name", [](Fields& f) { f.name.reset(); }, "missing_field name"},
        {"empty name", [](Fields& f) { f.name = ""; }, "invalid_field name"},
        {"leading blank", [](Fields& f) { f.name = " Cerrado"; }, "invalid_field name"},
        {"trailing nbsp", [](Fields& f) { f.name = "Cerrado\u00a0"; }, "invalid_field name"},
        {"only fillers", [](Fields& f) { f.name = "\u3164\u3164"; }, "invalid_field name"},
        {"filler and blank", [](Fields& f) { f.name = "\u2800 \u115F"; }, "invalid_field name"},
        {"zero width space", [](Fields& f) { f.name = "Cer\u200Brado"; }, "invalid_field name"},
        {"bidi override", [](Fields& f) { f.name = "Cer\u202Erado"; }, "invalid_field name"},
        {"tag character", [](Fields& f) { f.name = "Cer\U000E0041rado"; }, "invalid_field name"},
        {"joined letters", [](Fields& f) { f.name = "a\u200Db\u200Cc"; }, "ok"},
        {"48 chars", [](Fields& f) { f.name = repeat("ã", 48); }, "ok"},
        {"49 chars", [](Fields& f) { f.name = repeat("a", 49); }, "invalid_field name"},
        {"author 48", [](Fields& f) { f.author = repeat("é", 48); }, "ok"},
        {"author 49", [](Fields& f) { f.author = repeat("é", 49); }, "invalid_field author"},
        {"author tab", [](Fields& f) { f.author = "a\tb"; }, "invalid_field author"},
        {"version 1.2.3", [](Fields& f) { f.version = "1.2.3"; }, "ok"},
        {"version date", [](Fields& f) { f.version = "2024.01.31.7"; }, "ok"},
        {"version empty", [](Fields& f) { f.version = ""; }, "invalid_field version"},
        {"version 1..2", [](Fields& f) { f.version = "1..2"; }, "invalid_field version"},
        {"version 1.2a", [](Fields& f) { f.version = "1.2a"; }, "invalid_field version"},
        {"version 5 parts", [](Fields& f) { f.version = "1.2.3.4.5"; }, "invalid_field version"},
        {"version 17 bytes", [](Fields& f) { f.version = "12345678.12345678"; }, "invalid_field version"},
        {"version trailing dot", [](Fields& f) { f.version = "1.2."; }, "invalid_field version"},
        {"description 280", [](Fields& f) { f.description = repeat("ç", 280); }, "ok"},
        {"description 281", [](Fields& f) { f.description = repeat("ç", 281); }, "invalid_field description"},
        {"dark text", [](Fields& f) { f.dark = palette_with("text", "#12345"); }, "invalid_field colors.dark.text"},
        {"dark before light",
         [](Fields& f) {
             // Both palettes are bad and light is assigned first, yet dark.dim is the one
             // reported. Its leading space isn't trimmed, so an otherwise good colour is refused.
             f.light = palette_with("bg_app", "red");
             f.dark = palette_with("dim", " #123456");
         },
         "invalid_field colors.dark.dim"},
        {"light muted", [](Fields& f) { f.light = palette_with("text_muted", "#GGGGGG"); },
         "invalid_field colors.light.text_muted"},
        {"empty background", [](Fields& f) { f.background = Fields::Background{}; }, "missing_field background.image"},
        {"opacity 1.01", [](Fields& f) { f.background = {"a.png", {}, 1.01, {}, {}}; }, "invalid_field background.opacity"},
        {"opacity -0.1", [](Fields& f) { f.background = {"a.png", {}, -0.1, {}, {}}; }, "invalid_field background.opacity"},
        {"opacity 0", [](Fields& f) { f.background = {"a.png", {}, 0.0, {}, {}}; }, "ok"},
        {"blur 21", [](Fields& f) { f.background = {"a.png", {}, {}, 21u, {}}; }, "invalid_field background.blur"},
        {"blur huge", [](Fields& f) { f.background = {"a.png", {}, {}, 1ull << 40, {}}; }, "invalid_field background.blur"},
        {"glass 59", [](Fields& f) { f.background = {"a.png", {}, {}, {}, 59u}; }, "invalid_field background.glass"},
        {"glass 101", [](Fields& f) { f.background = {"a.png", {}, {}, {}, 101u}; }, "invalid_field background.glass"},
        {"image manifest", [](Fields& f) { f.background = {"TEMA.json", {}, {}, {}, {}}; }, "invalid_field background.image"},
        {"image bmp", [](Fields& f) { f.background = {"a.bmp", {}, {}, {}, {}}; }, "invalid_field background.image"},
        {"image folder", [](Fields& f) { f.background = {"../a.png", {}, {}, {}, {}}; }, "invalid_field background.image"},
        {"opacity before image", [](Fields& f) { f.background = {"a.bmp", {}, 2.0, {}, {}}; },
         "invalid_field background.opacity"},
        {"preview PNG", [](Fields& f) { f.preview = "capa.PNG"; }, "ok"},
        {"preview folder", [](Fields& f) { f.preview = "x/capa.png"; }, "invalid_field preview"},
    };
    for (const auto& c : cases) {
        Fields fields = minimal();
        c.change(fields);
        EXPECT_EQ(outcome(validate_theme_manifest(fields)), c.expected) << c.label;
    }
}

TEST(ThemeManifestRules, DefaultsAndKeptValues) {
    Fields fields = minimal();
    // Unknown choices are not errors: "Laranja" leaves accent unset, and "Contain" falls back to
    // cover because case matters. Of the numbers left out, opacity becomes 0.35 and blur 0, while
    // glass stays empty.
    fields.accent = "Laranja";
    fields.density = "bubbles";
    fields.background = Fields::Background{"Fundo.PNG", "Contain", std::nullopt, std::nullopt, std::nullopt};
    fields.dark = palette_with("text", "#A0b0C0");
    auto manifest = validate_theme_manifest(fields);
    ASSERT_TRUE(manifest) << outcome(manifest);
    EXPECT_EQ(manifest->author, "");
    EXPECT_EQ(manifest->version, "");
    EXPECT_EQ(manifest->description, "");
    EXPECT_EQ(manifest->accent, std::nullopt);
    EXPECT_EQ(manifest->density, "bubbles");
    EXPECT_EQ(manifest->colors.dark.slots[7], (Rgb8{0xa0, 0xb0, 0xc0}));
    EXPECT_EQ(manifest->colors.light, ThemeColorSet{});
    ASSERT_TRUE(manifest->background);
    EXPECT_EQ(manifest->background->fit, BackgroundFit::cover);
    EXPECT_EQ(manifest->background->opacity, 0.35f);
    EXPECT_EQ(manifest->background->blur, 0);
    EXPECT_EQ(manifest->background->glass, std::nullopt);

    // The same fields are edited again, so schema_version, name and the dark colour carry over.
    // Opacity 1.0, blur 20 and glass 60 are still accepted, next to the 1.01, 21 and 59 refused in
    // the table above. "roomy" is dropped without an error.
    fields.accent = "salmao";
    fields.density = "roomy";
    fields.background = Fields::Background{"f.png", "contain", 1.0, 20u, 60u};
    manifest = validate_theme_manifest(fields);
    ASSERT_TRUE(manifest) << outcome(manifest);
    EXPECT_EQ(manifest->accent, "salmao");
    EXPECT_EQ(manifest->density, std::nullopt);
    EXPECT_EQ(*manifest->background, (ThemeBackground{"f.png", BackgroundFit::contain, 1.0f, 20, 60}));
}

TEST(ThemeReferences, MatchFilesAgainstEntries) {
    ThemeManifest manifest;
    // A manifest that names no files matches an empty package.
    EXPECT_TRUE(check_theme_references({}, manifest));

    manifest.background = ThemeBackground{};
    manifest.background->image = "Fundo.PNG";
    manifest.preview = "fundo.png";
    // The two names differ only in case, so they are one file and the image's spelling is kept.
    // Matching against the entries ignores case too.
    EXPECT_EQ(theme_manifest_files(manifest), std::vector<std::string>{"Fundo.PNG"});
    EXPECT_TRUE(check_theme_references({{"fundo.png", 1}}, manifest));

    // The extra entry is refused even though the file the manifest names is there, and the error
    // carries the entry's name.
    auto unused = check_theme_references({{"extra.gif", 2}, {"fundo.png", 1}}, manifest);
    ASSERT_FALSE(unused);
    EXPECT_EQ(unused.error(), ThemePackageError::text(ThemePackageCode::unused_entry, "extra.gif"));

    // The preview is now a second file, listed after the image. Its error repeats the manifest's
    // own spelling "Capa.webp", though an entry named "capa.webp" satisfies it in the last check.
    manifest.preview = "Capa.webp";
    EXPECT_EQ(theme_manifest_files(manifest), (std::vector<std::string>{"Fundo.PNG", "Capa.webp"}));
    auto absent = check_theme_references({{"fundo.png", 1}}, manifest);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error(), ThemePackageError::text(ThemePackageCode::image_missing, "Capa.webp"));
    EXPECT_TRUE(check_theme_references({{"capa.webp", 2}, {"fundo.png", 1}}, manifest));
}

}  // namespace
}  // namespace tegul::theme
