/*
 * Checks how update manifests, the plugin catalogue, GIF answers and store themes are read from
 * JSON text. Tables pair a text with "ok" or the expected error, and later lines look at single
 * fields of accepted texts. What is tested is the shape of the data: types, number ranges,
 * required members and defaults. The meaning of a value is not judged at this step, so an odd hash
 * or an unknown format number still reads.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "net/records/catalog.hpp"

namespace {
using namespace tegul::records;
using namespace records_fixtures;

TEST(UpdateRecords, ReadsManifestsAndMinimumVersions) {
  // The sixth row passes with format 2, a sha256 of "zz" and the largest u64 as size, so code that
  // uses a manifest must check these itself. A bad number in format is reported before the members
  // missing after it.
  const Case manifests[] = {
      {R"({"format":1,"version":"0.2.6","packages":[]})", "ok"},
      {R"({"format":1,"version":"0.2.6"})", "missing field `packages` @"},
      {R"([1,"0.2.6"])", "invalid length 2, expected struct Manifest with 3 elements @"},
      {R"({"format":-1})", "invalid value: integer `-1`, expected u32 @"},
      {R"({"format":4294967296})", "invalid value: integer `4294967296`, expected u32 @"},
      {R"({"format":2,"version":"9","packages":[{"file":"a.nupkg","sha256":"zz","size":18446744073709551615}]})", "ok"},
      {R"({"format":1,"version":"1","packages":[{"file":"a","sha256":"b","size":-1}]})",
       "invalid value: integer `-1`, expected u64 @"},
      {R"({"format":1,"version":"1","packages":[["a","b"]]})", "invalid length 2, expected struct Package with 3 elements @"},
      {"7", "invalid type: integer `7`, expected struct Manifest @"},
  };
  for (const Case& c : manifests) EXPECT_EQ(outcome(parse_update_manifest(c.json)), c.expected) << c.json;
  EXPECT_EQ(outcome(parse_min_version("[]")), "invalid length 0, expected struct MinVersion with 1 element @");
  EXPECT_EQ(outcome(parse_min_version(R"({"min_version":null})")), "invalid type: null, expected a string @");
  EXPECT_EQ(parse_min_version(R"({"min_version":"0.2"})")->min_version, "0.2");
}

TEST(PluginCatalogRecords, ReadsTheCatalogueItsEntriesAndBundles) {
  // index must be a string that itself holds JSON, not a nested object, so the catalogue is read
  // in two steps.
  EXPECT_EQ(outcome(parse_catalog_response(R"({"index":{},"signature":"s"})")),
            "invalid type: map, expected a string @");
  auto response = parse_catalog_response(R"({"index":"{}","signature":" c2ln "})");
  ASSERT_TRUE(response);
  // The text {} was good enough for the outer answer; it fails only now, when it is read as an
  // index.
  EXPECT_EQ(outcome(parse_plugin_index(response->index)), "missing field `format` @");

  const std::string plugin = R"({"id":"p","version":"1.0.0","name":"P","description":"d","network":[],"size":5,"sha256":"ab"})";
  // revoked may be absent but not null. In the array form it is the fifth place, so four elements
  // pass, while three stop at plugins, which has no default.
  const Case indexes[] = {
      {R"({"format":1,"version":7,"issued_at":9,"plugins":[]})", "ok"},
      {R"({"format":1,"version":7,"issued_at":9,"plugins":[],"revoked":null})", "invalid type: null, expected a sequence @"},
      {R"({"format":1,"version":7,"issued_at":9})", "missing field `plugins` @"},
      {"[1,7,9,[]]", "ok"},
      {"[1,7,9]", "invalid length 3, expected struct Index with 5 elements @"},
      {R"({"format":1,"version":7,"issued_at":9,"plugins":[)" + plugin + R"(],"revoked":[{"id":"p"}]})",
       "missing field `version` @"},
      {R"({"format":1,"version":7,"issued_at":9,"plugins":[{"id":"p","version":"1","name":"P","network":[],"size":1,"sha256":"x"}]})",
       "missing field `description` @"},
  };
  for (const Case& c : indexes) EXPECT_EQ(outcome(parse_plugin_index(c.json)), c.expected) << c.json;
  auto index = parse_plugin_index("[1,7,9,[]]");
  EXPECT_TRUE(index->plugins.empty() && index->revoked.empty());
  // The same text that stood inside the index also reads on its own.
  EXPECT_EQ(parse_index_plugin(plugin)->size, 5u);

  // In a raw string \n is a backslash and an n, which JSON reads as an escape. The wasm field
  // therefore holds a real line break, and its text is otherwise kept as it came, not decoded.
  auto bundle = parse_plugin_bundle(R"({"manifest":"{}","wasm":"AGFz\nbQ=="})");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->wasm, "AGFz\nbQ==");
}

TEST(GifRecords, ReadsTheConfigurationAndAnswers) {
  // Only rating is missed when absent; provider and api_key may be left out.
  const Case configs[] = {
      {R"({"rating":"g","lang":"pt"})", "ok"},
      {R"({"lang":"pt"})", "missing field `rating` @"},
      {R"({"rating":null,"lang":"pt"})", "invalid type: null, expected a string @"},
  };
  for (const Case& c : configs) EXPECT_EQ(outcome(parse_gif_config(c.json)), c.expected) << c.json;
  auto config = parse_gif_config(R"({"rating":"g","lang":"pt"})");
  EXPECT_FALSE(config->provider || config->api_key);

  // Width and height are strings here, and bitly_url and user are unknown members that must be
  // skipped with all they contain.
  const std::string item = R"({"id":"x","images":{"fixed_width":{"url":"u","width":"200","height":"100"}},"bitly_url":"b","user":{"a":[1,{"b":null}]}})";
  // The length in an error is the first place that cannot be filled. For [] data at place 0 has a
  // default, but pagination at 1 must be present, even as null, hence "length 1". Likewise ["x"]
  // gets a default title at place 1 and stops at images, hence "length 2". In an object pagination
  // may simply be left out.
  const Case answers[] = {
      {"{}", "ok"},
      {R"({"data":null})", "invalid type: null, expected a sequence @"},
      {R"({"data":[],"pagination":null})", "ok"},
      {"[]", "invalid length 1, expected struct Response with 2 elements @"},
      {"[[],null]", "ok"},
      {R"({"data":[["x"]]})", "invalid length 2, expected struct Item with 4 elements @"},
      {R"({"data":[["x","t",{},null]]})", "ok"},
      {R"({"data":[{"images":{}}]})", "missing field `id` @"},
      {R"({"data":[{"id":"x"}]})", "missing field `images` @"},
      {R"({"data":[{"id":"x","images":{"fixed_width":{"width":200}}}]})",
       "invalid type: integer `200`, expected a string @"},
      {R"({"data":[{"id":"x","images":{},"analytics":null}]})", "ok"},
      {R"({"data":[{"id":"x","images":{},"analytics":{"onload":{}}}]})", "missing field `url` @"},
      {R"({"pagination":{"count":-1}})", "invalid value: integer `-1`, expected u32 @"},
      {R"({"pagination":{"count":4294967296}})", "invalid value: integer `4294967296`, expected u32 @"},
      {R"({"pagination":{"count":2.5}})", "invalid type: floating point `2.5`, expected u32 @"},
      {R"({"pagination":{"total_count":4294967295,"count":0,"offset":null}})", "ok"},
      {R"({"data":[)" + item + "]}", "ok"},
  };
  for (const Case& c : answers) EXPECT_EQ(outcome(parse_gif_response(c.json)), c.expected) << c.json;
  auto full = parse_gif_response(R"({"data":[)" + item + "]}");
  ASSERT_EQ(full->data.size(), 1u);
  // The item has no title, which reads as an empty string and not as an error.
  EXPECT_EQ(full->data[0].title, "");
  EXPECT_EQ(full->data[0].images.fixed_width->width, "200");
  EXPECT_FALSE(full->data[0].images.fixed_width_small_still);
  // The first place is total_count, so 7 must arrive there.
  EXPECT_EQ(parse_pagination("[7,2,0]")->total_count, 7u);
}

TEST(StoreThemeRecords, ReadsEntriesWithTheirDefaults) {
  // The five members without a default, left open for the rows to extend.
  const std::string least = R"({"id":)" + kId1 + R"(,"name":"Mar","author_name":"Ana","package_sha256":"ab","preview_url":"/p")";
  auto t = parse_store_theme(least + "}");
  ASSERT_TRUE(t) << t.error().text();
  EXPECT_FALSE(t->description || t->accent || t->density);
  EXPECT_FALSE(t->official || t->has_background || t->live_preview || t->live_background || t->background_animated);
  EXPECT_EQ(t->package_bytes, 0);
  EXPECT_TRUE(t->state.empty() && t->scenes.empty());

  // package_bytes is signed: -1 passes, but 9223372036854775808 is 2^63, one above the largest
  // i64. The array rows show which places have no default: two elements stop at 3, author_name;
  // four get defaults for places 4 to 8 and stop at 9, package_sha256; ten stop at 10,
  // preview_url.
  const Case cases[] = {
      {R"({"id":)" + kId1 + R"(,"name":"M","official":true,"package_sha256":"a","preview_url":"/p"})",
       "missing field `author_name` @"},
      {least + R"(,"description":null,"accent":"","density":null})", "ok"},
      {least + R"(,"state":null})", "invalid type: null, expected a string @"},
      {least + R"(,"scenes":null})", "invalid type: null, expected a sequence @"},
      {least + R"(,"package_bytes":null})", "invalid type: null, expected i64 @"},
      {least + R"(,"official":null})", "invalid type: null, expected a boolean @"},
      {least + R"(,"package_bytes":-1})", "ok"},
      {least + R"(,"package_bytes":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64 @"},
      {least + R"(,"scenes":["conversa",1]})", "invalid type: integer `1`, expected a string @"},
      {"[" + kId1 + R"(,"M",null,"A"])", "invalid length 9, expected struct StoreTheme with 16 elements @"},
      {"[" + kId1 + R"(,"M"])", "invalid length 3, expected struct StoreTheme with 16 elements @"},
      {"[" + kId1 + R"(,"M",null,"A",false,null,null,false,0,"ab"])",
       "invalid length 10, expected struct StoreTheme with 16 elements @"},
      {least + R"(,"unknown":[{"x":1}]})", "ok"},
      {least + R"(,"name":"again"})", "duplicate field `name` @"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(parse_store_theme(c.json)), c.expected) << c.json;
  // An empty accent stays a present, empty string and does not turn into none.
  EXPECT_EQ(parse_store_theme(least + R"(,"accent":""})")->accent, "");
}

}  // namespace
