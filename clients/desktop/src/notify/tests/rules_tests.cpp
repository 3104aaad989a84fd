#include "notify/rules.hpp"

#include <gtest/gtest.h>

#include "models/uuid.hpp"

namespace tegul::notify {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(NotificationPreview, OneLineOfAtMost140Characters) {
  const std::string token = "<:gatinho_feliz:7f1c2a3e-0b4d-4c5e-9f60-718293a4b5c6>";
  const struct {
    std::string text;
    std::string preview;
  } cases[] = {
      {"", ""},
      {" \n\t\u00a0 ", ""},
      {"  oi\n\n\t   tudo  bem \u2003", "oi tudo bem"},
      {repeat("a", 200), repeat("a", 140) + "…"},
      {repeat("a", 140), repeat("a", 140)},
      {repeat("a", 141), repeat("a", 140) + "…"},
      {repeat("a", 140) + "   \n", repeat("a", 140)},
      // The space that would be the 140th character stays, then the mark.
      {repeat("a", 139) + "  b", repeat("a", 139) + " …"},
      {repeat("a", 140) + " b", repeat("a", 140) + "…"},
      // Emoji beyond the first plane count as one character each.
      {repeat("\U0001F600", 141), repeat("\U0001F600", 140) + "…"},
      // A custom emoji costs its name and two colons.
      {repeat("a", 120) + " " + token, repeat("a", 120) + " :gatinho_feliz:"},
      {"<:quebrado:nada>", "<:quebrado:nada>"},
  };
  for (const auto& c : cases) EXPECT_EQ(notification_preview_text(c.text), c.preview) << c.text;
}

// The cut never leaves part of what a reader sees as one character: the
// whole of it goes, and the mark follows what is left.
TEST(NotificationPreview, TheCutKeepsFlagsEmojiSequencesAndAccentsWhole) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";  // seven scalars
  const std::string flag = "\U0001F1E7\U0001F1F7";
  const std::string thumb = "\U0001F44D\U0001F3FD";  // with a skin tone
  const std::string keycap = "1\uFE0F\u20E3";
  const struct {
    std::string text;
    std::string preview;
  } cases[] = {
      {repeat("x", 136) + family + " fim", repeat("x", 136) + "…"},
      {repeat("x", 133) + family + " fim", repeat("x", 133) + family + "…"},
      {repeat("y", 139) + flag + flag, repeat("y", 139) + "…"},
      {repeat("y", 138) + flag + flag, repeat("y", 138) + flag + "…"},
      {repeat("z", 139) + thumb, repeat("z", 139) + "…"},
      {repeat("z", 138) + keycap, repeat("z", 138) + "…"},
      {repeat("e", 139) + "e\u0301x", repeat("e", 139) + "…"},
      // A space with a mark after it is one character too.
      {repeat("a", 139) + " \u0301x", repeat("a", 139) + "…"},
  };
  for (const auto& c : cases) EXPECT_EQ(notification_preview_text(c.text), c.preview) << c.text;
}

TEST(MentionsUser, TheNameAfterAtAsAWholeWord) {
  const struct {
    std::string_view text;
    std::string_view name;
    bool mentioned;
  } cases[] = {
      {"@ana", "ana", true},
      {"oi @ana, tudo bem?", "ana", true},
      {"OI @ANA", "ana", true},
      {"oi @ana", "AnA", true},
      {"fala @ana.", "ana", true},
      {"fala @ana. e aí", "ana", true},
      {"fala @ana.-", "ana", true},
      {"veja @ana.com", "ana", false},
      {"veja @ana._x", "ana", false},
      {"ana@ana.com", "ana", false},
      {"x_@ana", "ana", false},
      {"é@ana", "ana", false},
      {"\u00b2@ana", "ana", false},  // a superscript digit is a number
      {"(@ana)", "ana", true},
      {"@anab", "ana", false},
      {"@ana_b", "ana", false},
      {"@ana-b", "ana", false},
      {"@ana\u00e9", "ana", false},
      {"@ana1", "ana", false},
      {"@ana\u2074", "ana", false},
      // The first occurrence fails at its end, the later one is the mention.
      {"@anab e @ana", "ana", true},
      {"@jos\u00c9 chegou", "jos\u00e9", true},
      // Greek final sigma: lower-cased by its place in the word on both sides.
      {"@\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3", "\u03bf\u03b4\u03c5\u03c3\u03c3\u03b5\u03c5\u03c2", true},
      {"", "ana", false},
      // No user name: a lone "@" or any "@word" mentions nobody.
      {"até @ 5", "", false},
      {"@", "", false},
      {"@ana", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(mentions_user(c.text, c.name), c.mentioned) << c.text << " / " << c.name;
}

}  // namespace
}  // namespace tegul::notify
