/*
 * Checks the username functions on plain values and on a local UsernameField, with made-up answers
 * in place of the service. The expected texts are the Portuguese ones in the code, so the tests
 * count on tr giving those back unchanged.
 */
#include <gtest/gtest.h>

#include "screens/username/username.hpp"

namespace tegul::username {
namespace {

TEST(Username, TheRuleNamesTheFirstProblem) {
  const std::string length = "Use de 3 a 20 caracteres.";
  const std::string letters = "Use só letras sem acento, números, ponto e sublinhado.";
  const std::string dots = "O ponto não pode ficar no começo, no fim nem repetido.";
  struct Case {
    const char* name;
    std::optional<std::string> problem;
  };
  // The names of 20 and 21 letters stand on the two sides of the upper limit, "ab" and "abc" on
  // those of the lower one.
  const Case cases[] = {
      {"ab", length},
      {"abc", std::nullopt},
      {"a_b.c9", std::nullopt},
      {"abcdefghijklmnopqrst", std::nullopt},
      {"abcdefghijklmnopqrstu", length},
      {"Abc", letters},
      {"joão", letters},
      {"a-b", letters},
      {".abc", dots},
      {"abc.", dots},
      {"a..b", dots},
      {"ç..", letters},  // three characters, so the letters rule speaks first
  };
  for (const Case& c : cases) EXPECT_EQ(username_problem(c.name), c.problem) << c.name;
}

TEST(Username, AProposalFoldsAccentsAndJoinsWordsWithDots) {
  // Runs of separators give one dot, as in "João  da-Silva", and those at either end give none, as
  // in "  Zé.". The long name is cut inside a word: "um.nome.muito." is 14 characters, which
  // leaves 6 for "compri".
  const std::pair<const char*, const char*> cases[] = {
      {"Ana Souza", "ana.souza"},
      {"@@João  da-Silva", "joao.da.silva"},
      {"  Zé.", "ze"},
      {"Ünïcode ✨ 42", "unicode.42"},
      {"um nome muito comprido demais", "um.nome.muito.compri"},
      {"abcdefghijklmnopqrs tu", "abcdefghijklmnopqrs"},  // no dot left at the end of the cut
      {"", ""},
  };
  for (const auto& [display, proposal] : cases) EXPECT_EQ(suggest_username(display), proposal) << display;
}

TEST(Username, TypingNormalisesAndSetsTheStatus) {
  UsernameField field;
  // An old suggestion is put in first, so that the check below proves typing clears it.
  field.suggestions = {"old"};
  // Typing drops the space, where a proposal would turn it into a dot.
  EXPECT_EQ(username_input_changed(field, "@@Ana Souza"), "anasouza");
  EXPECT_EQ(field.value, "anasouza");
  EXPECT_EQ(field.status, UsernameStatus::Checking);
  EXPECT_TRUE(field.suggestions.empty());
  EXPECT_EQ(username_status_text(field), "Conferindo…");

  EXPECT_EQ(username_input_changed(field, "ab"), std::nullopt);
  EXPECT_EQ(field.status, UsernameStatus::Problem);
  EXPECT_EQ(username_status_text(field), "Use de 3 a 20 caracteres.");

  // Spaces alone leave an empty value, which counts as nothing typed and not as a name that is too
  // short.
  EXPECT_EQ(username_input_changed(field, "   "), std::nullopt);
  EXPECT_EQ(field.status, UsernameStatus::Idle);
  EXPECT_EQ(username_status_text(field), "");
}

// The record takes valid before available, the reverse of these parameters: answer(false, true) is
// a well-formed name that is taken.
records::UsernameCheck answer(bool available, bool valid, std::optional<std::string> problem = std::nullopt,
                              std::vector<std::string> suggestions = {}) {
  return {"ana", valid, available, std::move(problem), std::move(suggestions)};
}

TEST(Username, AnAnswerAppliesOnlyToTheNameInTheField) {
  UsernameField field;
  username_input_changed(field, "ana");
  const records::UsernameCheck free = answer(true, true, std::nullopt, {"ana1"});

  // An answer for another name leaves the field waiting for its own.
  username_check_apply(field, "anna", free);
  EXPECT_EQ(field.status, UsernameStatus::Checking);

  username_check_apply(field, "ana", free);
  EXPECT_EQ(field.status, UsernameStatus::Free);
  EXPECT_EQ(field.suggestions, std::vector<std::string>{"ana1"});
  EXPECT_EQ(username_status_text(field), "@ana está livre.");

  // The same field is used on: an answer is matched by name alone, so it applies even when the
  // status is no longer Checking.
  username_check_apply(field, "ana", answer(false, true));
  EXPECT_EQ(username_status_text(field), "@ana já está em uso.");

  username_check_apply(field, "ana", answer(false, false, "Nome reservado."));
  EXPECT_EQ(username_status_text(field), "Nome reservado.");
  // A refusal without a text falls back to the general one.
  username_check_apply(field, "ana", answer(false, false));
  EXPECT_EQ(username_status_text(field), "Esse nome de usuário não está disponível.");

  username_check_apply(field, "ana", tl::unexpected(std::string("Sem conexão")));
  EXPECT_EQ(field.status, UsernameStatus::CheckFailed);
  EXPECT_EQ(username_status_text(field), "");
}

}  // namespace
}  // namespace tegul::username
