// Field readers: UUID text, RFC 3339 times, integer widths, enumerations,
// optional values, lists, pairs and maps.

#include <gtest/gtest.h>

#include <cctype>

#include "json_fixtures.hpp"

namespace {

using namespace fixtures;
namespace json = tegul::json;

TEST(JsonFields, UuidSpellings) {
  const json::Uuid want = *json::Uuid::parse("00112233-4455-6677-8899-aabbccddeeff");
  // Hyphenated, plain, braced and URN forms all give the same value. Letter case matters neither
  // in the digits nor in the `urn:uuid:` prefix.
  const char* accepted[] = {
      "00112233-4455-6677-8899-aabbccddeeff", "00112233-4455-6677-8899-AABBCCDDEEFF",
      "00112233445566778899aabbccddeeff",     "{00112233-4455-6677-8899-aabbccddeeff}",
      "URN:UUID:00112233-4455-6677-8899-aabbccddeeff", "urn:uuid:00112233-4455-6677-8899-AabbccddeefF",
  };
  for (const char* s : accepted) {
    auto u = json::Uuid::parse(s);
    ASSERT_TRUE(u) << s << ": " << u.error();
    EXPECT_EQ(*u, want) << s;
  }
  EXPECT_EQ(want.to_string(), "00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_TRUE(json::Uuid::parse("00000000-0000-0000-0000-000000000000")->is_nil());

  // Braces are accepted around the hyphenated form only. Positions and group numbers count from 0,
  // and an opening brace counts as a position, so the same bad `g` is at 35 without braces and at
  // 36 with them. A bad character is reported ahead of a wrong length, as `0011223é` shows.
  const std::pair<const char*, const char*> refused[] = {
      {"{00112233445566778899aabbccddeeff}", "UUID parsing failed: invalid group count: expected 5, found 1"},
      {" 00112233-4455-6677-8899-aabbccddeeff", "UUID parsing failed: invalid character: found ` ` at 0"},
      {"00112233-4455-6677-8899-aabbccddeefg", "UUID parsing failed: invalid character: found `g` at 35"},
      {"{00112233-4455-6677-8899-aabbccddeefg}", "UUID parsing failed: invalid character: found `g` at 36"},
      {"00112233-4455-6677-8899-aabbccddeef", "UUID parsing failed: invalid group length in group 4: expected 12, found 11"},
      {"0011223-34455-6677-8899-aabbccddeeff", "UUID parsing failed: invalid group length in group 0: expected 8, found 7"},
      {"00112233-4455-6677-8899aabbccddeeff", "UUID parsing failed: invalid group count: expected 5, found 4"},
      {"0011223é", "UUID parsing failed: invalid character: found `é` at 7"},
      {"", "UUID parsing failed: invalid length: found 0"},
  };
  for (const auto& [text, error] : refused) EXPECT_EQ(json::Uuid::parse(text).error(), error) << text;

  // Every byte value at every digit place: only hexadecimal digits pass.
  const std::string good = "0123abcd-ef45-6789-ABCD-EF0123456789";
  // Hyphen places are left out because replacing a hyphen would change the grouping and not a
  // digit.
  for (std::size_t at = 0; at < good.size(); ++at) {
    if (good[at] == '-') continue;
    for (int b = 1; b < 256; ++b) {
      std::string text = good;
      text[at] = static_cast<char>(b);
      const bool hex = std::isxdigit(b) != 0;
      EXPECT_EQ(json::Uuid::parse(text).has_value(), hex) << at << " " << b;
      // Rejoins the five groups without the hyphens at 8, 13, 18 and 23, so the plain form meets
      // the same byte at the same digit.
      std::string simple = text.substr(0, 8) + text.substr(9, 4) + text.substr(14, 4) + text.substr(19, 4) + text.substr(24);
      EXPECT_EQ(json::Uuid::parse(simple).has_value(), hex) << at << " " << b;
    }
  }
  // A fixed start makes the sequence repeatable. The seed runs on from byte to byte and round to
  // round: 7 * 73 + 41 = 552, which wraps to 40 as the first byte.
  std::uint8_t seed = 7;
  for (int round = 0; round < 100; ++round) {
    json::Uuid u;
    for (auto& byte : u.bytes) byte = seed = static_cast<std::uint8_t>(seed * 73 + 41);
    std::string upper = u.to_string();
    // std::toupper needs a value in the unsigned char range, hence the inner cast.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(json::Uuid::parse(u.to_string()), u);
    EXPECT_EQ(json::Uuid::parse(upper), u);
  }
}

TEST(JsonFields, TimesAreReadLenientlyAndHeldInUtc) {
  const json::Time ten = *json::Time::parse("2024-03-01T10:00:00Z");
  EXPECT_EQ(ten.to_string(), "2024-03-01T10:00:00Z");
  // Offsets are taken off to reach UTC: 07:30 at -02:30 is 10:00. The separator may be `T`, `t` or
  // a space, digits may lack their leading zero, and the minus may be U+2212. That literal is
  // split after \x92 so that the digits of `02` are not read as part of the hex escape.
  const char* same[] = {
      "2024-03-01T12:00:00+02:00", "2024-03-01 10:00:00Z", "2024-03-01t10:00:00z", "2024-03-01T10:00:00 UTC",
      "2024-03-01T12:00:00+0200",  "2024-03-01T07:30:00-02:30", "2024-03-01T07:30:00\xE2\x88\x92" "02:30",
      "2024-3-1T10:0:0Z", " 2024 - 03 - 01T 10 : 00 : 00 Z ", "2024-03-01T12:00:00+02 : 00",
  };
  for (const char* s : same) {
    auto t = json::Time::parse(s);
    ASSERT_TRUE(t) << s << ": " << t.error();
    EXPECT_EQ(*t, ten) << s;
  }
  auto frac = json::Time::parse("2024-03-01T10:00:00.123456789999Z");
  ASSERT_TRUE(frac);
  // Digits past the ninth are cut off, not rounded; rounding would give 123456790.
  EXPECT_EQ(frac->nanos, 123456789u);
  // The fraction is scaled to nanoseconds, so `.5` is 500000000 and not 5.
  EXPECT_EQ(json::Time::parse("2024-03-01T10:00:00.5Z")->nanos, 500000000u);
  // The written fraction has three digits here and six for the microsecond below, while a whole
  // second is written without one.
  EXPECT_EQ(json::Time::parse("2024-03-01T10:00:00.5Z")->to_string(), "2024-03-01T10:00:00.500Z");
  // Before 1970 the fraction still counts forward from its second, so the text must come back
  // unchanged.
  EXPECT_EQ(json::Time::parse("1969-12-31T23:59:59.000001Z")->to_string(), "1969-12-31T23:59:59.000001Z");
  // Second 60 is a leap second. It must be written as 60 again and not roll over into the next
  // minute.
  EXPECT_EQ(json::Time::parse("2016-12-31T23:59:60Z")->to_string(), "2016-12-31T23:59:60Z");

  // An offset is required, with both hours and minutes: the text without one and the text ending
  // in `+02` both stop too early. Offsets reach 23 hours and 59 minutes at most. A dot needs at
  // least one digit after it, and the day is checked against the length of its month.
  const std::pair<const char*, const char*> refused[] = {
      {"2024-03-01T10:00:00", "premature end of input"},
      {"2024-03-01T10:00:00+02", "premature end of input"},
      {"2024-03-01T10:00:00.Z", "input contains invalid characters"},
      {"2024-03-01T10:00:00Zx", "trailing input"},
      {"2024-03-01T10:00:00+24:00", "input is out of range"},
      {"2024-03-01T10:00:00+02:60", "input is out of range"},
      {"2024-03-01X10:00:00Z", "input contains invalid characters"},
      {"2024-02-30T10:00:00Z", "input is out of range"},
      {"2024-13-01T10:00:00Z", "input is out of range"},
      {"2024-03-01T24:00:00Z", "input is out of range"},
      {"2024-03", "premature end of input"},
      {"", "premature end of input"},
  };
  for (const auto& [text, error] : refused) EXPECT_EQ(json::Time::parse(text).error(), error) << text;
  // 2023 is not a leap year and 2024 is, so the same day is refused in one and read in the other.
  EXPECT_EQ(json::Time::parse("2023-02-29T00:00:00Z").error(), "input is out of range");
  EXPECT_TRUE(json::Time::parse("2024-02-29T00:00:00Z"));
}

TEST(JsonFields, TimesAtTheEdgesOfTheYearRangeReadBackAsWritten) {
  // The range holds for the instant in UTC, after the offset is applied:
  // whatever is read must be written in a form that reads again.
  for (const char* edge : {"+262142-12-31T22:59:59-01:00", "-262143-01-01T01:00:00+01:00", "+262142-12-31T23:59:59Z"}) {
    // The first edge, 22:59:59 at -01:00, is 23:59:59 in UTC, the last second of the range. The
    // second, 01:00 at +01:00, is midnight on its first day.
    auto t = json::Time::parse(edge);
    ASSERT_TRUE(t) << edge << ": " << t.error();
    EXPECT_EQ(json::Time::parse(t->to_string()), *t) << t->to_string();
  }
  // The first two have a local date inside the range, but the offset carries them out of it: one
  // hour past the end and one minute before the start.
  for (const char* beyond : {"+262142-12-31T23:59:59-01:00", "-262143-01-01T00:00:00+00:01", "+262143-01-01T00:00:00Z"}) {
    auto t = json::Time::parse(beyond);
    ASSERT_FALSE(t) << beyond << " read as " << t->to_string();
    EXPECT_EQ(t.error(), "input is out of range") << beyond;
  }
}

TEST(JsonFields, IntegersAtTheEdgesOfTheirWidth) {
  // The largest and smallest values must read without loss, so integers cannot pass through a
  // double on the way.
  EXPECT_EQ(*json::read_document<std::uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(*json::read_document<std::int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(*json::read_document<std::int32_t>("-2147483648"), INT32_MIN);
  EXPECT_EQ(*json::read_document<std::uint8_t>("255"), 255);
  // A whole number outside the field's range is an invalid value, but a number spelled with a
  // point or an exponent is an invalid type, even when it is whole, as 1e2 is. An integer too
  // large for 64 bits turns into floating point first, which is why -9223372036854775809 is
  // reported as a type error.
  const std::pair<std::string, std::string> cases[] = {
      {doc_error<std::uint8_t>("256"), "invalid value: integer `256`, expected u8 at line 1 column 3"},
      {doc_error<std::uint8_t>("-1"), "invalid value: integer `-1`, expected u8 at line 1 column 2"},
      {doc_error<std::uint8_t>("1.0"), "invalid type: floating point `1.0`, expected u8 at line 1 column 3"},
      {doc_error<std::uint8_t>("1e2"), "invalid type: floating point `100.0`, expected u8 at line 1 column 3"},
      {doc_error<std::uint8_t>("\"7\""), "invalid type: string \"7\", expected u8 at line 1 column 3"},
      {doc_error<std::int32_t>("2147483648"), "invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
      {doc_error<std::int64_t>("-9223372036854775809"),
       "invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 20"},
      {doc_error<std::uint64_t>("42.0"), "invalid type: floating point `42.0`, expected u64 at line 1 column 4"},
      {doc_error<std::uint64_t>("1e-7"), "invalid type: floating point `0.0000001`, expected u64 at line 1 column 4"},
      {doc_error<bool>("1"), "invalid type: integer `1`, expected a boolean at line 1 column 1"},
      {doc_error<bool>("\"true\""), "invalid type: string \"true\", expected a boolean at line 1 column 6"},
      {doc_error<double>("1e400"), "number out of range at line 1 column 5"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
  // A number too small for a double becomes 0, whereas 1e400 above, too large for one, is an
  // error.
  EXPECT_EQ(*json::read_document<double>("1e-400"), 0.0);
  EXPECT_EQ(*json::read_document<double>("-12"), -12.0);
}

TEST(JsonFields, EnumerationsInTextTakeAStringOrAOneKeyObject) {
  EXPECT_EQ(*json::read_document<Status>("\"offline\""), Status::offline);
  // The one-key object form names the value by its key and must hold null.
  EXPECT_EQ(*json::read_document<Status>(" { \"idle\" : null } "), Status::idle);
  // `azul` is an old name that still reads as laranja.
  EXPECT_EQ(*json::read_document<Accent>("\"azul\""), Accent::laranja);
  // The text must start with a quote or a brace, so null and 1 are syntax errors here and not type
  // errors. A second key fails as well, with the column of the last byte consumed: 12 is the end
  // of the first null, and the comma is the 13th byte.
  const std::pair<const char*, const char*> cases[] = {
      {"\"Online\"",
       "unknown variant `Online`, expected one of `online`, `idle`, `do_not_disturb`, `invisible`, `offline` at line 1 "
       "column 8"},
      {"{\"idle\":null,\"online\":null}", "expected value at line 1 column 12"},
      {"{\"idle\":1}", "invalid type: integer `1`, expected unit at line 1 column 9"},
      {"{\"idle\":null", "EOF while parsing an object at line 1 column 12"},
      {"{ ", "EOF while parsing an object at line 1 column 2"},
      {"{}", "expected value at line 1 column 2"},
      {"{1:null}", "key must be a string at line 1 column 2"},
      {"{\"idle\" null}", "expected `:` at line 1 column 9"},
      {"{\"away\":null}", "unknown variant `away`, expected one of `online`, `idle`, `do_not_disturb`, `invisible`, "
                          "`offline` at line 1 column 7"},
      {"null", "expected value at line 1 column 1"},
      {"1", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(doc_error<Status>(text), error) << text;
  // Old names are listed too, beside the value they read as.
  EXPECT_EQ(json::enum_from_name<Accent>("jpg").error(),
            "unknown variant `jpg`, expected one of `azul`, `laranja`, `verde_agua`, `urucum`, `telha`");
  // Going from value to text gives the same spelling that reading accepts.
  EXPECT_EQ(json::enum_name(Status::do_not_disturb), "do_not_disturb");
}

TEST(JsonFields, DefaultsOptionalsAndNull) {
  // Every field of Prefs has a default, so an empty object reads.
  auto p = json::read_document<Prefs>("{}");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->schema, 0u);  // a missing key is 0, a new record holds 4
  EXPECT_TRUE(p->show_members);
  EXPECT_EQ(p->text_scale, 100);
  EXPECT_FALSE(p->language);

  // This mixes the forms a value may take: an accent as a one-key object, a plain upper-case UUID,
  // and a map that repeats `b`. The later entry wins, so `b` ends up as "3".
  auto q = json::read_document<Prefs>(
      R"({"accent":{"telha":null},"language":"idle","pinned_chats":["00112233445566778899AABBCCDDEEFF"],"names":{"b":"2","a":"1","b":"3"},"schema":4})");
  ASSERT_TRUE(q) << q.error().text();
  EXPECT_EQ(q->accent, Accent::telha);
  EXPECT_EQ(q->language, Status::idle);
  ASSERT_EQ(q->pinned_chats.size(), 1u);
  EXPECT_EQ(q->names, (std::map<std::string, std::string>{{"a", "1"}, {"b", "3"}}));

  // A default stands in for a missing key, not for null: show_members refuses null, while language
  // accepts it because its type is optional. The last case carries two positions, the character's
  // index inside the UUID text and then the place in the document.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"show_members":null})", "invalid type: unit value, expected a boolean at line 1 column 20"},
      {R"({"language":null})", "ok"},
      {R"({"text_scale":70000})", "invalid value: integer `70000`, expected u16 at line 1 column 19"},
      {R"({"text_scale":100.5})", "invalid type: floating point `100.5`, expected u16 at line 1 column 19"},
      {R"({"accent":"Laranja"})",
       "unknown variant `Laranja`, expected one of `azul`, `laranja`, `verde_agua`, `urucum`, `telha` at line 1 column 19"},
      {R"({"accent":null})", "expected value at line 1 column 11"},
      {R"({"names":[]})", "invalid type: sequence, expected a map at line 1 column 9"},
      {R"({"pinned_chats":["x"]})", "UUID parsing failed: invalid character: found `x` at 0 at line 1 column 20"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(doc_error<Prefs>(text), error) << text;
}

TEST(JsonFields, OptionalValues) {
  // `state` takes any JSON value, here an array.
  auto all = json::read_document<Loose>(R"({"text":"a\nb","ref":"00112233445566778899AABBCCDDEEFF","state":[1]})");
  ASSERT_TRUE(all) << all.error().text();
  EXPECT_EQ(all->text, "a\nb");
  EXPECT_EQ(all->ref->to_string(), "00112233-4455-6677-8899-aabbccddeeff");
  auto none = json::read_document<Loose>(R"({"text":null,"ref":null,"state":null})");
  ASSERT_TRUE(none);
  // An explicit null leaves each optional empty, just as a missing key does.
  EXPECT_EQ(*none, Loose{});
  EXPECT_EQ(doc_error<Loose>(R"({"text":0})"), "invalid type: integer `0`, expected a string at line 1 column 9");
  // After an `n` the reader expects the rest of `null`, so the failure is placed at the brace
  // where the fourth letter should be.
  EXPECT_EQ(doc_error<Loose>(R"({"ref":nul})"), "expected ident at line 1 column 11");
  EXPECT_EQ(doc_error<Loose>(R"({"ref":"x"})"),
            "UUID parsing failed: invalid character: found `x` at 0 at line 1 column 10");
}

TEST(JsonFields, PairsOfTexts) {
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(*json::read_document<Pair>(R"(["a","b"])"), (Pair{"a", "b"}));
  // A third element is reported where it begins, at column 10, as trailing characters and not as a
  // wrong length. The map case gives column 0 because the type is refused before the opening brace
  // is consumed.
  const std::pair<const char*, const char*> cases[] = {
      {R"(["a"])", "invalid length 1, expected a tuple of size 2 at line 1 column 5"},
      {R"([])", "invalid length 0, expected a tuple of size 2 at line 1 column 2"},
      {R"(["a","b","c"])", "trailing characters at line 1 column 10"},
      {R"({"a":"b"})", "invalid type: map, expected a tuple of size 2 at line 1 column 0"},
      {R"(["a",1])", "invalid type: integer `1`, expected a string at line 1 column 6"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(doc_error<Pair>(text), error) << text;
}

}  // namespace
