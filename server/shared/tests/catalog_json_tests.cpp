/*
 * Reads catalogue documents from literal JSON and compares the typed records, or the error
 * messages, with expected ones. Valid text passes through json::read_document into an Index or
 * CatalogResponse, and the Index is also written back and read again. The last test follows the
 * index string on into the message whose signature is checked.
 */
#include <gtest/gtest.h>

#include "json/json.hpp"
#include "models/catalog_json.hpp"

namespace tegul::models {
namespace {

TEST(CatalogueJson, ReadsObjectsAndArrayForms) {
    const std::string text = R"({
        "format": 1, "version": 7, "issued_at": 1700000000,
        "plugins": [
            {"id": "relogio", "version": "1.0.0", "name": "Relógio", "description": "Mostra a hora",
             "network": ["api.tempo.example"], "size": 2048, "sha256": "ab", "extra": [1, {"x": null}]},
            ["clima", "2.1", "Clima", "Previsão", [], 10, "cd"]
        ],
        "revoked": [{"version": "0.9", "id": "relogio"}, ["clima", "2.0"]]
    })";
    // The first plugin is an object and the second an array in field order. The unknown key
    // `extra` is skipped together with its nested values.
    auto index = json::read_document<Index>(text);
    ASSERT_TRUE(index) << index.error().text();
    EXPECT_EQ(index->format, 1u);
    EXPECT_EQ(index->version, 7u);
    ASSERT_EQ(index->plugins.size(), 2u);
    EXPECT_EQ(index->plugins[0].network, std::vector<std::string>{"api.tempo.example"});
    EXPECT_EQ(index->plugins[1], (IndexPlugin{"clima", "2.1", "Clima", "Previsão", {}, 10, "cd"}));
    // The first entry gives `version` before `id` and still reads as {"relogio", "0.9"}, because
    // object keys match by name while array elements match by position.
    EXPECT_EQ(index->revoked, (std::vector<Revoked>{{"relogio", "0.9"}, {"clima", "2.0"}}));
    EXPECT_TRUE(is_revoked(*index, "clima", "2.0"));

    auto again = json::read_document<Index>(json::write(*index));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *index);
}

TEST(CatalogueJson, ErrorsNameTheRecords) {
    struct Case {
        std::string_view text;
        std::string_view fragment;
    };
    const std::vector<Case> response_cases = {
        {R"(5)", "expected struct CatalogResponse"},
        {R"(["i"])", "struct CatalogResponse with 2 elements"},
        {R"({"index": "{}"})", "missing field `signature`"},
        {R"({"index": "{}", "index": "{}", "signature": ""})", "duplicate field `index`"},
    };
    // These look for a fragment in `message`, so the wording around it may change without breaking
    // the test.
    for (const auto& c : response_cases) {
        auto result = json::read_document<CatalogResponse>(c.text);
        ASSERT_FALSE(result) << c.text;
        EXPECT_NE(result.error().message.find(c.fragment), std::string::npos) << result.error().message;
    }
    auto revoked = json::read_document<Revoked>(R"(["a"])");
    ASSERT_FALSE(revoked);
    EXPECT_NE(revoked.error().message.find("struct Revoked with 2 elements"), std::string::npos);
    auto bundle = json::read_document<Bundle>("true");
    ASSERT_FALSE(bundle);
    EXPECT_NE(bundle.error().message.find("struct Bundle"), std::string::npos);
}

TEST(CatalogueJson, SignedIndexIsTheUnescapedString) {
    // The raw literal leaves the backslashes to the JSON reader. The signed message must hold real
    // quotes, a real newline and the leading space, not the escaped spelling.
    auto response = json::read_document<CatalogResponse>(R"({"index": " {\"format\":1}\n", "signature": "c2ln"})");
    ASSERT_TRUE(response);
    EXPECT_EQ(catalogue_signed_message(response->index),
              std::string(CATALOGUE_SIGNING_PREFIX) + " {\"format\":1}\n");
}

}  // namespace
}  // namespace tegul::models
