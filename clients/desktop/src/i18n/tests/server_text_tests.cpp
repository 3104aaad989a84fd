/*
 * Feeds complete Portuguese sentences to the two translating functions and compares the whole
 * result. InLanguage sets the process-wide language for a scope, and its destructor returns to
 * Portuguese, so each test starts from the same state. Inputs that nearly fit a form matter as
 * much as those that do, because they must come back unchanged.
 */
#include <gtest/gtest.h>

#include "i18n/language.hpp"
#include "in_language.hpp"
#include "i18n/server_text.hpp"

namespace tegul::i18n {
namespace {

using testing::InLanguage;

const std::string username_prefix =
    "Você trocou o nome de usuário há pouco tempo. A próxima troca será possível em ";

TEST(ServerText, PortugueseIsReturnedAsSent) {
  // No language is set, so this relies on Portuguese being current. The group line is still taken
  // apart and refilled from its own template, which must give back the same sentence.
  for (const char* text : {"Servidor indisponível.", "Ana saiu do grupo.", "Tradução recusada (503): erro desconhecido"}) {
    EXPECT_EQ(translate_server_text(text), text);
    EXPECT_EQ(group_event_text(text), text);
  }
}

TEST(ServerText, EnglishForms) {
  InLanguage in(Language::en);
  struct Case {
    std::string text, want;
  };
  // Near misses sit beside each form. "32x" leaves an "x" before the rest of the key, the double
  // space has no digits, and a status of two digits is refused. An empty detail after "(503): " is
  // still a valid refusal. For dates, 29/02 passes in 2024 and fails in 2026, and a missing final
  // dot stops the match.
  const Case cases[] = {
      {"Servidor indisponível.", "Server unavailable."},
      {"O nome deve ter até 32 caracteres.", "The name must be at most 32 characters."},
      {"O nome deve ter até 32x caracteres.", "O nome deve ter até 32x caracteres."},
      {"O nome deve ter até  caracteres.", "O nome deve ter até  caracteres."},
      {"A imagem precisa ter de 16 a 8192 pixels de lado.", "Each side of the image must be between 16 and 8192 pixels."},
      {"Tradução recusada (503): erro desconhecido", "Translation refused (503): unknown error"},
      {"Tradução recusada (429): limite", "Translation refused (429): limite"},
      {"Tradução recusada (503): ", "Translation refused (503): "},
      {"Tradução recusada (50): erro desconhecido", "Tradução recusada (50): erro desconhecido"},
      {"Tradução recusada (5a3): erro desconhecido", "Tradução recusada (5a3): erro desconhecido"},
      {username_prefix + "05/03/2026.", "You changed your username recently. You can change it again on 03/05/2026."},
      {username_prefix + "29/02/2024.", "You changed your username recently. You can change it again on 02/29/2024."},
      {username_prefix + "31/02/2026.", username_prefix + "31/02/2026."},
      {username_prefix + "29/02/2026.", username_prefix + "29/02/2026."},
      {username_prefix + "05/03/2026", username_prefix + "05/03/2026"},
      {username_prefix + ".", username_prefix + "."},
      {"Algo que ninguém traduziu.", "Algo que ninguém traduziu."},
  };
  for (const Case& c : cases) EXPECT_EQ(translate_server_text(c.text), c.want) << c.text;
}

TEST(ServerText, DateFormsByLanguage) {
  std::string text = username_prefix + "05/03/2026.";
  {
    // The braces end this object's life before the next language is set; otherwise its destructor
    // would run later, at the end of the test.
    InLanguage in(Language::de);
    EXPECT_EQ(translate_server_text(text),
              "Du hast deinen Benutzernamen vor Kurzem geändert. Die nächste Änderung ist am 05.03.2026 möglich.");
  }
  {
    InLanguage in(Language::ru);
    EXPECT_EQ(translate_server_text(text), "Вы недавно меняли имя пользователя. Следующая смена возможна 05.03.2026.");
  }
  {
    // Japanese has no translation of the sentence: the Portuguese one with the Japanese date.
    InLanguage in(Language::ja);
    EXPECT_EQ(translate_server_text(text), username_prefix + "2026/03/05.");
  }
}

TEST(GroupEventText, Forms) {
  InLanguage in(Language::en);
  struct Case {
    const char* text;
    const char* want;
  };
  // An empty added name still matches, which leaves two spaces in the result. The list of people
  // keeps its Portuguese "e", since only the sentence around it is translated. Without the final
  // dot, or without " ao grupo", the line is returned as it came.
  const Case cases[] = {
      {"Ana saiu do grupo.", "Ana left the group."},
      {"Ana adicionou Beto ao grupo.", "Ana added Beto to the group."},
      {"Ana adicionou  ao grupo.", "Ana added  to the group."},
      {"Ana removeu Beto do grupo.", "Ana removed Beto from the group."},
      {"Ana criou o grupo com Beto, Caio e Duda.", "Ana created the group with Beto, Caio e Duda."},
      {"Ana adicionou Beto ao grupo", "Ana adicionou Beto ao grupo"},
      {"Ana adicionou Beto.", "Ana adicionou Beto."},
      {"", ""},
      {"Oi.", "Oi."},
  };
  for (const Case& c : cases) EXPECT_EQ(group_event_text(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace tegul::i18n
