// Reading JSON text straight into records: error texts and their positions,
// keys, the array form, the nesting budget and whole-document rules.

#include <gtest/gtest.h>

#include "json_fixtures.hpp"

namespace {

using namespace fixtures;
namespace json = tegul::json;

// Both members are C strings, so a text ends at its first NUL byte. An `error` of "ok" stands for
// a successful read.
struct Case {
  const char* text;
  const char* error;
};

// A complete profile object, spliced into larger documents. Some expected columns depend on its
// length, so editing it moves them.
constexpr const char* author = R"({"id":"00112233-4455-6677-8899-aabbccddeeff","username":"ana","status":"online"})";

TEST(JsonRead, SyntaxErrorsNameThePlace) {
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\n\n", "EOF while parsing a value at line 3 column 0"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\t }", "trailing characters at line 2 column 3"},
      {"{},", "trailing characters at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"text\"", "EOF while parsing an object at line 1 column 7"},
      {"{\"text\" 1}", "expected `:` at line 1 column 9"},
      {"{\"text\":\"a\" \"state\":1}", "expected `,` or `}` at line 1 column 13"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{,}", "key must be a string at line 1 column 2"},
      {"{\"text\":\"a\",}", "trailing comma at line 1 column 13"},
      {"{\"text\":\"a\",", "EOF while parsing a value at line 1 column 12"},
      {"{\"text\":", "EOF while parsing a value at line 1 column 8"},
      {"{\"text\":}", "expected value at line 1 column 9"},
      {"{\"text\":\"abc", "EOF while parsing a string at line 1 column 12"},
      {"{\"text\":\"a\\x\"}", "invalid escape at line 1 column 12"},
      {"{\"text\":\"\\ud800\"}", "unexpected end of hex escape at line 1 column 16"},
      {"{\"text\":\"\\ud800\\n\"}", "unexpected end of hex escape at line 1 column 17"},
      {"{\"text\":\"\\udc00\"}", "lone leading surrogate in hex escape at line 1 column 15"},
      {"{\"text\":\"\\ud800\\u0041\"}", "lone leading surrogate in hex escape at line 1 column 21"},
      {"{\"text\":\"\\u12\"}", "invalid escape at line 1 column 15"},
      {"{\"text\":\"\\u12", "EOF while parsing a string at line 1 column 13"},
      {"{\"text\":\"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {"{\"state\":tru}", "expected ident at line 1 column 13"},
      {"{\"state\":nul", "EOF while parsing a value at line 1 column 12"},
      {"{\"state\":01}", "invalid number at line 1 column 11"},
      {"{\"state\":-}", "invalid number at line 1 column 11"},
      {"{\"state\":1.}", "invalid number at line 1 column 12"},
      {"{\"state\":1e+}", "invalid number at line 1 column 13"},
      {"{\"state\":1e999}", "number out of range at line 1 column 14"},
      {"{\"state\":[1 2]}", "expected `,` or `]` at line 1 column 13"},
      {"{\"state\":[1,]}", "trailing comma at line 1 column 13"},
      {"{\"state\":[1", "EOF while parsing a list at line 1 column 11"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(doc_error<Loose>(c.text), c.error) << c.text;
}

TEST(JsonRead, WrongShapesNameWhatWasFoundAndWanted) {
  // A duplicate is reported as soon as the second key is read, before its colon, and a missing
  // field at the closing brace. The first error met wins: the nested author fails at its own brace
  // although channel_id is missing outside it. Both 18446744073709551616, one more than a u64
  // holds, and -0 become floating point and are refused by type. A map where a list belongs is
  // refused before its brace is consumed, so the column is that of the colon.
  const Case cases[] = {
      {"null", "invalid type: unit value, expected struct Message at line 1 column 4"},
      {" \"x\\ty\"", "invalid type: string \"x\\ty\", expected struct Message at line 1 column 7"},
      {"true", "invalid type: boolean `true`, expected struct Message at line 1 column 4"},
      {"-12", "invalid type: integer `-12`, expected struct Message at line 1 column 3"},
      {"4.5e1", "invalid type: floating point `45.0`, expected struct Message at line 1 column 5"},
      {"{}", "missing field `id` at line 1 column 2"},
      {"{\"id\":1,\"id\":2}", "duplicate field `id` at line 1 column 12"},
      {"{\"id\":1, \"id\" :2}", "duplicate field `id` at line 1 column 14"},
      {"{\"id\":\"1\"}", "invalid type: string \"1\", expected u64 at line 1 column 9"},
      {"{\"id\":-1}", "invalid value: integer `-1`, expected u64 at line 1 column 8"},
      {"{\"id\":18446744073709551616}",
       "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 26"},
      {"{\"id\":-0}", "invalid type: floating point `-0.0`, expected u64 at line 1 column 8"},
      {"{\"id\":1,\"channel_id\":5}", "invalid type: integer `5`, expected a formatted UUID string at line 1 column 22"},
      {"{\"id\":1,\"channel_id\":\"x\"}", "UUID parsing failed: invalid character: found `x` at 0 at line 1 column 24"},
      {"{\"id\":1,\"author\":{\"id\":\"00112233445566778899aabbccddeeff\"}}",
       "missing field `username` at line 1 column 58"},
      {"{\"id\":1,\"pinned\":null}", "invalid type: unit value, expected a boolean at line 1 column 21"},
      {"{\"id\":1,\"reactions\":null}", "invalid type: unit value, expected a sequence at line 1 column 24"},
      {"{\"id\":1,\"reactions\":{}}", "invalid type: map, expected a sequence at line 1 column 20"},
      {"{\"id\":1,\"reactions\":[{\"emoji\":\"x\",\"count\":4294967296,\"me\":true}]}",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 52"},
      {"{\"id\":1,\"edited_at\":\"2024-05-01T12:00:00\"}", "premature end of input at line 1 column 41"},
      {"[1]", "invalid length 1, expected struct Message with 8 elements at line 1 column 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(doc_error<Message>(c.text), c.error) << c.text;
}

TEST(JsonRead, RecordTextReadersNameNullAsNull) {
  // The same null reads as `null` through this entry and as `unit value` through read_document;
  // the last two lines show both on one type.
  EXPECT_EQ(text_error<Message>("null"), "invalid type: null, expected struct Message at line 1 column 4");
  EXPECT_EQ(text_error<std::vector<Message>>(" null"), "invalid type: null, expected a sequence at line 1 column 5");
  EXPECT_EQ(doc_error<std::vector<Message>>("null"), "invalid type: unit value, expected a sequence at line 1 column 4");
}

TEST(JsonRead, KeysMatchExactlyInAnyOrderAndUnknownOnesAreSkipped) {
  // The body leaves out `id` so that each variant below can spell and place that key itself.
  const std::string body = std::string(R"("content":"hi","channel_id":"00112233-4455-6677-8899-AABBCCDDEEFF","author":)") + author;
  auto base = json::read_document<Message>("{\"id\":7," + body + "}");
  ASSERT_TRUE(base) << base.error().text();
  EXPECT_EQ(base->id, 7u);
  EXPECT_EQ(base->author.username, "ana");
  EXPECT_FALSE(base->pinned);
  EXPECT_TRUE(base->reactions.empty());
  EXPECT_FALSE(base->edited_at);

  const char* variants[] = {
      "{\"extra\":[1,2,{\"x\":null,\"y\":[[[{}]]]}],\"id\":7,%s}",
      "{%s,\"id\":7,\"extra\":1,\"extra\":\"again\"}",
      "{\"\\u0069d\":7,%s}",
      "{\"Id\":8,\"id\":7,%s,\"edited_at\":null,\"forwarded_from\":null}",
      "{\"id\" : 7 ,\n %s , \"junk\" : 1e999999 }",
  };
  for (const char* v : variants) {
    std::string text = v;
    // Each variant must contain `%s`: if it were absent, find would return npos and replace would
    // throw.
    text.replace(text.find("%s"), 2, body);
    auto m = json::read_document<Message>(text);
    ASSERT_TRUE(m) << text << ": " << m.error().text();
    EXPECT_EQ(*m, *base) << text;
  }
  // Column 165 is the closing brace, so it changes whenever the body or the author text changes
  // length.
  EXPECT_EQ(doc_error<Message>("{\"Id\":7," + body + "}"), "missing field `id` at line 1 column 165");

  // The key map behind the readers.
  EXPECT_EQ(json::field_index<Message>("content"), 3u);
  // A different case or a trailing space is enough to make a key unknown; no trimming or folding
  // takes place.
  EXPECT_EQ(json::field_index<Message>("Id"), std::nullopt);
  EXPECT_EQ(json::field_index<Message>("id "), std::nullopt);
}

TEST(JsonRead, SkippedStringsFollowTheEscapeRulesOfReadStrings) {
  // A value under an unknown key is checked as strictly as one that is kept,
  // so the text readers and the parsed-value reader agree on every document.
  const std::string body = std::string(R"("content":"hi","channel_id":"00112233-4455-6677-8899-AABBCCDDEEFF","author":)") + author;
  // Each of these leaves a surrogate without its partner: alone, before a plain letter, or before
  // an escape that is not a low surrogate.
  for (const char* escape : {"\\ud800", "\\udc00", "\\ud800\\u0041", "\\ud800x", "\\ud800\\n"}) {
    const std::string text = "{\"id\":7," + body + ",\"extra\":\"" + escape + "\"}";
    auto value = json::parse_value(text);
    ASSERT_FALSE(value) << text;
    // The expected text comes from parse_value and is not spelled out, because the point is that
    // the three readers agree in both wording and position.
    EXPECT_EQ(doc_error<Message>(text), value.error().text()) << text;
    EXPECT_EQ(text_error<Message>(text), value.error().text()) << text;
  }
  // A high surrogate followed directly by a low one is valid, so the strict check must let it
  // through.
  const std::string paired = "{\"id\":7," + body + ",\"extra\":\"\\ud83d\\ude00\"}";
  EXPECT_TRUE(json::read_document<Message>(paired));
  EXPECT_TRUE(json::parse_value(paired));
}

TEST(JsonRead, NearMissesOfTheExpectedKey) {
  // Unknown keys close to the next field's name, `bb` and `c ` with a space, must not be taken for
  // it or disturb the fields after them. Where `b` is absent it keeps its default of 7. The last
  // text holds a real tab and a line break, which count as whitespace between tokens.
  const std::pair<const char*, Three> cases[] = {
      {R"({"a":1,"bb":9,"b":2,"c":3})", {1, 2, 3}},
      {R"({"a":1,"b":2,"c ":9,"c":3})", {1, 2, 3}},
      {R"({"a":1,"\u0062":2,"c":3})", {1, 2, 3}},
      {R"({"c":3,"a":1})", {1, 7, 3}},
      {R"({ "a" : 1 , "b"	:2,"c"
:3})", {1, 2, 3}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(json::read_document<Three>(text), want) << text;
  EXPECT_EQ(json::read_document<Hello>(R"({"heartbeat_interva\u006c":5})")->heartbeat_interval, 5u);
  EXPECT_EQ(json::read_document<Hello>(R"({"heartbeat_interval":5})")->heartbeat_interval, 5u);
  // The whole expected name is a prefix of this key, so comparing just that many bytes would
  // accept it wrongly.
  EXPECT_EQ(doc_error<Hello>(R"({"heartbeat_intervals":5})"), "missing field `heartbeat_interval` at line 1 column 25");
}

TEST(JsonRead, ArrayFormTakesFieldsInDeclarationOrder) {
  auto t = json::read_document<Three>("[1,2,3]");
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, (Three{1, 2, 3}));
  // In `[1]` the second field has a default, so the first one that cannot be filled is at index 2,
  // and that is the length reported. Extra elements are not a length error: the fourth is trailing
  // characters, and a comma with nothing after it is a trailing comma. A null does not call up the
  // default.
  const Case cases[] = {
      {"[1]", "invalid length 2, expected struct Three with 3 elements at line 1 column 3"},
      {"[]", "invalid length 0, expected struct Three with 3 elements at line 1 column 2"},
      {"[1,2,3,4]", "trailing characters at line 1 column 8"},
      {"[1,2,3,]", "trailing comma at line 1 column 8"},
      {"[1,2,3", "EOF while parsing a list at line 1 column 6"},
      {"[1,2 3]", "expected `,` or `]` at line 1 column 6"},
      {"[1,null,3]", "invalid type: unit value, expected u32 at line 1 column 7"},
  };
  for (const Case& c : cases) EXPECT_EQ(doc_error<Three>(c.text), c.error) << c.text;
  // The message uses the singular `element` for a record with one field.
  EXPECT_EQ(doc_error<Hello>("[]"), "invalid length 0, expected struct HelloPayload with 1 element at line 1 column 2");

  // Trailing fields that may be left off take none or their default.
  std::string m = std::string("[1,\"00112233445566778899aabbccddeeff\",") + author + ",\"hi\",null]";
  // The five elements end with null for edited_at, and the three fields after it are left off.
  auto msg = json::read_document<Message>(m);
  ASSERT_TRUE(msg) << msg.error().text();
  EXPECT_EQ(msg->content, "hi");
  EXPECT_FALSE(msg->pinned);
  // Without that null the read fails at index 4, although edited_at may be missing from an object.
  EXPECT_EQ(doc_error<Message>(std::string("[1,\"00112233445566778899aabbccddeeff\",") + author + ",\"hi\"]"),
            "invalid length 4, expected struct Message with 8 elements at line 1 column 124");
}

// Wraps the inner text in the given number of arrays: nested(2, "1") is [[1]].
std::string nested(int levels, std::string_view inner = "") {
  return std::string(static_cast<std::size_t>(levels), '[') + std::string(inner) +
         std::string(static_cast<std::size_t>(levels), ']');
}

TEST(JsonRead, NestingStopsAt128Levels) {
  // The record's own object is the first level.
  EXPECT_EQ(doc_error<Loose>("{\"state\":" + nested(126) + "}"), "ok");
  // The object and 127 arrays make 128 levels, one too many. The prefix is 9 bytes long, so column
  // 136 is the bracket that opens the last level.
  EXPECT_EQ(doc_error<Loose>("{\"state\":" + nested(127) + "}"), "recursion limit exceeded at line 1 column 136");
  EXPECT_EQ(doc_error<std::vector<std::vector<int>>>(nested(2, "1")), "ok");

  // Whole-document entries count values skipped under unknown keys; record
  // text readers only check them, however deep.
  EXPECT_EQ(doc_error<Loose>("{\"x\":" + nested(126) + "}"), "ok");
  // The limit falls at the same depth for a skipped value; the shorter key puts the bracket at 5 +
  // 127 = 132.
  EXPECT_EQ(doc_error<Loose>("{\"x\":" + nested(127) + "}"), "recursion limit exceeded at line 1 column 132");
  EXPECT_EQ(text_error<Loose>("{\"x\":" + nested(100000) + "}"), "ok");
  EXPECT_EQ(text_error<Loose>("{\"x\":" + nested(127) + "}"), "ok");
  // A value that is kept still counts against the limit in this reader; only skipped ones are
  // exempt.
  EXPECT_EQ(text_error<Loose>("{\"state\":" + nested(127) + "}"), "recursion limit exceeded at line 1 column 136");
}

TEST(JsonRead, ByteEntriesRequireUtf8InEveryString) {
  EXPECT_EQ(json::read_document_bytes<Loose>("{\"text\":\"caf\xC3\xA9\"}")->text, "café");
  // The cases are a byte that UTF-8 never uses, a lead byte without its continuation, an encoded
  // surrogate, an overlong form and a value above U+10FFFF. The last two show that text under
  // unknown keys, and the keys themselves, are checked as well. Each error is placed at the
  // closing quote, not at the bad byte.
  const Case cases[] = {
      {"{\"text\":\"a\xFF\"}", "invalid unicode code point at line 1 column 12"},
      {"{\"text\":\"\xC3\"}", "invalid unicode code point at line 1 column 11"},
      {"{\"text\":\"\xED\xA0\x80\"}", "invalid unicode code point at line 1 column 13"},
      {"{\"text\":\"\xC0\xAF\"}", "invalid unicode code point at line 1 column 12"},
      {"{\"other\":\"\xF5\x80\x80\x80\"}", "invalid unicode code point at line 1 column 15"},
      {"{\"t\xFF\":1}", "invalid unicode code point at line 1 column 5"},
  };
  for (const Case& c : cases) {
    auto r = json::read_document_bytes<Loose>(c.text);
    EXPECT_EQ(r ? "ok" : r.error().text(), c.error) << c.text;
  }
  // Text entries take text the caller already checked.
  EXPECT_EQ(doc_error<Loose>("{\"text\":\"a\xFF\"}"), "ok");
}

TEST(JsonRead, EscapesAreDecoded) {
  // The raw literals hand the backslashes to the JSON reader untouched. The surrogate pair joins
  // as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes in UTF-8. The NUL is built
  // with a count, because a string made from the literal "\0" would be empty.
  const std::pair<const char*, std::string> cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u00e9\u00E9")", "éé"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("plain")", "plain"},
  };
  for (const auto& [text, value] : cases) {
    auto s = json::read_document<std::string>(text);
    ASSERT_TRUE(s) << text << ": " << s.error().text();
    EXPECT_EQ(*s, value) << text;
  }
}

}  // namespace
