/*
 * Feeds raw manifest bytes to parse_theme_manifest and compares a short outcome string: "ok", or
 * an error code, with the field where one is to blame. Bad syntax, wrong types and repeated known
 * keys give manifest_invalid without a field, while well-typed values that break a rule name the
 * field by its path. The other tests cover the byte limit, the nesting depth and the values kept
 * on success.
 */
#include <gtest/gtest.h>

#include "theme/manifest.hpp"
#include "theme_outcome.hpp"

namespace tegul::theme {
namespace {

std::string outcome(std::string_view bytes) {
    return testing::outcome(parse_theme_manifest(bytes));
}

// A manifest with schema_version and name, and `extra` members after them.
std::string with(std::string_view extra) {
    std::string text = R"({"schema_version":1,"name":"Cerrado")";
    // The comma is added only when something follows it, so with("") is still valid JSON. Since
    // name is already present, an extra that repeats it makes a duplicate key.
    if (!extra.empty()) {
        text += ',';
        text += extra;
    }
    text += '}';
    return text;
}

TEST(ThemeManifestJson, ReadsAndRefuses) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // null counts as absent: it makes name missing and leaves author unset, and effect with null
    // is ignored, whereas effect with false is refused ahead of the missing schema_version.
    // Unknown keys are skipped with their contents, and case matters, so "Name":5 is one of them.
    // A blur of -1 fails as a type, 21 as a range. A repeated colour key is refused even if its
    // first value is null.
    const std::vector<Case> cases = {
        {with(""), "ok"},
        {"[]", "manifest_invalid"},
        {R"("tema")", "manifest_invalid"},
        {"{} x", "manifest_invalid"},
        {"{} \n\t\r ", "missing_field schema_version"},
        {"", "manifest_invalid"},
        {R"({"effect":false})", "code_not_supported"},
        {R"({"effect":{}})", "code_not_supported"},
        {R"({"effect":null})", "missing_field schema_version"},
        {R"({"schema_version":0,"name":"a b"})", "invalid_field schema_version"},
        {R"({"schema_version":4294967296,"name":"ab"})", "invalid_field schema_version"},
        {R"({"schema_version":1.0,"name":"ab"})", "manifest_invalid"},
        {R"({"schema_version":"1","name":"ab"})", "manifest_invalid"},
        {R"({"schema_version":-1,"name":"ab"})", "manifest_invalid"},
        {R"({"schema_version":7,"name":"ab"})", "ok"},
        {R"({"schema_version":1})", "missing_field name"},
        {R"({"schema_version":1,"name":null})", "missing_field name"},
        {R"({"schema_version":1,"name":"a","name":"b"})", "manifest_invalid"},
        {with(R"("author":null)"), "ok"},
        {with(R"("author":3)"), "manifest_invalid"},
        {with(R"("unknown":[{"a":[1,2,{"b":null}]}],"Name":5)"), "ok"},
        {with(R"("colors":null)"), "ok"},
        {with(R"("colors":{"dark":null,"light":{}})"), "ok"},
        {with(R"("colors":[])"), "manifest_invalid"},
        {with(R"("colors":{"dark":[]})"), "manifest_invalid"},
        {with(R"("colors":{"dark":{"text":"#fff"}})"), "invalid_field colors.dark.text"},
        {with(R"("colors":{"light":{"bg_app":"#zzzzzz"},"dark":{"dim":"#000"}})"), "invalid_field colors.dark.dim"},
        {with(R"("colors":{"dark":{"text":null,"text":"#ffffff"}})"), "manifest_invalid"},
        {with(R"("colors":{"dark":{"Text":5,"texts":{"a":[1]}}})"), "ok"},
        {with(R"("colors":{"dark":{"text":1}})"), "manifest_invalid"},
        {with(R"("colors":{"dark":{"text":" #ffffff"}})"), "invalid_field colors.dark.text"},
        {with(R"("background":{})"), "missing_field background.image"},
        {with(R"("background":[])"), "manifest_invalid"},
        {with(R"("background":{"image":"a.png","opacity":1})"), "ok"},
        {with(R"("background":{"image":"a.png","opacity":0})"), "ok"},
        {with(R"("background":{"image":"a.png","opacity":1.01})"), "invalid_field background.opacity"},
        {with(R"("background":{"image":"a.png","blur":21})"), "invalid_field background.blur"},
        {with(R"("background":{"image":"a.png","blur":-1})"), "manifest_invalid"},
        {with(R"("background":{"image":"a.png","glass":59})"), "invalid_field background.glass"},
        {with(R"("background":{"image":"a.png","glass":101})"), "invalid_field background.glass"},
        {with(R"("background":{"image":"a.png","glass":1.5})"), "manifest_invalid"},
        {with(R"("background":{"image":"tema.json"})"), "invalid_field background.image"},
        {with(R"("preview":"capa.PNG")"), "ok"},
        {with(R"("name":"x")"), "manifest_invalid"},
        {with("\"author\":\"\xff\""), "manifest_invalid"},
        {with(R"("description":"a\u0000b")"), "invalid_field description"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

TEST(ThemeManifestJson, SizeLimitComesFirst) {
    // Trailing spaces are valid JSON, so padding changes nothing but the size. 65,536 bytes are
    // still accepted and one more is refused.
    std::string valid = with("");
    std::string padded = valid + std::string(65'536 - valid.size(), ' ');
    EXPECT_EQ(outcome(padded), "ok");
    EXPECT_EQ(outcome(padded + " "), "manifest_too_large");
}

TEST(ThemeManifestJson, NestingBudget) {
    // The arrays sit inside the manifest object, so the real depth is one more than asked for: 101
    // and 201 in the two checks, well apart on either side of the limit.
    auto nested = [](int depth) {
        return with("\"deep\":" + std::string(static_cast<std::size_t>(depth), '[') +
                    std::string(static_cast<std::size_t>(depth), ']'));
    };
    // The exact edge belongs to the JSON layer; values under unknown keys draw from it too.
    EXPECT_EQ(outcome(nested(100)), "ok");
    EXPECT_EQ(outcome(nested(200)), "manifest_invalid");
}

TEST(ThemeManifestJson, KeepsTextsAndColours) {
    auto manifest = parse_theme_manifest(
        R"({"schema_version":2,"name":"Ipê Roxo","author":"Ana","version":"1.2","description":"Tema \"roxo\"",)"
        R"("colors":{"dark":{"text":"#F0E0D0","bg_app":null},"light":{"dim":"#010203"}},"accent":"manga",)"
        R"("density":"compact","background":{"image":"Fundo.PNG","fit":"contain","opacity":0.5,"blur":3,"glass":80},)"
        R"("preview":"fundo.png"})");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->schema_version, 2u);
    EXPECT_EQ(manifest->name, "Ipê Roxo");
    EXPECT_EQ(manifest->description, "Tema \"roxo\"");
    // Slots are addressed by number, so this also pins the palette order: text is 7, bg_app is 0
    // and dim is 22. The null for bg_app leaves its slot empty.
    EXPECT_EQ(manifest->colors.dark.slots[7], (Rgb8{0xf0, 0xe0, 0xd0}));
    EXPECT_EQ(manifest->colors.dark.slots[0], std::nullopt);
    EXPECT_EQ(manifest->colors.light.slots[22], (Rgb8{1, 2, 3}));
    EXPECT_EQ(manifest->accent, "manga");
    EXPECT_EQ(manifest->density, "compact");
    EXPECT_EQ(*manifest->background, (ThemeBackground{"Fundo.PNG", BackgroundFit::contain, 0.5f, 3, 80}));
    // Image and preview differ only in letter case and count as one file, listed in the image's
    // spelling.
    EXPECT_EQ(theme_manifest_files(*manifest), std::vector<std::string>{"Fundo.PNG"});
}

}  // namespace
}  // namespace tegul::theme
