#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

using Kind = MessageSegment::Kind;

// The segments as (kind letter, text, url) for readable comparisons.
struct Seg {
  char kind;
  std::string text;
  std::string url;
  friend bool operator==(const Seg&, const Seg&) = default;
};
std::ostream& operator<<(std::ostream& os, const Seg& s) { return os << s.kind << '[' << s.text << "]<" << s.url << '>'; }

std::vector<Seg> segments(std::string_view text) {
  std::vector<Seg> out;
  for (const auto& s : message_segments(text)) {
    const char k = s.kind == Kind::link ? 'L' : s.kind == Kind::mention ? 'M' : 'P';
    out.push_back({k, std::string(s.text), s.url});
  }
  return out;
}

TEST(MessageText, LinksLeaveTheirBracketsAndPunctuationOutside) {
  struct Case {
    const char* text;
    std::vector<Seg> want;
  };
  const Case cases[] = {
      {"(veja https://a.org/x_(y).)",
       {{'P', "(veja ", ""}, {'L', "https://a.org/x_(y)", "https://a.org/x_(y)"}, {'P', ".)", ""}}},
      {"https://a.org/x) e", {{'L', "https://a.org/x", "https://a.org/x"}, {'P', ") e", ""}}},
      {"https://a.org/x]", {{'L', "https://a.org/x", "https://a.org/x"}, {'P', "]", ""}}},
      {"[www.a.org]", {{'P', "[", ""}, {'L', "www.a.org", "https://www.a.org"}, {'P', "]", ""}}},
      {"HTTPS://A.org!?", {{'L', "HTTPS://A.org", "HTTPS://A.org"}, {'P', "!?", ""}}},
      {"\"'<https://a.org>'", {{'P', "\"'<", ""}, {'L', "https://a.org", "https://a.org"}, {'P', ">'", ""}}},
      {"http://localhost:8080/x", {{'L', "http://localhost:8080/x", "http://localhost:8080/x"}}},
      {"http://localhost:80a/x", {{'P', "http://localhost:80a/x", ""}}},
      {"https://eu@a.org https://.a.org https://a.org. https://intranet https://",
       {{'P', "https://eu@a.org https://.a.org ", ""},
        {'L', "https://a.org", "https://a.org"},
        {'P', ". https://intranet https://", ""}}},
      {"((((", {{'P', "((((", ""}}},
      {"dois https://a.org https://b.org",
       {{'P', "dois ", ""}, {'L', "https://a.org", "https://a.org"}, {'P', " ", ""}, {'L', "https://b.org", "https://b.org"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(segments(c.text), c.want) << c.text;
}

TEST(MessageText, ALinkIsAtMost2048Bytes) {
  const std::string head = "https://a.org/";
  const std::string fits = head + std::string(2048 - head.size(), 'x');
  const std::string over = fits + "x";
  ASSERT_EQ(segments(fits).size(), 1u);
  EXPECT_EQ(segments(fits)[0].kind, 'L');
  EXPECT_EQ(segments(over), (std::vector<Seg>{{'P', over, ""}}));
}

TEST(MessageText, MentionsStartAfterWhiteSpaceAndDropTrailingStops) {
  struct Case {
    const char* text;
    std::vector<Seg> want;
  };
  const Case cases[] = {
      {"oi @ana.", {{'P', "oi ", ""}, {'M', "@ana", ""}, {'P', ".", ""}}},
      {"@ana_b.c!", {{'M', "@ana_b.c", ""}, {'P', "!", ""}}},
      {"@ @... a@b", {{'P', "@ @... a@b", ""}}},
      {"linha\n@joão", {{'P', "linha\n", ""}, {'M', "@joão", ""}}},
      {"@@bia", {{'P', "@@bia", ""}}},
      {"veja https://a.org/@x e @bia",
       {{'P', "veja ", ""}, {'L', "https://a.org/@x", "https://a.org/@x"}, {'P', " e ", ""}, {'M', "@bia", ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(segments(c.text), c.want) << c.text;
}

TEST(MessageText, FindMatchesAreCaseInsensitiveAndNeverSplitACharacter) {
  auto pieces = [](std::string_view text, std::string_view query) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& f : split_find_matches(text, query)) out.emplace_back(std::string(f.text), f.matched);
    return out;
  };
  using P = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(pieces("Olá OLÁ olá", "olá"), (P{{"Olá", true}, {" ", false}, {"OLÁ", true}, {" ", false}, {"olá", true}}));
  EXPECT_EQ(pieces("aaaa", "aa"), (P{{"aa", true}, {"aa", true}}));
  EXPECT_EQ(pieces("abc", ""), (P{{"abc", false}}));
  EXPECT_EQ(pieces("abc", "x"), (P{{"abc", false}}));
  // Lower case of U+0130 is longer than the letter itself: nothing is marked.
  EXPECT_EQ(pieces("\u0130stanbul ist", "ist"), (P{{"\u0130stanbul ist", false}}));
}

TEST(MessageText, CodeFencesCutTheTextIntoBlocks) {
  using K = TextBlock::Kind;
  struct Case {
    const char* text;
    std::vector<TextBlock> want;
  };
  const Case cases[] = {
      {"```cpp\nint x;\n```", {{K::code, "int x;"}}},
      {"```a b\nc\n```", {{K::code, "a b\nc"}}},
      {"```sem quebra```", {{K::code, "sem quebra"}}},
      {"```cpp\r\nx\r\n```", {{K::code, "cpp\r\nx\r"}}},
      {"antes ```aberto", {{K::text, "antes ```aberto"}}},
      {"oi\n```\nx\n```\ntchau", {{K::text, "oi\n"}, {K::code, "x"}, {K::text, "\ntchau"}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_code_blocks(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace tegul::chat
