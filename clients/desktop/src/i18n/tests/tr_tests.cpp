/*
 * Exercises text lookup, context keys, table parsing and placeholder filling. The expected words
 * come from the tables the test program is built with, which deliberately hold gaps such as a
 * blank value and a table cut short. Lookups depend on the process-wide language, so tests that
 * need another one hold an InLanguage for their scope. The filling cases use fixed templates and
 * need no table.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "i18n/language.hpp"
#include "in_language.hpp"
#include "i18n/tables.hpp"
#include "i18n/tr.hpp"

namespace tegul::i18n {
namespace {

using testing::InLanguage;

TEST(Tr, PortugueseReturnsTheSourceTextWithoutTables) {
  EXPECT_EQ(tr("Sair"), "Sair");
  const char* literal = "Entrar";
  // Comparing addresses shows that tr_view hands back the caller's own characters, so its result
  // lives only as long as the source text.
  EXPECT_EQ(tr_view(literal).data(), literal);
  EXPECT_EQ(tr_with_context("bandeja|Sair"), "Sair");
}

TEST(Tr, LooksUpEachLanguage) {
  struct Case {
    Language language;
    const char* want;
  };
  const Case cases[] = {
      {Language::pt_br, "Sair"}, {Language::en, "Leave"},    {Language::es, "Salir"},     {Language::ja, "退出"},
      {Language::ru, "Выйти"},   {Language::de, "Verlassen"}, {Language::fr, "Sair"},  // fr's table is cut short
  };
  for (const Case& c : cases) {
    InLanguage in(c.language);
    EXPECT_EQ(tr("Sair"), c.want) << static_cast<int>(c.language);
    EXPECT_EQ(tr("Texto que nenhuma tabela tem"), "Texto que nenhuma tabela tem");
  }
}

TEST(Tr, KeysAreExactAndBlankTranslationsFallBack) {
  InLanguage in(Language::en);
  // Spaces and letter case belong to the key: " ou " is found, while "ou" and "sair" come back as
  // given.
  EXPECT_EQ(tr(" ou "), " or ");
  EXPECT_EQ(tr("ou"), "ou");
  EXPECT_EQ(tr("Sair "), "Sair ");
  EXPECT_EQ(tr("sair"), "sair");
  EXPECT_EQ(tr("Em branco"), "Em branco");  // its translation is only spaces
  EXPECT_EQ(tr(" · {n} na chamada"), " · {n} in the call");
}

TEST(Tr, WithContext) {
  InLanguage in(Language::en);
  // The key with its context has its own translation, "Quit", unlike plain "Sair". "menu|Sair" has
  // none and falls back to "Leave", and a text found nowhere loses only what precedes the first
  // bar.
  EXPECT_EQ(tr_with_context("bandeja|Sair"), "Quit");
  EXPECT_EQ(tr_with_context("login|Entrar"), "Sign in");
  EXPECT_EQ(tr_with_context("menu|Sair"), "Leave");
  EXPECT_EQ(tr_with_context("Entrar"), "Join");
  EXPECT_EQ(tr_with_context("a|b|c"), "b|c");
}

TEST(Tr, TableParsing) {
  auto table = translation_table_parse(R"({"a": "x", "b": " \t", "a": "y", "c": "z "})");
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.at("a"), "y");   // a repeated key keeps its last value
  EXPECT_EQ(table.at("c"), "z ");  // kept untrimmed
  // An unclosed object, a number as value, an array and a second object after the first each empty
  // the whole table; no readable part is kept.
  EXPECT_TRUE(translation_table_parse(R"({"a": "x")").empty());
  EXPECT_TRUE(translation_table_parse(R"({"a": 1})").empty());
  EXPECT_TRUE(translation_table_parse(R"(["a"])").empty());
  EXPECT_TRUE(translation_table_parse(R"({"a": "x"} {})").empty());
  EXPECT_TRUE(translation_table_parse("").empty());
  EXPECT_TRUE(translation_table(0).empty());
  EXPECT_TRUE(translation_table(7).empty());
  EXPECT_EQ(translation_lookup(9, "Sair"), std::nullopt);
}

TEST(Tr, SafeFromManyThreadsAtFirstUse) {
  InLanguage in(Language::ja);
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes its own element without a lock and the
  // vector does not move.
  std::vector<std::string> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] { seen[i] = tr("Agora: {idioma}"); });
  }
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, "現在: {idioma}");
}

TEST(FillPlaceholders, Cases) {
  struct Case {
    const char* tmpl;
    std::vector<Placeholder> pairs;
    const char* want;
  };
  // Unknown names keep their braces, and the first of two pairs with the same name wins. Inserted
  // text is not scanned again: "{a}{b}" with a = "{b}" and b = 2 gives "{b}2".
  const std::vector<Case> cases = {
      {"{a} e {b}", {{"a", 1}, {"b", 2}}, "1 e 2"},
      {"{a} e {b}", {{"a", 1}}, "1 e {b}"},
      {"abre { sem fechar", {{"a", 1}}, "abre { sem fechar"},
      {"{{nome}}", {{"nome", "Ana"}}, "{{nome}}"},
      {"{}", {{"a", 1}}, "{}"},
      {"{}", {{"", "vazio"}}, "vazio"},
      {"{a}{b}", {{"a", "{b}"}, {"b", 2}}, "{b}2"},
      {"{Nome}", {{"nome", "Ana"}}, "{Nome}"},
      {"{n}{n}", {{"n", 3}, {"n", 4}}, "33"},
      {"sem nada", {}, "sem nada"},
      {"{x} fim}", {{"x", "y"}}, "y fim}"},
      {"{v}", {{"v", 2.5}}, "2.5"},
      {"{v}", {{"v", -7L}}, "-7"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_placeholders(c.tmpl, c.pairs), c.want) << c.tmpl;
}

TEST(FillPlaceholders, AfterTranslationInEveryLanguage) {
  // Indexed by the language's value. The sentence and the inserted name are looked up separately,
  // so one can be translated while the other stays Portuguese, as in the Japanese and German
  // entries.
  const char* want[] = {"Agora: Português", "Now: Portuguese", "Ahora: Portugués", "現在: Português",
                        "Agora: Português", "Jetzt: Português", "Agora: Português"};
  for (std::uint8_t l = 0; l < language_count; ++l) {
    InLanguage in(static_cast<Language>(l));
    EXPECT_EQ(fill_placeholders(tr("Agora: {idioma}"), {{"idioma", tr(portuguese_name(Language::pt_br))}}), want[l])
        << int(l);
  }
}

}  // namespace
}  // namespace tegul::i18n
