/*
 * Feeds small JSON texts to the user record readers and compares the outcome, "ok" or the exact
 * error text, with a table. As "ok" says nothing about the fields, the tests then read chosen
 * texts again and look at the values. Records are tried as objects and as arrays, whose elements
 * stand for fields by position. Some texts are parsed to a value first, since that path words some
 * errors differently and must apply the same defaults.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "net/records/user.hpp"

namespace {
using namespace tegul::records;
using namespace records_fixtures;

// status is raw JSON, so a caller brings the quotes of a string itself. That lets the cases put
// null, numbers and broken text in its place.
std::string user(const std::string& status) {
  return R"({"id":)" + kId1 + R"(,"username":"ana","display_name":"Ana","status":)" + status + "}";
}

// The names must appear in this order, since the whole message is compared.
const std::string kStatuses = "expected one of `online`, `idle`, `do_not_disturb`, `invisible`, `offline`";

TEST(UserRecords, ReadsUserCardsAndTheirStatus) {
  const Case cases[] = {
      {user("\"idle\""), "ok"},
      {user(R"({"do_not_disturb":null})"), "ok"},
      {user(R"( { "invisible" : null } )"), "ok"},
      {user("\"Idle\""), "unknown variant `Idle`, " + kStatuses + " @"},
      {user("\"busy\""), "unknown variant `busy`, " + kStatuses + " @"},
      {user("null"), "expected value @"},
      {user("1"), "expected value @"},
      {user("[]"), "expected value @"},
      {user("{}"), "expected value @"},
      {user(R"({"idle":null,"online":null})"), "expected value @"},
      {user(R"({"idle":1})"), "invalid type: integer `1`, expected unit @"},
      {user(R"({"idle":nul})"), "expected ident @"},
      {user(R"({"idle" null})"), "expected `:` @"},
      {user(R"({1:null})"), "key must be a string @"},
      {user(R"({"away":null})"), "unknown variant `away`, " + kStatuses + " @"},
      {R"({"id":)" + kId1 + R"(,"username":"ana","display_name":"Ana"})", "missing field `status` @"},
      {R"({"username":"ana","display_name":"Ana"})", "missing field `id` @"},
      {R"({"Id":)" + kId1 + R"(,"username":"a","display_name":"A","status":"online"})", "missing field `id` @"},
      {R"({"\u0069d":)" + kId1 + R"(,"username":"a","display_name":"A","status":"online"})", "ok"},
      {"[" + kId1 + R"(,"ana","Ana",null,"online"])", "ok"},
      {"[" + kId1 + R"(,"ana","Ana",null])", "invalid length 4, expected struct UserProfile with 5 elements @"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(parse_user_profile(c.json)), c.expected) << c.json;
  // Reads the object form once more to see that the key, not just the shape, decides the status.
  EXPECT_EQ(parse_user_profile(user(R"({"do_not_disturb":null})"))->status, UserStatus::do_not_disturb);
}

TEST(UserRecords, ReadsStatusesFromParsedValues) {
  // These are the errors of the value path, which carry no "@" ending. The empty object shows the
  // difference in wording: the text reader says "expected value", this one asks for a map with a
  // single key.
  const Case cases[] = {
      {"\"invisible\"", "ok"},
      {R"({"invisible":null})", "ok"},
      {"{}", "invalid value: map, expected map with a single key"},
      {"null", "invalid type: null, expected string or map"},
      {"1", "invalid type: integer `1`, expected string or map"},
      {"\"Online\"", "unknown variant `Online`, " + kStatuses},
  };
  for (const Case& c : cases) {
    auto v = tegul::json::parse_value(c.json);
    // The reader takes its value by value, so the parsed one is handed over and not used again.
    EXPECT_EQ(outcome(user_status_from_value(std::move(*v))), c.expected) << c.json;
  }
  EXPECT_EQ(*parse_user_status("\"offline\""), UserStatus::offline);
  EXPECT_EQ(user_status_name(UserStatus::do_not_disturb), "do_not_disturb");
  EXPECT_TRUE(counts_as_online(UserStatus::idle));
  EXPECT_FALSE(counts_as_online(UserStatus::invisible));
}

TEST(UserRecords, ReadsRelationshipsAndFeedbackKinds) {
  // The one-key form of an enumeration also works inside a record read from an array, as the last
  // case shows.
  const Case relationships[] = {
      {R"({"user":)" + kUser + R"(,"kind":"incoming"})", "ok"},
      {R"({"user":)" + kUser + R"(,"kind":"blocked"})",
       "unknown variant `blocked`, expected one of `friend`, `incoming`, `outgoing` @"},
      {"[" + kUser + R"(,{"friend":null}])", "ok"},
  };
  for (const Case& c : relationships) EXPECT_EQ(outcome(parse_relationship(c.json)), c.expected) << c.json;
  EXPECT_EQ(parse_relationship(R"({"user":)" + kUser + R"(,"kind":"incoming"})")->kind, RelationshipKind::incoming);

  // Left open after "kind": so that each case using it adds the value and the closing brace.
  const std::string receipt = R"({"id":)" + kId1 + R"(,"created_at":)" + kTime + R"(,"has_screenshot":false,"kind":)";
  const Case receipts[] = {
      {receipt + "\"praise\"}", "ok"},
      {receipt + "\"bug\"}", "unknown variant `bug`, expected one of `idea`, `problem`, `praise` @"},
      {R"({"id":)" + kId1 + R"(,"kind":"idea","created_at":)" + kTime + "}", "missing field `has_screenshot` @"},
  };
  for (const Case& c : receipts) EXPECT_EQ(outcome(parse_feedback_receipt(c.json)), c.expected) << c.json;
  EXPECT_EQ(*parse_feedback_kind("\"problem\""), FeedbackKind::problem);
  EXPECT_EQ(feedback_kind_name(FeedbackKind::praise), "praise");
}

TEST(UserRecords, ReadsTheSelfProfileWithReadReceiptsOnByDefault) {
  // Only user has to be present. Read receipts are the one flag whose absence means true, so a
  // reader that fell back to false for every missing flag would fail here.
  auto only_user = parse_self_profile(R"({"user":)" + kUser + "}");
  ASSERT_TRUE(only_user) << only_user.error().text();
  EXPECT_FALSE(only_user->status_text || only_user->bio || only_user->username_changed_at);
  EXPECT_FALSE(only_user->friends_only_dms);
  EXPECT_FALSE(only_user->needs_username);
  EXPECT_TRUE(only_user->read_receipts);

  // Three elements are enough, because the last four fields have defaults in the array form too.
  // Two are not: bio may be missing from an object, but in an array its place must be filled, if
  // only with null.
  auto three = parse_self_profile("[" + kUser + ",null,null]");
  ASSERT_TRUE(three);
  EXPECT_EQ(*three, *only_user);

  // A null is not an absent field: read_receipts refuses it instead of taking its default, while
  // username_changed_at accepts it as none. An eighth array element is an error, not an unknown
  // value to skip.
  const Case cases[] = {
      {R"({"user":)" + kUser + R"(,"read_receipts":false})", "ok"},
      {R"({"user":)" + kUser + R"(,"read_receipts":null})", "invalid type: null, expected a boolean @"},
      {R"({"user":)" + kUser + R"(,"username_changed_at":null})", "ok"},
      {R"({"user":)" + kUser + R"(,"username_changed_at":"2024-05-01T12:00:00"})", "premature end of input @"},
      {"[" + kUser + ",null]", "invalid length 2, expected struct SelfProfile with 7 elements @"},
      {"[" + kUser + ",null,null,false,false,null,true,1]", "trailing characters @"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(parse_self_profile(c.json)), c.expected) << c.json;
  EXPECT_FALSE(parse_self_profile(R"({"user":)" + kUser + R"(,"read_receipts":false})")->read_receipts);
  // The value path takes the same default.
  EXPECT_TRUE(from_parsed<SelfProfile>("[" + kUser + ",null,null]")->read_receipts);
}

TEST(UserRecords, ReadsTheProfileStyleChoiceFromAnyForm) {
  // The single field may be absent, so an empty object and an empty array both succeed. A bare
  // true is refused as a whole, before any field is looked at.
  const Case cases[] = {
      {"{}", "ok"},
      {"[]", "ok"},
      {R"({"profile_style":null})", "ok"},
      {R"({"profile_style":"aurora"})", "ok"},
      {R"({"profile_style":3})", "invalid type: integer `3`, expected a string @"},
      {"true", "invalid type: boolean `true`, expected struct ProfileStyleChoice @"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(parse_profile_style_choice(c.json)), c.expected) << c.json;
  EXPECT_EQ(parse_profile_style_choice(R"({"profile_style":"aurora"})")->profile_style, "aurora");
}

}  // namespace
