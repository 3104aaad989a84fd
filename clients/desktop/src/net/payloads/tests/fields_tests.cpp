// The field types and lists that every record is built from, read from JSON
// text and from parsed values alike.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "outcome.hpp"

namespace {
using namespace payloads_tests;
using tegul::json::Time;
using tegul::json::Uuid;
using tegul::json::Value;

// Checks the readers for single fields and for lists: UUIDs, integers, booleans, optional strings,
// times, vectors and pairs. Most failing cases go through both_paths, which reads the same JSON as
// text and as a parsed value and gives the one message expected of both. from_text_value is used
// where the resulting value itself matters. Faults that depend on a position in the text are
// checked with read_text or read_document instead, since their messages end in a line and column.
struct Row {
  std::string json;
  std::string expected;  // "ok" or the message both paths give
};

TEST(FieldReaders, ReadUuidsInTheirFourSpellings) {
  const auto want = Uuid::parse("00112233-4455-6677-8899-aabbccddeeff");
  ASSERT_TRUE(want);
  // The four spellings are hyphenated, 32 bare digits, in braces and with the urn:uuid: prefix.
  // Upper case is accepted for the digits and for the prefix.
  for (const char* s : {"\"00112233-4455-6677-8899-aabbccddeeff\"", "\"00112233-4455-6677-8899-AABBCCDDEEFF\"",
                        "\"00112233445566778899aabbccddeeff\"", "\"{00112233-4455-6677-8899-aabbccddeeff}\"",
                        "\"URN:UUID:00112233-4455-6677-8899-aabbccddeeff\""}) {
    auto r = from_text_value<Uuid>(s);
    ASSERT_TRUE(r) << s;
    EXPECT_EQ(*r, *want) << s;
    EXPECT_EQ(both_paths<Uuid>(s), "ok") << s;
  }
  // Which reason a string with several faults gives is the decoder's choice.
  for (const char* s : {"\"{00112233445566778899aabbccddeeff}\"", "\" 00112233-4455-6677-8899-aabbccddeeff\"",
                        "\"00112233-4455-6677-8899-aabbccddeeff \"", "\"0011-2233-4455-6677-8899aabbccddeeff\""}) {
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the prefix; the reason after it is left open.
    EXPECT_EQ(both_paths<Uuid>(s).rfind("UUID parsing failed: ", 0), 0u) << s;
  }
  // The position counts from zero inside the string, without the JSON quotes: the last of the 36
  // characters is at 35.
  const Row rows[] = {
      {"\"00112233-4455-6677-8899-aabbccddeefg\"", "UUID parsing failed: invalid character: found `g` at 35"},
      {"5", "invalid type: integer `5`, expected a formatted UUID string"},
  };
  for (const Row& r : rows) EXPECT_EQ(both_paths<Uuid>(r.json), r.expected) << r.json;
}

TEST(FieldReaders, TakeOnlyIntegersWithinTheirWidth) {
  EXPECT_EQ(*from_text_value<std::uint64_t>("18446744073709551615"), 18446744073709551615u);
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the plain negative
  // literal would have a wider type.
  EXPECT_EQ(*from_text_value<std::int32_t>("-2147483648"), -2147483647 - 1);
  // One above the largest u64 no longer fits an integer and is read as a floating point number,
  // hence a type error and not a range error. For the same reason 42.0 and 1e3 are refused
  // although they are whole. -1 is an integer, so only its value is wrong.
  const std::pair<std::string, std::string> u64_rows[] = {
      {"18446744073709551616", "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {"\"42\"", "invalid type: string \"42\", expected u64"},
      {"42.0", "invalid type: floating point `42.0`, expected u64"},
      {"1e3", "invalid type: floating point `1000.0`, expected u64"},
      {"-1", "invalid value: integer `-1`, expected u64"},
  };
  for (const auto& [json, want] : u64_rows) EXPECT_EQ(both_paths<std::uint64_t>(json), want) << json;
  // These numbers are valid integers but too wide for the field, so they are refused with their
  // value shown and never wrapped: 256 does not become 0.
  EXPECT_EQ(both_paths<std::uint8_t>("256"), "invalid value: integer `256`, expected u8");
  EXPECT_EQ(both_paths<std::uint8_t>("-1"), "invalid value: integer `-1`, expected u8");
  EXPECT_EQ(both_paths<std::uint32_t>("4294967296"), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(both_paths<std::int32_t>("2147483648"), "invalid value: integer `2147483648`, expected i32");
  EXPECT_EQ(both_paths<bool>("1"), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(both_paths<bool>("\"true\""), "invalid type: string \"true\", expected a boolean");
  // An optional turns only null into an empty value; a value of the wrong kind is still an error.
  EXPECT_EQ(both_paths<std::optional<std::string>>("0"), "invalid type: integer `0`, expected a string");
  EXPECT_EQ(*from_text_value<std::optional<std::string>>("null"), std::nullopt);
}

TEST(FieldReaders, ReadTimesInEveryLenientSpellingAsUtc) {
  const auto want = Time::parse("2024-03-01T10:00:00Z");
  ASSERT_TRUE(want);
  // Each spelling names the same moment: 12:00 at +02:00 and 08:00 at -02:00 are both 10:00 UTC.
  // The bytes E2 88 92 are U+2212, the minus sign, accepted in place of a hyphen. That literal is
  // split in two because a hex escape takes in all hex digits that follow, so "\x92" would swallow
  // the "02".
  for (const char* s : {"2024-03-01T12:00:00+02:00", "2024-03-01 10:00:00Z", "2024-03-01t10:00:00z",
                        "2024-03-01T10:00:00 UTC", "2024-03-01T12:00:00+0200", "2024-03-01T08:00:00\xE2\x88\x92"
                        "02:00", "2024-03-01T10:00:00Z ", "2024-3-1T10:0:00Z"}) {
    std::string quoted = "\"";
    // Plain quoting is enough because none of the spellings contains a quote or a backslash.
    quoted.append(s).push_back('"');
    auto r = from_text_value<Time>(quoted);
    ASSERT_TRUE(r) << s << ": " << r.error().text();
    EXPECT_EQ(*r, *want) << s;
  }
  // Digits beyond the ninth are cut off, not rounded: rounding .123456789999 would give 123456790.
  EXPECT_EQ(from_text_value<Time>("\"2024-03-01T10:00:00.123456789999Z\"")->nanos, 123456789u);
  // The fraction is scaled to nanoseconds, so .5 is 500000000 and not 5.
  EXPECT_EQ(from_text_value<Time>("\"2024-03-01T10:00:00.5Z\"")->nanos, 500000000u);
  // An offset is required, and it needs its minutes: +02 ends too early although +0200 is accepted
  // above. February 30 is out of range even in 2024, a leap year.
  const Row rows[] = {
      {"\"2024-03-01T10:00:00.Z\"", "input contains invalid characters"},
      {"\"2024-03-01T10:00:00\"", "premature end of input"},
      {"\"2024-03-01T10:00:00+02\"", "premature end of input"},
      {"\"2024-03-01T10:00:00Zx\"", "trailing input"},
      {"\"2024-03-01T10:00:00+24:00\"", "input is out of range"},
      {"\"2024-02-30T10:00:00Z\"", "input is out of range"},
      {"1", "invalid type: integer `1`, expected an RFC 3339 formatted date and time string"},
  };
  for (const Row& r : rows) EXPECT_EQ(both_paths<Time>(r.json), r.expected) << r.json;
}

TEST(ListReaders, ReadWholeListsOrFailOnTheFirstBadElement) {
  // An empty list is a valid result; null, in the rows below, is not taken as one.
  EXPECT_TRUE(from_text_value<std::vector<Uuid>>("[]")->empty());
  const Row rows[] = {
      {R"(["a","b"])", "ok"},
      {R"(["a",1,"c"])", "invalid type: integer `1`, expected a string"},
      {"null", "invalid type: null, expected a sequence"},
      {R"({"a":"b"})", "invalid type: map, expected a sequence"},
  };
  for (const Row& r : rows) EXPECT_EQ(both_paths<std::vector<std::string>>(r.json), r.expected) << r.json;

  // Syntax faults of the text form carry their place.
  const Row text_rows[] = {
      {R"(["a","b",])", "trailing comma at line 1 column 10"},
      {R"(["a" "b"])", "expected `,` or `]` at line 1 column 6"},
      {R"(["a","b")", "EOF while parsing a list at line 1 column 8"},
  };
  // Broken syntax never becomes a parsed value, so these rows can use only the text reader.
  for (const Row& r : text_rows) {
    EXPECT_EQ(outcome(tegul::json::read_text<std::vector<std::string>>(r.json)), r.expected) << r.json;
  }
  // A whole answer allows only blanks after its list.
  EXPECT_EQ(outcome(tegul::json::read_document<std::vector<std::string>>(" [\"a\"] \n")), "ok");
  // The x sits at column 7, after the list's five bytes and a blank.
  EXPECT_EQ(outcome(tegul::json::read_document<std::vector<std::string>>("[\"a\"] x")),
            "trailing characters at line 1 column 7");
}

TEST(ListReaders, AllowAHundredAndTwentySevenOpenArrays) {
  // Gives n opening brackets followed by n closing ones, so the depth equals n and the nth opening
  // bracket is at column n.
  auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_EQ(outcome(tegul::json::read_text<std::vector<Value>>(nested(127))), "ok");
  // The outermost array, read by the vector itself, counts towards the limit as well: the error
  // falls on the 128th bracket.
  EXPECT_EQ(outcome(tegul::json::read_text<std::vector<Value>>(nested(128))),
            "recursion limit exceeded at line 1 column 128");
}

TEST(ListReaders, ReadHeaderPairsOfExactlyTwoTexts) {
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(both_paths<Pair>(R"(["Accept","text/plain"])"), "ok");
  // Too few elements is an error about the length, the same on both paths.
  EXPECT_EQ(both_paths<Pair>(R"(["Accept"])"), "invalid length 1, expected a tuple of size 2");
  // After the second text only a closing bracket may follow. A third element is reported at its
  // first byte, column 10, and a comma with nothing after it gets its own message.
  EXPECT_EQ(outcome(tegul::json::read_text<Pair>(R"(["a","b","c"])")), "trailing characters at line 1 column 10");
  EXPECT_EQ(outcome(tegul::json::read_text<Pair>(R"(["a","b",])")), "trailing comma at line 1 column 10");
  EXPECT_EQ(both_paths<Pair>(R"({"a":"b"})"), "invalid type: map, expected a tuple of size 2");
}

}  // namespace
