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
  // A letter is not found without the accent that sits on it, nor half a
  // flag; the same letter standing alone further on is.
  EXPECT_EQ(pieces("cafe\u0301 cafe", "cafe"), (P{{"cafe\u0301 ", false}, {"cafe", true}}));
  EXPECT_EQ(pieces("cafe\u0301", "cafe\u0301"), (P{{"cafe\u0301", true}}));
  EXPECT_EQ(pieces("\U0001F1E7\U0001F1F7\U0001F1E7\U0001F1F7", "\U0001F1F7\U0001F1E7"),
            (P{{"\U0001F1E7\U0001F1F7\U0001F1E7\U0001F1F7", false}}));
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

// Which texts are drawn as large emoji: at most ten items, white space
// between emoji counting as one, and only the emoji blocks.
TEST(Text, EmojiOnlyCountsItemsAndRefusesOtherCharacters) {
  const std::string party = "\xF0\x9F\x8E\x89", grin = "\xF0\x9F\x98\x80", thumb = "\xF0\x9F\x91\x8D";
  std::string ten, eleven, six_spaced;
  for (int i = 0; i < 10; ++i) ten += thumb;
  eleven = ten + thumb;
  for (int i = 0; i < 6; ++i) six_spaced += (i ? " " : "") + grin;
  const std::string art = "<:festa:0f0e0d0c-0b0a-4908-8706-050403020100>";
  struct Case {
    std::string text;
    bool want;
  };
  const Case cases[] = {
      {party, true},
      {"  " + party + "  ", true},
      {grin + " " + grin, true},
      {ten, true},
      {eleven, false},
      {six_spaced, false},
      {"\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7", true},  // one flag
      {thumb + " ok", false},
      {art, true},
      {art + "\xF0\x9F\x94\xA5", true},
      {"1\xEF\xB8\x8F\xE2\x83\xA3", false},  // keycap: starts with a digit
      {"\xE2\xAD\x90", false},                 // a star outside the blocks
      {"   ", false},
      {"", false},
  };
  for (const Case& c : cases) {
    records::Message m;
    m.content = c.text;
    EXPECT_EQ(is_emoji_only(m), c.want) << c.text;
  }
  records::Message replied;
  replied.content = party;
  replied.reply_to = records::ReplyPreview{};
  EXPECT_FALSE(is_emoji_only(replied));
  records::Message notice;
  notice.content = party;
  notice.message_type = records::MessageType::notice_1;
  EXPECT_FALSE(is_emoji_only(notice));
}


// Names from outside show every character that would act unseen and stand
// apart as one bidirectional run; letters of any script are left alone.
TEST(Text, IsolatedNamesShowWhatWouldActUnseen) {
  const std::string fsi = "\xE2\x81\xA8", pdi = "\xE2\x81\xA9", replaced = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string shown;  // between the isolate's marks
  };
  const Case cases[] = {
      {"Clube do Livro", "Clube do Livro"},
      {"", ""},
      {"fatura\xE2\x80\xAE" "fdp.exe", "fatura" + replaced + "fdp.exe"},                      // right-to-left override
      {"a\xE2\x80\xAA" "b\xE2\x80\xAB" "c\xE2\x80\xAC" "d\xE2\x80\xAD" "e", "a" + replaced + "b" + replaced + "c" + replaced + "d" + replaced + "e"},
      {"x\xE2\x81\xA6" "y\xE2\x81\xA7" "z\xE2\x81\xA8" "w\xE2\x81\xA9", "x" + replaced + "y" + replaced + "z" + replaced + "w" + replaced},
      {"nota\r\nfiscal.pdf", "nota" + replaced + replaced + "fiscal.pdf"},
      {"tab\tnull\x01" "del\x7F", "tab" + replaced + "null" + replaced + "del" + replaced},
      {"c1\xC2\x85", "c1" + replaced},
      // Right-to-left names stay as written, marks and all.
      {"\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF", "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF"},                              // Arabic
      {"\xD7\xA9\xD7\xA8\xD7\x94\xE2\x80\x8F", "\xD7\xA9\xD7\xA8\xD7\x94\xE2\x80\x8F"},                  // Hebrew and a mark
      {"Ana \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", "Ana \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"},  // a joined emoji
  };
  for (const Case& c : cases) EXPECT_EQ(isolated_name(c.name), fsi + c.shown + pdi) << c.name;
}

// A view lays out a long text only up to its limit, cut between characters
// and marked with "…"; a text within the limit is the text itself.
TEST(Text, AShownTextStopsAtItsLimit) {
  std::string cut;
  const std::string short_text = "bom dia";
  EXPECT_EQ(shown_text(short_text, cut).data(), short_text.data()) << "not copied";
  const std::string exact(shown_text_chars, 'a');
  EXPECT_EQ(shown_text(exact, cut), exact);
  std::string accented;
  for (std::size_t i = 0; i < 10; ++i) accented += "\xC3\xA1";
  EXPECT_EQ(shown_text(accented, cut, 4), "\xC3\xA1\xC3\xA1\xC3\xA1\xC3\xA1\xE2\x80\xA6");
  const std::string huge(1 << 20, 'b');
  EXPECT_EQ(shown_text(huge, cut), std::string(shown_text_chars, 'b') + "\xE2\x80\xA6");
}

// A preview's text on one line: each line break, of any kind, is one space,
// a CR LF pair too; other white space and every other character stay.
TEST(Text, OnOneLineEachLineBreakIsOneSpace) {
  const struct {
    std::string text, want;
  } cases[] = {
      {"um\ndois", "um dois"},
      {"um\r\ndois\r\n", "um dois "},
      {"um\r\rdois", "um  dois"},
      {"um\n\ndois", "um  dois"},
      {"um\xE2\x80\xA8" "dois\xE2\x80\xA9" "tr\xC3\xAAs", "um dois tr\xC3\xAAs"},
      {"um\xC2\x85\v\f", "um   "},
      {"tab\taqui\xC2\xA0" "e\xE2\x80\x8Bzero", "tab\taqui\xC2\xA0" "e\xE2\x80\x8Bzero"},
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ol\xC3\xA1", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ol\xC3\xA1"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(on_one_line(c.text), c.want) << ::testing::PrintToString(c.text);
}

// Text cut to a limit, with or without the mark, keeps what a reader sees as
// one character whole: a flag, an emoji with its skin tone, a keycap, a
// letter and its accent, a line's CR LF.
TEST(Text, CuttingToALimitNeverSplitsWhatReadsAsOneCharacter) {
  const struct {
    std::string text;
    std::size_t limit;
    std::string kept;
  } cases[] = {
      {"ab\U0001F1E7\U0001F1F7", 3, "ab"},
      {"ab\U0001F1E7\U0001F1F7\U0001F1E7\U0001F1F7", 5, "ab\U0001F1E7\U0001F1F7"},
      {"\U0001F44D\U0001F3FD!", 1, ""},
      {"1\uFE0F\u20E3 2", 2, ""},
      {"cafe\u0301", 4, "caf"},
      {"a\r\nb", 2, "a"},
      {"abc", 2, "ab"},
      {"\xC3\xA1\xC3\xA1\xC3\xA1", 2, "\xC3\xA1\xC3\xA1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncate_chars(c.text, c.limit), c.kept) << c.text;
    std::string in_place = c.text;
    cut_chars(in_place, c.limit);
    EXPECT_EQ(in_place, c.kept) << c.text;
    std::string cut;
    EXPECT_EQ(shown_text(c.text, cut, c.limit), c.kept + "\xE2\x80\xA6") << c.text;
  }
}

}  // namespace
}  // namespace tegul::chat
