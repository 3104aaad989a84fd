// Writing: escapes, numbers, every key in declaration order, the pretty
// layout, object values in key order, and round trips through both readers.

#include <gtest/gtest.h>

#include "json_fixtures.hpp"

namespace {

using namespace fixtures;
namespace json = tegul::json;

TEST(JsonWrite, StringsEscapeOnlyQuotesBackslashesAndControlBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"/caf\xC3\xA9 \xF0\x9F\x98\x80\x7f", "\"/caf\xC3\xA9 \xF0\x9F\x98\x80\x7f\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(json::write(in), out);
}

TEST(JsonWrite, NumbersInShortestRoundTripForm) {
  EXPECT_EQ(json::write(std::uint64_t{18446744073709551615u}), "18446744073709551615");
  // 2^53 + 1 has no exact double, so these digits survive only if integers are not routed through
  // one.
  EXPECT_EQ(json::write(std::uint64_t{9007199254740993u}), "9007199254740993");
  EXPECT_EQ(json::write(std::int64_t{-9223372036854775807 - 1}), "-9223372036854775808");
  EXPECT_EQ(json::write(0.1), "0.1");
  // The ".0" keeps a whole double a double when it is read back. Infinity, two lines down, has no
  // JSON form and becomes null.
  EXPECT_EQ(json::write(5.0), "5.0");
  EXPECT_EQ(json::write(1e300), "1e+300");
  EXPECT_EQ(json::write(std::numeric_limits<double>::infinity()), "null");
  for (double d : {0.1, 1.0 / 3, 5e-324, 1.7976931348623157e308, -2.5e-7}) {
    EXPECT_EQ(*json::read_document<double>(json::write(d)), d);
  }
}

// Several fields are given in a form that must come out normalised: an upper-case and an
// unhyphenated UUID, and 12:00 at +03:00, which is written as 09:00 with Z. pinned and
// forwarded_from are left alone to show what their defaults write.
Message sample() {
  Message m;
  m.id = 18446744073709551615u;
  m.channel_id = *json::Uuid::parse("00112233-4455-6677-8899-AABBCCDDEEFF");
  m.author = {*json::Uuid::parse("ffeeddccbbaa99887766554433221100"), "ana \"a\"", Status::do_not_disturb};
  m.content = "olá\n\t\\ /";
  m.edited_at = *json::Time::parse("2024-05-01t12:00:00.123456789+03:00");
  m.reactions = {{"like", 2, true}, {"c:x", 1, false}};
  return m;
}

TEST(JsonWrite, RecordsCarryEveryKeyInDeclarationOrder) {
  EXPECT_EQ(json::write(sample()),
            R"({"id":18446744073709551615,"channel_id":"00112233-4455-6677-8899-aabbccddeeff",)"
            R"("author":{"id":"ffeeddcc-bbaa-9988-7766-554433221100","username":"ana \"a\"","status":"do_not_disturb"},)"
            "\"content\":\"olá\\n\\t\\\\ /\",\"edited_at\":\"2024-05-01T09:00:00.123456789Z\",\"pinned\":false,"
            R"("reactions":[{"emoji":"like","count":2,"me":true},{"emoji":"c:x","count":1,"me":false}],)"
            R"("forwarded_from":null})");
  // An unset display_name drops its key, unlike forwarded_from above, which is written as null.
  EXPECT_EQ(json::write(Register{"ana", std::nullopt}), R"({"username":"ana"})");
  EXPECT_EQ(json::write(Register{"ana", "Ana"}), R"({"username":"ana","display_name":"Ana"})");
  // An object value keeps its keys in byte order.
  EXPECT_EQ(json::to_text(json::to_value(Register{"ana", "Ana"})), R"({"display_name":"Ana","username":"ana"})");
}

TEST(JsonWrite, PrettyLayoutOfLocalFiles) {
  // Fields not set here still appear with their defaults. An empty array stays on one line, names
  // comes out sorted although b is given first, and no newline follows the last brace.
  Prefs p;
  p.accent = *json::enum_from_name<Accent>("verde_agua");
  p.names = {{"b", "2"}, {"a", "1"}};
  EXPECT_EQ(json::write_pretty(p),
            "{\n"
            "  \"show_members\": true,\n"
            "  \"accent\": \"laranja\",\n"
            "  \"language\": null,\n"
            "  \"pinned_chats\": [],\n"
            "  \"names\": {\n"
            "    \"a\": \"1\",\n"
            "    \"b\": \"2\"\n"
            "  },\n"
            "  \"text_scale\": 100,\n"
            "  \"schema\": 4\n"
            "}");
}

TEST(JsonWrite, WrittenRecordsReadBackOnBothPaths) {
  const Message m = sample();
  for (const std::string& text : {json::write(m), json::write_pretty(m)}) {
    auto back = json::read_document<Message>(text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, m);
    auto v = json::parse_value(text);
    ASSERT_TRUE(v);
    EXPECT_EQ(json::from_value<Message>(std::move(*v)), m);
  }
  Prefs p;
  p.language = Status::invisible;
  p.pinned_chats = {json::Uuid{}, m.channel_id};
  p.names = {{"é", "\x01"}};
  EXPECT_EQ(json::read_document<Prefs>(json::write_pretty(p)), p);
  // The Value member mixes number kinds, text, null and a boolean, and the second entry is
  // default-made, so untouched fields have to survive the trip as well.
  std::vector<Loose> loose = {{"x", json::Value(json::Array{1, -2, 2.5, "s", nullptr, true}), m.channel_id}, {}};
  EXPECT_EQ(json::read_document<std::vector<Loose>>(json::write(loose)), loose);
}

}  // namespace
