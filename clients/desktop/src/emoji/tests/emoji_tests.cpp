/*
 * Checks folding, parsing, the built-in data, searching and the recent list. Parser tests use
 * small literal texts with malformed lines among the good ones, while search tests run on the
 * built-in catalogue and so depend on its wording. Tests that need English or Japanese create an
 * InLanguage before they search or ask for a name, since both read the current language; the
 * Portuguese ones set none and rely on the current language being Portuguese.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "emoji/emoji.hpp"
#include "i18n/language.hpp"
#include "in_language.hpp"

namespace tegul::emoji {
namespace {

using i18n::Language;

using i18n::testing::InLanguage;

// Uses the display name, so the expected strings must be in the language current at the time of
// the call.
std::vector<std::string> names_of(const std::vector<const EmojiEntry*>& found) {
  std::vector<std::string> names;
  for (const EmojiEntry* e : found) names.emplace_back(emoji_display_name(*e));
  return names;
}

TEST(FoldForSearch, Cases) {
  EXPECT_EQ(fold_for_search("Ação"), "acao");
  EXPECT_EQ(fold_for_search("Straße"), "strasse");
  EXPECT_EQ(fold_for_search("ЁЖ"), "еж");
  // These letters are outside the folding list and must come through unchanged.
  EXPECT_EQ(fold_for_search("ñå"), "ñå");
  EXPECT_EQ(fold_for_search("ÀÉÎÕÜ Ç"), "aeiou c");
}

TEST(EmojiCatalogue, ParsesLinesGroupsAndVersions) {
  const char* text =
      "# fonte\r\n"
      "@Carinhas\t😀\r\n"
      "😀\trosto risonho\tfeliz riso\t1.0\r\n"
      "😀 sem tab\r\n"
      "🙂\tsó o nome\r\n"
      "\r\n"
      "@Pessoas\r\n"
      "👋\tmão\taceno\t+0.6\t👋🏻 👋🏿\tfica de fora\n"
      "🫨\trosto tremendo\t\t15.256\n"
      "🫩\tcansado\t\t16\n"
      "🪉\tharpa\t\tx.1.2\n";
  EmojiCatalogue c = emoji_catalogue_parse(text);
  // Six of the lines are entries: the comment, the two headers, the blank line and the one without
  // a tab add none.
  ASSERT_EQ(c.entries.size(), 6u);
  ASSERT_EQ(c.groups.size(), 2u);
  EXPECT_EQ(c.groups[0].name, "Carinhas");
  EXPECT_EQ(c.groups[0].icon, "😀");
  EXPECT_EQ(c.groups[0].begin, 0u);
  EXPECT_EQ(c.groups[0].end, 2u);
  EXPECT_EQ(c.groups[1].name, "Pessoas");
  EXPECT_EQ(c.groups[1].icon, "");
  EXPECT_EQ(c.groups[1].end, 6u);
  EXPECT_EQ(c.entries[0].search, "rosto risonho feliz riso");
  const EmojiEntry& name_only = c.entries[1];
  // The trailing space is the separator that search_text writes before the empty keywords.
  EXPECT_EQ(name_only.search, "so o nome ");
  EXPECT_EQ(name_only.version_major, 0);
  EXPECT_TRUE(name_only.skins.empty());
  EXPECT_EQ(c.entries[2].version_major, 0);
  EXPECT_EQ(c.entries[2].version_minor, 6);
  // The text after the fifth tab is a sixth field and must not end up among the skins.
  EXPECT_EQ(c.entries[2].skins, (std::vector<std::string>{"👋🏻", "👋🏿"}));
  EXPECT_EQ(c.entries[3].version_major, 15);
  EXPECT_EQ(c.entries[3].version_minor, 0);  // 256 is not a byte
  EXPECT_EQ(c.entries[4].version_major, 16);
  EXPECT_EQ(c.entries[4].version_minor, 0);
  EXPECT_EQ(c.entries[5].version_major, 0);
  // The unreadable major part becomes 0 without spoiling the minor part, and the third part is
  // ignored.
  EXPECT_EQ(c.entries[5].version_minor, 1);
}

TEST(EmojiNames, ParseKeepsTheLastLine) {
  EmojiNameTable t = emoji_names_parse("# cldr\n😀\tgrinning\tface\r\n😀\tGrinning Face\tHappy\n🙂\n🙃\tupside\n");
  // Five data lines give two names: the second "😀" line replaces the first, and "🙂" has no tab and
  // is skipped. The comment line adds nothing.
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t.at("😀").name, "Grinning Face");
  EXPECT_EQ(t.at("😀").search, "grinning face happy");
  EXPECT_EQ(t.at("🙃").search, "upside ");
}

TEST(BuiltInData, EveryLanguageNamesTheWholeCatalogue) {
  const EmojiCatalogue& c = emoji_catalogue();
  EXPECT_GT(c.entries.size(), 1800u);
  ASSERT_EQ(c.groups.size(), 9u);
  EXPECT_EQ(c.groups.front().name, "Carinhas e emoções");
  EXPECT_EQ(c.groups.back().name, "Bandeiras");
  EXPECT_EQ(c.groups.back().end, c.entries.size());
  // A table keeps one name per distinct emoji, so a repeated line in a language's text would make
  // its size fall short here.
  for (std::uint8_t l = 1; l <= 6; ++l) EXPECT_EQ(emoji_names(l).size(), c.entries.size()) << int(l);
  EXPECT_TRUE(emoji_names(0).empty());
  EXPECT_TRUE(emoji_names(7).empty());
  InLanguage in(Language::en);
  EXPECT_EQ(emoji_display_name(c.entries.front()), "grinning face");
}

TEST(EmojiSearch, PortugueseNamesFirst) {
  const EmojiCatalogue& c = emoji_catalogue();
  auto found = emoji_search(c, "gato");
  ASSERT_GE(found.size(), 3u);
  auto names = names_of(found);
  // Names beginning with the word first (the cat and the black cat), then the
  // cat faces that have it among their keywords, each part in catalogue order.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "gato");
  EXPECT_EQ(names[1], "gato preto");
  EXPECT_TRUE(std::find(names.begin() + 2, names.end(), "rosto de gato") != names.end());
  for (std::size_t i = 2; i < found.size(); ++i) EXPECT_FALSE(found[i]->folded_name.starts_with("gato")) << names[i];
  // Spaces and case vanish in query_words, so the same pointers must come back in the same order.
  EXPECT_EQ(emoji_search(c, "  Gato  "), found);
  // A query of white space alone has no words and finds nothing, rather than matching the whole
  // catalogue.
  EXPECT_TRUE(emoji_search(c, " \t ").empty());
  EXPECT_EQ(emoji_search(c, "a").size(), max_search_results);
}

TEST(EmojiSearch, EnglishAndTwoWords) {
  InLanguage in(Language::en);
  const EmojiCatalogue& c = emoji_catalogue();
  auto found = emoji_search(c, "cat");
  auto names = names_of(found);
  ASSERT_FALSE(names.empty());
  // Counts the run of names that begin with "cat"; after it no such name may appear, which proves
  // the two-part order.
  std::size_t leading = 0;
  while (leading < names.size() && names[leading].starts_with("cat")) ++leading;
  EXPECT_GE(leading, 2u);
  for (std::size_t i = leading; i < names.size(); ++i) EXPECT_FALSE(names[i].starts_with("cat")) << names[i];
  EXPECT_TRUE(std::find(names.begin() + leading, names.end(), "grinning cat") != names.end());
  // Each hit must have "cat" at the start of its search text or right after a space, the same rule
  // emoji_search applies outside Japanese.
  for (const EmojiEntry* e : found) {
    SearchFields f = emoji_search_fields(*e);
    EXPECT_TRUE(f.search.starts_with("cat") || f.search.find(" cat") != std::string_view::npos) << e->emoji;
  }
  auto black = names_of(emoji_search(c, "cat black"));
  EXPECT_TRUE(std::find(black.begin(), black.end(), "black cat") != black.end());
  // "cat face" matches "cat" but has no word beginning with "black", so one matching word out of
  // two is not enough.
  EXPECT_TRUE(std::find(black.begin(), black.end(), "cat face") == black.end());
  // A word must begin a search word: "at" finds no cat.
  auto at = names_of(emoji_search(c, "at"));
  EXPECT_TRUE(std::find(at.begin(), at.end(), "cat face") == at.end());
}

TEST(EmojiSearch, JapaneseMatchesInsideWords) {
  InLanguage in(Language::ja);
  auto found = emoji_search(emoji_catalogue(), "笑");
  ASSERT_FALSE(found.empty());
  bool inside = false;
  for (const EmojiEntry* e : found) {
    SearchFields f = emoji_search_fields(*e);
    EXPECT_NE(f.search.find("笑"), std::string_view::npos);
    // Walks the space-separated pieces, looking for one that holds the character after its
    // beginning.
    for (std::string_view rest = f.search; !rest.empty();) {
      std::string_view piece = rest.substr(0, rest.find(' '));
      if (piece.find("笑") != std::string_view::npos && !piece.starts_with("笑")) inside = true;
      // Skips the piece and its space; the minimum keeps the last piece, which has no space after
      // it, from removing too much.
      rest.remove_prefix(std::min(rest.size(), piece.size() + 1));
    }
  }
  EXPECT_TRUE(inside);
}

TEST(RecentList, Push) {
  std::vector<std::string> list{"b", "a", "c"};
  recent_list_push(list, "a", 3);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));
  // The list is already full, so the new text pushes out the last one, "c".
  recent_list_push(list, "d", 3);
  EXPECT_EQ(list, (std::vector<std::string>{"d", "a", "b"}));
  std::vector<std::string> repeated{"x", "y", "x"};
  recent_list_push(repeated, "x", 24);
  EXPECT_EQ(repeated, (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace tegul::emoji
