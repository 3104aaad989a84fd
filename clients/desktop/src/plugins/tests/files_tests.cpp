/*
 * Checks how the manifest, state and trust texts of plug-ins are read: which members may be
 * missing, which spellings of a value are accepted, and which error an unreadable text gives. Good
 * texts are compared field by field with the records they should yield. Bad ones go through
 * error_of and are matched by the start of the message, so the tests do not depend on what follows
 * it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugins/files.hpp"

namespace tegul::plugins {
namespace {

using ::testing::StartsWith;

// The error message without its position, or "" when the text was read.
template <class T>
std::string error_of(const tl::expected<T, json::Error>& read) {
  // A text that was read gives an empty string, which matches none of the prefixes expected below,
  // so a case accepted by mistake still fails its test.
  return read ? std::string() : read.error().message;
}

constexpr const char* minimal_manifest =
    R"({"id":"eco","name":"Eco","version":"1.0.0","api_version":1,"description":"Repete"})";

TEST(PluginFiles, EmptyObjectsGiveTheDefaultsOfStateAndTrust) {
  auto state = json_read_plugin_state("{}");
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(*state, PluginState{});
  // Line ends after the value are accepted; a second value is not, as the state cases show.
  auto trust = json_read_plugin_trust("{}\n\r\n");
  ASSERT_TRUE(trust.has_value());
  EXPECT_EQ(trust->index_version, 0u);
  EXPECT_TRUE(trust->revoked.empty());
}

TEST(PluginFiles, AManifestReadsWithItsDefaultsAndNestedRecords) {
  auto m = json_read_plugin_manifest(minimal_manifest);
  ASSERT_TRUE(m.has_value()) << m.error().text();
  EXPECT_EQ(m->id, "eco");
  EXPECT_EQ(m->api_version, 1u);
  EXPECT_EQ(m->hooks, PluginHooks{});
  EXPECT_TRUE(m->fields.empty());

  // Covers the less usual forms at once. The api_version is 2^32 - 1, the largest that fits, and
  // the unknown member "extra" is skipped with its contents. A kind may be a plain string or an
  // object with the kind as its key and null inside, and a field may be an array of its four
  // values in order.
  auto full = json_read_plugin_manifest(R"({"id":"a","name":"A","version":"2","api_version":4294967295,
    "description":"d","extra":{"deep":[1,{"x":null}]},
    "hooks":{"fit_to_limit":{"max_input_chars":0},"compose_actions":[{"id":"c","label":"Encurtar"}]},
    "permissions":{"network":["a.example","b.example","c.example","d.example","e.example"]},
    "fields":[{"key":"k","label":"Chave","kind":"secret","default":"s"},
              {"key":"t","label":"T","kind":{"text":null},"default":null},
              ["u","U","text",null]]})");
  ASSERT_TRUE(full.has_value()) << full.error().text();
  EXPECT_EQ(full->api_version, 4294967295u);
  ASSERT_TRUE(full->hooks.fit_to_limit.has_value());
  EXPECT_EQ(full->hooks.fit_to_limit->max_input_chars, 0u);
  EXPECT_EQ(full->hooks.compose_actions, (std::vector<PluginAction>{{"c", "Encurtar"}}));
  EXPECT_EQ(full->permissions.network.size(), 5u);
  ASSERT_EQ(full->fields.size(), 3u);
  EXPECT_EQ(full->fields[0].kind, PluginFieldKind::secret);
  EXPECT_EQ(full->fields[0].default_value, "s");
  EXPECT_EQ(full->fields[1].kind, PluginFieldKind::text);
  EXPECT_EQ(full->fields[1].default_value, std::nullopt);
  EXPECT_EQ(full->fields[2], (PluginField{"u", "U", PluginFieldKind::text, std::nullopt}));
}

TEST(PluginFiles, ManifestErrors) {
  const std::string base = R"("id":"a","name":"A","version":"1","description":"d")";
  // The base leaves out api_version so that a case can supply its own. 4294967296 is one past the
  // largest value; 1.0 is refused for its type although it is whole; and hooks may be missing but
  // not null. A field given as an array needs its four elements, even though default may be left
  // out of the object form.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "missing field `id`"},
      {R"({"id":"a","version":"1","api_version":1})", "missing field `name`"},
      {"{" + base + R"(,"api_version":4294967296})", "invalid value"},
      {"{" + base + R"(,"api_version":-1})", "invalid value"},
      {"{" + base + R"(,"api_version":1.0})", "invalid type"},
      {"{" + base + R"(,"api_version":1,"hooks":null})", "invalid type"},
      {"{" + base + R"(,"api_version":1,"hooks":{"fit_to_limit":{}}})", "missing field `max_input_chars`"},
      {"{" + base + R"(,"api_version":1,"fields":[{"key":"k","label":"l","kind":"Secret"}]})", "unknown variant"},
      {"{" + base + R"(,"api_version":1,"fields":[["k","l","text"]]})",
       "invalid length 3, expected struct Field with 4 elements"},
      {"{" + base + R"(,"api_version":1,"name":"B"})", "duplicate field `name`"},
  };
  for (const auto& [text, error] : cases)
    EXPECT_THAT(error_of(json_read_plugin_manifest(text)), StartsWith(error)) << text;
}

TEST(PluginFiles, StateValuesAndArrayForm) {
  // A key repeated inside values is allowed and the last one wins, so "a" ends as "2". A repeated
  // member of the state itself is an error, as the cases below show.
  auto state = json_read_plugin_state(R"({"values":{"a":"1","a":"2"},"granted_network":["x.example"]})");
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->values, (std::map<std::string, std::string>{{"a", "2"}}));
  // Unlike a manifest field, a state given as an array may stop early, and the members not reached
  // take their defaults.
  auto on = json_read_plugin_state("[true]");
  ASSERT_TRUE(on.has_value());
  EXPECT_TRUE(on->enabled);
  EXPECT_TRUE(on->granted_network.empty());

  // The array with four elements is one too long: the fourth is reported as trailing characters.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"values":{"a":1}})", "invalid type"},
      {R"({"enabled":true,"enabled":true})", "duplicate field `enabled`"},
      {R"([true,[],{},1])", "trailing characters"},
      {R"({} {})", "trailing characters"},
      {R"({"enabled":null})", "invalid type"},
  };
  for (auto [text, error] : cases) EXPECT_THAT(error_of(json_read_plugin_state(text)), StartsWith(error)) << text;
  // Nesting counts even under "x", a member the state does not know, so skipped content cannot go
  // arbitrarily deep.
  auto deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_THAT(error_of(json_read_plugin_state("{\"x\":" + deep + "}")), StartsWith("recursion limit exceeded"));
}

TEST(PluginFiles, TrustListsRevokedVersions) {
  auto trust = json_read_plugin_trust(R"({"index_version":7,"revoked":[{"id":"a","version":"1.0"}]})");
  ASSERT_TRUE(trust.has_value());
  EXPECT_EQ(trust->index_version, 7u);
  EXPECT_EQ(trust->revoked, (std::vector<models::Revoked>{{"a", "1.0"}}));
  EXPECT_THAT(error_of(json_read_plugin_trust(R"({"revoked":[{"id":"a"}]})")), StartsWith("missing field `version`"));
  auto with_position = json_read_plugin_trust("{\n \"index_version\": 1.5}");
  ASSERT_FALSE(with_position.has_value());
  EXPECT_EQ(with_position.error().line, 2u);
}

}  // namespace
}  // namespace tegul::plugins
