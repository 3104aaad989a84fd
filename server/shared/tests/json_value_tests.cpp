// Parsed values and the readers over them: the same JSON gives the same
// records and messages as the text path, without positions.

#include <gtest/gtest.h>

#include "json_fixtures.hpp"

namespace {

using namespace fixtures;
namespace json = tegul::json;

// Folds both stages into one string to compare: "parse: " marks a parser failure, bare text a
// failure of the reader for T, and "ok" means both passed. The value read is dropped, so checks of
// its contents call from_value themselves.
template <class T>
std::string value_error(std::string_view text) {
  auto v = json::parse_value(text);
  if (!v) return "parse: " + v.error().text();
  auto r = json::from_value<T>(std::move(*v));
  return r ? "ok" : r.error().text();
}

TEST(JsonValue, ObjectsKeepKeysInByteOrderAndTheLastRepeat) {
  // Byte order puts "A" (0x41) before "a" (0x61), "a" before the longer "ab", and "é" last because
  // its UTF-8 form starts with 0xC3. The second "b" replaces 1 with 3 and adds no member.
  auto v = json::parse_value(R"({"b":1,"a":2,"ab":[true,null],"b":3,"A":-4,"é":5.5})");
  ASSERT_TRUE(v);
  EXPECT_EQ(json::to_text(*v), R"({"A":-4,"a":2,"ab":[true,null],"b":3,"é":5.5})");
  const json::Object* o = v->as_object();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(*o->find("b")->as_u64(), 3u);
  EXPECT_EQ(*o->find("A")->as_i64(), -4);
  EXPECT_EQ(o->find("c"), nullptr);

  // A large object, keys in falling order, every key given twice.
  std::string text = "{";
  for (int round = 0; round < 2; ++round) {
    // The keys all have one length, so byte order equals numeric order. Round 0 stores k and round
    // 1 stores 1000 + k, so the value shows which repeat won: k159 ends as 1059, not 59.
    for (int k = 59; k >= 0; --k) text += "\"k" + std::to_string(100 + k) + "\":" + std::to_string(round * 1000 + k) + ",";
  }
  text.back() = '}';
  auto big = json::parse_value(text);
  ASSERT_TRUE(big);
  const json::Object& members = *big->as_object();
  ASSERT_EQ(members.size(), 60u);
  EXPECT_EQ(members.begin()->first, "k100");
  EXPECT_EQ(*members.find("k159")->as_u64(), 1059u);
}

// A plain integer is u64 when non-negative and i64 when negative, and becomes f64 once it leaves
// that range, as 2^64 does. A fraction or exponent gives f64 even for whole amounts such as 1e2.
// "-0" is f64 too, since an integer can't carry the sign of zero.
TEST(JsonValue, NumbersKeepTheKindTheTextGives) {
  struct Num {
    const char* text;
    json::Value::Kind kind;
  } cases[] = {
      {"0", json::Value::Kind::u64},
      {"18446744073709551615", json::Value::Kind::u64},
      {"18446744073709551616", json::Value::Kind::f64},
      {"-1", json::Value::Kind::i64},
      {"-9223372036854775808", json::Value::Kind::i64},
      {"-9223372036854775809", json::Value::Kind::f64},
      {"-0", json::Value::Kind::f64},
      {"1.0", json::Value::Kind::f64},
      {"1e2", json::Value::Kind::f64},
      {"1.7976931348623157e308", json::Value::Kind::f64},
      {"5e-324", json::Value::Kind::f64},
      {"1e-400", json::Value::Kind::f64},
  };
  for (const Num& c : cases) {
    auto v = json::parse_value(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error().text();
    EXPECT_EQ(v->kind(), c.kind) << c.text;
  }
  EXPECT_EQ(*json::parse_value("18446744073709551615")->as_u64(), UINT64_MAX);
  EXPECT_EQ(*json::parse_value("-9223372036854775808")->as_i64(), INT64_MIN);
  EXPECT_EQ(*json::parse_value("1.7976931348623157e308")->as_f64(), 1.7976931348623157e308);
  // Underflow is accepted and rounds to zero, while overflow is an error. Its column is that of
  // the number's last character: 5 for 1e309, 6 with the sign.
  EXPECT_EQ(*json::parse_value("1e-400")->as_f64(), 0.0);
  EXPECT_EQ(json::parse_value("1e309").error().text(), "number out of range at line 1 column 5");
  EXPECT_EQ(json::parse_value("-1e309").error().text(), "number out of range at line 1 column 6");
}

TEST(JsonValue, NestingStopsAt128Levels) {
  // Both texts are well formed, so depth alone decides. 127 open arrays pass; the 128th opening
  // bracket is refused on the spot, hence column 128.
  std::string ok = std::string(127, '[') + std::string(127, ']');
  std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(json::parse_value(ok));
  EXPECT_EQ(json::parse_value(deep).error().text(), "recursion limit exceeded at line 1 column 128");
}

// For one type both paths accept the same JSON and give the same message.
TEST(JsonValue, BothPathsAgree) {
  const std::string a = R"({"id":"00112233-4455-6677-8899-aabbccddeeff","username":"ana","status":"idle"})";
  const std::string docs[] = {
      R"({"id":1,"channel_id":"00112233445566778899aabbccddeeff","author":)" + a + R"(,"content":"x"})",
      R"({"id":1,"channel_id":"00112233445566778899aabbccddeeff","author":)" + a +
          R"(,"content":"x","pinned":true,"reactions":[{"emoji":"like","count":2,"me":false}],"edited_at":"2024-03-01t10:00:00z","forwarded_from":null})",
      R"([1,"00112233445566778899aabbccddeeff",)" + a + R"(,"x",null,true])",
      "null",
      "5",
      "1.5",
      "\"text\\n\"",
      "{}",
      R"({"id":-1})",
      R"({"id":1.0})",
      R"({"id":"1"})",
      R"({"id":1,"channel_id":"urn:uuid:0"})",
      R"({"id":1,"channel_id":"00112233-4455-6677-8899-aabbccddeefg"})",
      R"({"id":1,"channel_id":"00112233445566778899aabbccddeeff","author":{"id":"00112233445566778899aabbccddeeff","username":"a","status":"away"}})",
      R"({"id":1,"channel_id":"00112233445566778899aabbccddeeff","author":[]})",
      R"({"id":1,"edited_at":"2024-03-01T10:00:00+24:00"})",
      R"({"id":1,"reactions":[{"emoji":"x","count":1}]})",
      R"({"id":1,"pinned":null})",
      R"({"Id":1})",
  };
  for (const std::string& d : docs) {
    auto text = json::read_text<Message>(d);
    auto parsed = json::parse_value(d);
    // Parsing has to succeed for each document, so a refusal below comes from the Message reader
    // and not from JSON syntax.
    ASSERT_TRUE(parsed) << d;
    auto value = json::from_value<Message>(std::move(*parsed));
    // Asserted, because the branch below looks at text alone and then takes the value, or the
    // error, of both results.
    ASSERT_EQ(text.has_value(), value.has_value()) << d;
    if (text) {
      EXPECT_EQ(*text, *value) << d;
    } else {
      // A parsed value has lost its place in the source, so only the text error carries a
      // position. The bare messages are compared because text() would add line and column.
      EXPECT_TRUE(text.error().has_position());
      EXPECT_FALSE(value.error().has_position());
      EXPECT_EQ(text.error().message, value.error().message) << d;
    }
  }
}

// When from_value runs, repeats are already merged, members are sorted and the array's size is
// known. [1,2,3,4] for Three therefore reports length 4, and {"me":1,"count":"x"} fails on count
// although me comes first in the text.
TEST(JsonValue, WhereTheValuePathDiffers) {
  // The parser kept the last of two repeated keys.
  EXPECT_EQ(value_error<Hello>(R"({"heartbeat_interval":1,"heartbeat_interval":2})"), "ok");
  EXPECT_EQ(json::from_value<Hello>(*json::parse_value(R"({"heartbeat_interval":1,"heartbeat_interval":2})"))
                ->heartbeat_interval,
            2u);
  // Short and long arrays name the array's own length.
  EXPECT_EQ(value_error<Three>("[1]"), "invalid length 1, expected struct Three with 3 elements");
  EXPECT_EQ(value_error<Three>("[1,2,3,4]"), "invalid length 4, expected fewer elements in array");
  // A record also reads from an array by position, so [] is one element short rather than of the
  // wrong type, and [45000] fills heartbeat_interval.
  EXPECT_EQ(value_error<Hello>("[]"), "invalid length 0, expected struct HelloPayload with 1 element");
  EXPECT_EQ(json::from_value<Hello>(*json::parse_value("[45000]"))->heartbeat_interval, 45000u);
  // Entries are read in key order: the first failing key in byte order is reported.
  EXPECT_EQ(value_error<Reaction>(R"({"me":1,"count":"x"})"), "invalid type: string \"x\", expected u32");
  EXPECT_EQ(value_error<Reaction>("null"), "invalid type: null, expected struct Reaction");
  EXPECT_EQ(value_error<Reaction>("45000.0"), "invalid type: floating point `45000.0`, expected struct Reaction");
}

// The map form names the variant by its only key and needs null as the value: {"idle":1} has a
// good key and fails on the payload. Names match by exact case, so "Online" is unknown.
TEST(JsonValue, EnumerationsTakeAStringOrAOneKeyMap) {
  struct EnumCase {
    const char* text;
    const char* result;
  } cases[] = {
      {R"("online")", "ok"},
      {R"({"invisible":null})", "ok"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"idle":null,"online":null})", "invalid value: map, expected map with a single key"},
      {R"({"idle":1})", "invalid type: integer `1`, expected unit"},
      {"null", "invalid type: null, expected string or map"},
      {"1", "invalid type: integer `1`, expected string or map"},
      {R"("Online")",
       "unknown variant `Online`, expected one of `online`, `idle`, `do_not_disturb`, `invisible`, `offline`"},
  };
  for (const EnumCase& c : cases) EXPECT_EQ(value_error<Status>(c.text), c.result) << c.text;
  EXPECT_EQ(json::from_value<Status>(*json::parse_value(R"({"invisible":null})")), Status::invisible);
}

TEST(JsonValue, ListsAndMaps) {
  EXPECT_EQ(value_error<std::vector<std::string>>("null"), "invalid type: null, expected a sequence");
  EXPECT_EQ(value_error<std::vector<std::string>>("{}"), "invalid type: map, expected a sequence");
  // 256 is one past the u8 maximum of 255. The type is right, so the message says invalid value,
  // and this single element fails the whole vector.
  EXPECT_EQ(value_error<std::vector<std::uint8_t>>("[1,256,3]"), "invalid value: integer `256`, expected u8");
  using Map = std::map<std::string, std::string>;
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(value_error<Map>(R"({"a":1})"), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(value_error<Pair>(R"(["a"])"), "invalid length 1, expected a tuple of size 2");
}

}  // namespace
