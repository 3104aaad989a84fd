/*
 * Feeds hand-built JSON and bare identifiers to the manifest parser and its validity helpers, and
 * compares the outcome with the exact Portuguese error text. Small builders assemble a passing
 * manifest or a variant of it, and error_of turns the parse result into a string in which empty
 * means accepted, so one table can hold passes and refusals side by side. Limits are mostly probed
 * from both sides, with the last accepted value and the first refused one. The last test shows
 * that accepted text is stored untrimmed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/manifest.hpp"

namespace tegul::plugins {
namespace {

// A valid manifest with `extra` members appended (later keys of the same name
// are duplicates, so the cases only add keys the base lacks).
std::string manifest(const std::string& id = "eco", const std::string& extra = "") {
  // The column in the "trailing characters" case depends on this exact text. With the defaults it
  // is 82 bytes long, so an appended " x" puts the stray x at column 84; changing a member here
  // means recounting.
  return R"({"id":")" + id + R"(","name":"Eco","version":"1.0.0","api_version":0,"description":"Repete")" +
         extra + "}";
}

// Success becomes the empty string, so a refusal has to carry a message to be told apart from a
// pass.
std::string error_of(const std::string& text) {
  auto parsed = parse_plugin_manifest(text);
  return parsed ? std::string() : parsed.error();
}

// The index is appended to the id, so actions(1, "Up") yields the id Up0, the name the error text
// must quote, and actions(5) yields five distinct ids.
std::string actions(int count, const std::string& id = "a", const std::string& label = "Ação") {
  std::string out = "[";
  for (int i = 0; i < count; ++i)
    out += std::string(i ? "," : "") + R"({"id":")" + id + std::to_string(i) + R"(","label":")" + label + "\"}";
  return out + "]";
}

TEST(PluginManifestRules, IdsAndActionIds) {
  EXPECT_TRUE(plugin_id_valid(std::string(40, 'a')));
  EXPECT_FALSE(plugin_id_valid(std::string(41, 'a')));
  for (const char* good : {"eco", "a--b", "0", "x-9"}) EXPECT_TRUE(plugin_id_valid(good)) << good;
  for (const char* bad : {"", "-eco", "eco-", "Eco", "e_co", "e.co", "..", "a/b", "a\\b", "é"})
    EXPECT_FALSE(plugin_id_valid(bad)) << bad;
  // The length limit is an argument here, not fixed as it is for plug-in ids: with 30 passed in,
  // 30 characters are accepted and 31 are not.
  EXPECT_TRUE(plugin_action_id_valid(std::string(30, 'a'), 30));
  EXPECT_FALSE(plugin_action_id_valid(std::string(31, 'a'), 30));
}

TEST(PluginManifestRules, Domains) {
  for (const std::string& good :
       std::vector<std::string>{"api.example.com", "a1.b2", "x-y.example.org", std::string(63, 'a') + ".com"})
    EXPECT_TRUE(plugin_domain_valid(good)) << good;
  // No label exceeds the 63 bytes accepted above, so it is the total of 63 + 1 + 63 + 1 + 63 + 1 +
  // 62 that gets this name refused.
  const std::string long_name = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') +
                                "." + std::string(62, 'd');  // 254 bytes
  for (const std::string& bad : std::vector<std::string>{
           "", "example", "printer.lan", "box.local", "svc.internal", "a.localhost", "127.0.0.1", "1.2.3", "::1",
           "[::1]", "a..com", ".a.com", "a.com.", "-a.com", "a-.com", "Api.example.com", std::string(64, 'a') + ".com",
           long_name})
    EXPECT_FALSE(plugin_domain_valid(bad)) << bad;
}

TEST(PluginManifestRules, FirstBrokenRuleNamesItself) {
  struct Case {
    std::string text;
    std::string error;  // "" when the manifest passes
  };
  // Unknown members and a null hook are accepted. Spaces count towards the name's length: 3 spaces
  // and 58 letters make 61, over the limit of 60, though the letters alone would fit. For a secret
  // field a null default counts as absent, while an empty string is already a default and is
  // refused.
  const std::vector<Case> cases = {
      {manifest(), ""},
      {manifest("eco", R"(,"extra":{"x":[1]},"hooks":{"fit_to_limit":null,"other":1})"), ""},
      {"{}", "manifesto inválido: missing field `id` at line 1 column 2"},
      {manifest() + " x", "manifesto inválido: trailing characters at line 1 column 84"},
      {manifest("Eco"), "id inválido (use letras minúsculas, números e hífen, até 40)"},
      {R"({"id":"eco","name":"Eco","version":"1","api_version":1,"description":""})",
       "api_version 1 não é suportada (o app fala 0)"},
      {R"({"id":"eco","name":"   ","version":"1","api_version":0,"description":""})",
       "nome vazio ou com mais de 60 caracteres"},
      {R"({"id":"eco","name":"   )" + std::string(58, 'n') + R"(","version":"1","api_version":0,"description":""})",
       "nome vazio ou com mais de 60 caracteres"},
      {R"({"id":"eco","name":")" + std::string(30, 'n') + std::string(30, 'n') +
           R"(","version":"1","api_version":0,"description":""})",
       ""},
      {R"({"id":"eco","name":"Eco","version":"1","api_version":0,"description":")" + std::string(301, 'd') + "\"}",
       "descrição (300) ou versão (20) longa demais"},
      {R"({"id":"eco","name":"Eco","version":")" + std::string(21, 'v') + R"(","api_version":0,"description":""})",
       "descrição (300) ou versão (20) longa demais"},
      {manifest("eco", R"(,"hooks":{"fit_to_limit":{"max_input_chars":4000}})"),
       "max_input_chars fora do intervalo permitido"},
      {manifest("eco", R"(,"hooks":{"fit_to_limit":{"max_input_chars":4001}})"), ""},
      {manifest("eco", R"(,"hooks":{"fit_to_limit":{"max_input_chars":100000}})"), ""},
      {manifest("eco", R"(,"hooks":{"fit_to_limit":{"max_input_chars":100001}})"),
       "max_input_chars fora do intervalo permitido"},
      {manifest("eco", R"(,"hooks":{"compose_actions":)" + actions(5) + "}"), "no máximo 4 ações por ponto de entrada"},
      {manifest("eco", R"(,"hooks":{"message_actions":)" + actions(1, "Up") + "}"), "ação inválida: Up0"},
      {manifest("eco", R"(,"hooks":{"message_actions":)" + actions(1, "a", " ") + "}"), "ação inválida: a0"},
      {manifest("eco", R"(,"fields":[{"key":"api-key","label":"Chave","kind":"text"}])"), "campo inválido: api-key"},
      {manifest("eco", R"(,"fields":[{"key":"api_key","label":"Chave","kind":"secret","default":null}])"), ""},
      {manifest("eco", R"(,"fields":[{"key":"api_key","label":"Chave","kind":"secret","default":""}])"),
       "campo secreto não pode ter valor padrão"},
      {manifest("eco", R"(,"permissions":{"network":["a.com","b.com","c.com","d.com","e.com"]})"),
       "no máximo 4 domínios de rede"},
      {manifest("eco", R"(,"permissions":{"network":["a.com","localhost"]})"),
       "domínio de rede inválido: localhost"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;

  // The keys k0 to k8 are well formed and distinct, so it is their number, nine against a limit of
  // eight, that is refused.
  std::string nine = R"(,"fields":[)";
  for (int i = 0; i < 9; ++i)
    nine += std::string(i ? "," : "") + R"({"key":"k)" + std::to_string(i) + R"(","label":"L","kind":"text"})";
  EXPECT_EQ(error_of(manifest("eco", nine + "]")), "no máximo 8 campos de configuração");
}

TEST(PluginManifestRules, APassingManifestIsKeptAsWritten) {
  auto parsed = parse_plugin_manifest(
      R"({"id":"eco","name":" Eco ","version":"","api_version":0,"description":"","fields":[{"key":"k","label":" L","kind":"text","default":" d "}]})");
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  // The blank check on names ignores surrounding spaces, but the stored value must still carry
  // them.
  EXPECT_EQ(parsed->name, " Eco ");
  ASSERT_EQ(parsed->fields.size(), 1u);
  EXPECT_EQ(parsed->fields[0].default_value, " d ");
}

}  // namespace
}  // namespace tegul::plugins
