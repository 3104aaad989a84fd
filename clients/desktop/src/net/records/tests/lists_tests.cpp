/*
 * Checks the readers that take a whole JSON array, or a map of texts, in one call. A list either
 * reads completely or gives the error of the element that failed, and its order and repeats are
 * kept. The element rules are those of the single records, so most kinds are only tried with an
 * empty list.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "net/records/lists.hpp"

namespace {
using namespace tegul::records;
using namespace records_fixtures;

TEST(ListReaders, ReadListsWholeOrNotAtAll) {
  const std::string ok_receipt = R"({"channel_id":)" + kId1 + R"(,"user_id":)" + kId2 + R"(,"last_read_id":1})";
  // One bad element fails the list even after a good one. Elements may mix the object and the
  // array form, and blanks inside an empty array are allowed.
  const Case cases[] = {
      {"[]", "ok"},
      {" [ \n ] ", "ok"},
      {"null", "invalid type: null, expected a sequence @"},
      {"", "EOF while parsing a value @"},
      {ok_receipt, "invalid type: map, expected a sequence @"},
      {"[" + ok_receipt + R"(,{"channel_id":)" + kId1 + "}]", "missing field `user_id` @"},
      {"[" + ok_receipt + ",]", "trailing comma @"},
      {"[" + ok_receipt + ",[" + kId1 + "," + kId2 + ",2]]", "ok"},
      {"[] x", "trailing characters @"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(parse_read_receipt_list(c.json)), c.expected) << c.json;

  auto mixed = parse_read_receipt_list("[" + ok_receipt + ",[" + kId1 + "," + kId2 + ",2]]");
  // Checked before indexing, since operator[] on a vector does not test its range.
  ASSERT_EQ(mixed->size(), 2u);
  EXPECT_EQ((*mixed)[0].last_read_id, 1u);
  EXPECT_EQ((*mixed)[1].last_read_id, 2u);
}

TEST(ListReaders, KeepTheArrayOrderForEveryKind) {
  // The ids run downwards, so a reader that sorted them would fail the checks on the first and
  // last element.
  auto seen = parse_seen_count_list("[[3,1],[2,1],[1,1]]");
  ASSERT_TRUE(seen);
  EXPECT_EQ((*seen)[0].message_id, 3u);
  EXPECT_EQ((*seen)[2].message_id, 1u);
  // The same user twice stays two entries.
  EXPECT_EQ(parse_user_profile_list("[" + kUser + "," + kUser + "]")->size(), 2u);
  EXPECT_EQ(outcome(parse_message_list("[{}]")), "missing field `id` @");
  EXPECT_EQ(outcome(parse_guild_list("{}")), "invalid type: map, expected a sequence @");
  // Each reader returns its own type, so outcome() turns the results into strings that fit in one
  // list.
  for (auto r : {outcome(parse_session_info_list("[]")), outcome(parse_unread_channel_list("[]")),
                 outcome(parse_server_profile_list("[]")), outcome(parse_call_session_list("[]")),
                 outcome(parse_relationship_list("[]")), outcome(parse_role_list("[]")),
                 outcome(parse_member_list("[]")), outcome(parse_store_theme_list("[]")),
                 outcome(parse_guild_invite_list("[]")), outcome(parse_channel_list("[]")),
                 outcome(parse_update_package_list("[]")), outcome(parse_index_plugin_list("[]")),
                 outcome(parse_item_list("[]"))}) {
    EXPECT_EQ(r, "ok");
  }
}

TEST(ListReaders, ReadTextsPairsAndMaps) {
  EXPECT_EQ(*parse_text_list(R"(["a","b"])"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(outcome(parse_text_list(R"(["a",null])")), "invalid type: null, expected a string @");

  auto headers = parse_text_pair_list(R"([["Accept","text/plain"],["X-A","1"]])");
  ASSERT_TRUE(headers);
  EXPECT_EQ((*headers)[1], (TextPair{"X-A", "1"}));
  // A pair needs exactly two texts. One is reported as a wrong length, while a third is met as
  // trailing characters where the closing bracket should be.
  EXPECT_EQ(outcome(parse_text_pair_list(R"([["Accept"]])")), "invalid length 1, expected a tuple of size 2 @");
  EXPECT_EQ(outcome(parse_text_pair_list(R"([["a","b","c"]])")), "trailing characters @");
  EXPECT_EQ(outcome(parse_text_pair_list(R"(["a"])")), "invalid type: string \"a\", expected a tuple of size 2 @");

  auto table = parse_text_map(R"({"Sair":"Quit","Sair":"Exit","Olá":"Hello"})");
  ASSERT_TRUE(table);
  // Three entries leave two keys: for a map of texts a repeated key overwrites the earlier value,
  // where a record would report a duplicate field.
  EXPECT_EQ(table->at("Sair"), "Exit");
  EXPECT_EQ(table->size(), 2u);
  EXPECT_EQ(outcome(parse_text_map("[]")), "invalid type: sequence, expected a map @");
  EXPECT_EQ(outcome(parse_text_map(R"({"a":1})")), "invalid type: integer `1`, expected a string @");
}

}  // namespace
