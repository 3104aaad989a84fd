/*
 * Checks how JSON texts become account, read-state, invite and server-profile records, and which
 * error a bad text gives. The tests walk tables of Case rows: a reader parses the row's json,
 * outcome turns the result into "ok" or the error text, and that is compared with expected. The
 * expected errors here end in @. Single fields are then checked on accepted texts, because "ok"
 * alone does not show which field a value reached.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "net/records/account.hpp"

namespace {
using namespace tegul::records;
using namespace records_fixtures;

TEST(AccountRecords, ReadsSignInAnswersAndFailedBodies) {
  // Left without its closing brace, so that each row can add its own expires_in and close the
  // object.
  const std::string auth = R"({"access_token":"a","refresh_token":"r","token_type":"bearer","user":)" + kUser;
  // 18446744073709551615 is 2^64 - 1, the largest u64. A negative integer is the right type with a
  // bad value, while 3600.0 is the wrong type even though it is a whole number.
  const Case cases[] = {
      {auth + R"(,"expires_in":3600})", "ok"},
      {auth + R"(,"expires_in":18446744073709551615})", "ok"},
      {auth + R"(,"expires_in":-1})", "invalid value: integer `-1`, expected u64 @"},
      {auth + R"(,"expires_in":3600.0})", "invalid type: floating point `3600.0`, expected u64 @"},
      {R"({"access_token":"a","refresh_token":"r","expires_in":1})", "missing field `user` @"},
      {"null", "invalid type: null, expected struct AuthResponse @"},
  };
  // EXPECT lets the loop go on after a failed row, and the streamed json tells which row it was.
  for (const Case& c : cases) EXPECT_EQ(outcome(parse_auth_response(c.json)), c.expected) << c.json;
  EXPECT_EQ(parse_auth_response(auth + R"(,"expires_in":3600})")->refresh_token, "r");

  // The body may be an object or an array of one element. The unknown member code is skipped, but
  // an object without error fails, and so does text left over after a complete object.
  const Case errors[] = {
      {R"({"error":"Senha incorreta.","code":7})", "ok"},
      {R"(["Senha incorreta."])", "ok"},
      {"[]", "invalid length 0, expected struct ApiError with 1 element @"},
      {R"({"message":"x"})", "missing field `error` @"},
      {R"({"error":3})", "invalid type: integer `3`, expected a string @"},
      {R"({"error":"x"} x)", "trailing characters @"},
      {"", "EOF while parsing a value @"},
  };
  for (const Case& c : errors) EXPECT_EQ(outcome(parse_api_error(c.json)), c.expected) << c.json;
  EXPECT_EQ(parse_api_error(R"({"error":"Senha incorreta."})")->error, "Senha incorreta.");
}

TEST(AccountRecords, ReadsSessionsUsernameChecksAndPermissions) {
  // The object leaves out the member that the array gives as null in second place. In an array
  // that place must be filled, or the later values would move up by one.
  const Case sessions[] = {
      {R"({"id":)" + kId1 + R"(,"started_at":)" + kTime + R"(,"last_used_at":)" + kTime + R"(,"current":true})", "ok"},
      {"[" + kId1 + ",null," + kTime + "," + kTime + ",false]", "ok"},
      {"[" + kId1 + ",null," + kTime + "," + kTime + "]", "invalid length 4, expected struct SessionInfo with 5 elements @"},
  };
  for (const Case& c : sessions) EXPECT_EQ(outcome(parse_session_info(c.json)), c.expected) << c.json;

  // suggestions may be absent but not null. problem may be absent from an object, yet an array
  // must hold its place: four elements ending in null pass, three fail.
  const Case checks[] = {
      {R"({"username":"ana","valid":true,"available":false})", "ok"},
      {R"({"username":"ana","valid":true,"available":false,"suggestions":null})",
       "invalid type: null, expected a sequence @"},
      {R"({"username":"ana"})", "missing field `valid` @"},
      {R"(["ana",false,false,null])", "ok"},
      {R"(["ana",false,false])", "invalid length 3, expected struct UsernameCheck with 5 elements @"},
  };
  for (const Case& c : checks) EXPECT_EQ(outcome(parse_username_check(c.json)), c.expected) << c.json;
  auto check = parse_username_check(R"({"username":"ana","valid":true,"available":false,"suggestions":["ana1","ana_2"]})");
  EXPECT_FALSE(check->problem);
  EXPECT_EQ(check->suggestions, (std::vector<std::string>{"ana1", "ana_2"}));

  // 4294967295 is 2^32 - 1, the largest u32; one more must be refused, not wrapped to 0.
  EXPECT_EQ(parse_permissions_response(R"({"permissions":4294967295})")->permissions, 4294967295u);
  EXPECT_EQ(outcome(parse_permissions_response(R"({"permissions":4294967296})")),
            "invalid value: integer `4294967296`, expected u32 @");
  EXPECT_EQ(outcome(parse_permissions_response("[]")),
            "invalid length 0, expected struct PermissionsResponse with 1 element @");
}

TEST(ReadStateRecords, ReadsUnreadCountsReceiptsAndSeenCounts) {
  // An array is read by position. In the last row 5 lands in the place of guild_id, so the error
  // is about a UUID and not about the length.
  const Case unread[] = {
      {R"({"channel_id":)" + kId1 + R"(,"unread":4294967295})", "ok"},
      {R"({"channel_id":)" + kId1 + R"(,"guild_id":null,"unread":0})", "ok"},
      {R"({"channel_id":)" + kId1 + R"(,"unread":-1})", "invalid value: integer `-1`, expected u32 @"},
      {"[" + kId1 + ",null,5]", "ok"},
      {"[" + kId1 + ",null]", "invalid length 2, expected struct UnreadChannel with 3 elements @"},
      {"[" + kId1 + ",5]", "invalid type: integer `5`, expected a formatted UUID string @"},
  };
  for (const Case& c : unread) EXPECT_EQ(outcome(parse_unread_channel(c.json)), c.expected) << c.json;
  EXPECT_EQ(parse_unread_channel("[" + kId1 + ",null,5]")->unread, 5u);

  // Digits in quotes are not converted to a number. The last row lacks two members, and the error
  // names the first of them, user_id.
  const Case receipts[] = {
      {R"({"channel_id":)" + kId1 + R"(,"user_id":)" + kId2 + R"(,"last_read_id":18446744073709551615})", "ok"},
      {R"({"channel_id":)" + kId1 + R"(,"user_id":)" + kId2 + R"(,"last_read_id":"12"})",
       "invalid type: string \"12\", expected u64 @"},
      {R"({"channel_id":)" + kId1 + "}", "missing field `user_id` @"},
  };
  for (const Case& c : receipts) EXPECT_EQ(outcome(parse_read_receipt(c.json)), c.expected) << c.json;

  // counts may be left out but not null. Its entries may mix objects and arrays in one list, and
  // an incomplete entry fails the whole answer.
  const Case seen[] = {
      {R"({"available":true})", "ok"},
      {R"({"available":true,"counts":null})", "invalid type: null, expected a sequence @"},
      {R"({"counts":[]})", "missing field `available` @"},
      {R"({"available":false,"counts":[{"message_id":1,"count":2},[3,4]]})", "ok"},
      {R"({"available":false,"counts":[{"message_id":1}]})", "missing field `count` @"},
  };
  for (const Case& c : seen) EXPECT_EQ(outcome(parse_seen_counts(c.json)), c.expected) << c.json;
  auto mixed = parse_seen_counts(R"({"available":false,"counts":[{"message_id":1,"count":2},[3,4]]})");
  EXPECT_EQ(mixed->counts.at(1), (SeenCount{3, 4}));
  EXPECT_EQ(outcome(parse_seen_count("[1]")), "invalid length 1, expected struct SeenCount with 2 elements @");
}

TEST(InviteRecords, ReadsNewInvitesAndPreviews) {
  // Only code is required, in the array form too, so ["a"] is enough. uses has a default but
  // refuses null, while max_uses and expires_at accept it.
  const Case responses[] = {
      {R"({"code":"AbC12345"})", "ok"},
      {R"({"uses":3})", "missing field `code` @"},
      {R"({"code":"a","uses":null})", "invalid type: null, expected u32 @"},
      {R"({"code":"a","max_uses":null,"expires_at":null})", "ok"},
      {R"(["a"])", "ok"},
      {R"(["a",null,10])", "ok"},
      {"[]", "invalid length 0, expected struct InviteResponse with 4 elements @"},
  };
  for (const Case& c : responses) EXPECT_EQ(outcome(parse_invite_response(c.json)), c.expected) << c.json;
  // The places are code, expires_at, max_uses and uses: null is no expiry, 10 is the limit, and
  // the absent fourth element leaves uses at 0.
  auto limited = parse_invite_response(R"(["a",null,10])");
  EXPECT_EQ(limited->max_uses, 10u);
  EXPECT_EQ(limited->uses, 0u);
  EXPECT_FALSE(limited->expires_at);

  const std::string preview = R"({"code":"a","guild_id":)" + kId1 + R"(,"guild_name":"Casa")";
  // Member names are case-sensitive, so Guild_Name counts as unknown and guild_name is missing.
  // The length in an error is the place of the first missing element that has no default, not the
  // number given: after three elements, places 3 and 4 are filled by defaults and member_count at
  // 5 fails, hence "length 5".
  const Case previews[] = {
      {preview + R"(,"member_count":3})", "ok"},
      {preview + "}", "missing field `member_count` @"},
      {preview + R"(,"member_count":-1})", "invalid value: integer `-1`, expected u32 @"},
      {R"({"code":"a","guild_id":)" + kId1 + R"(,"Guild_Name":"Casa","member_count":3})", "missing field `guild_name` @"},
      {R"(["a",)" + kId1 + R"(,"Casa"])", "invalid length 5, expected struct InvitePreview with 7 elements @"},
      {R"(["a",)" + kId1 + R"(,"Casa",null,null,3])", "ok"},
  };
  for (const Case& c : previews) EXPECT_EQ(outcome(parse_invite_preview(c.json)), c.expected) << c.json;
}

TEST(ServerProfileRecords, ReadsOwnAndMembersProfiles) {
  // No member is required here, so both empty forms equal a default-built record.
  for (const char* text : {"{}", "[]"}) EXPECT_EQ(*parse_my_server_profile(text), MyServerProfile{}) << text;
  EXPECT_EQ(parse_my_server_profile(R"(["Ana"])")->display_name, "Ana");
  auto partial = parse_my_server_profile(R"({"display_name":null,"bio":"oi"})");
  EXPECT_FALSE(partial->display_name);
  EXPECT_EQ(partial->bio, "oi");

  // user_id is the one required member. Members are checked as they are read, so in the last row
  // the wrong type of display_name is reported before the missing user_id.
  const Case cases[] = {
      {"[]", "invalid length 0, expected struct ServerProfile with 4 elements @"},
      {"[" + kId1 + "]", "ok"},
      {R"({"display_name":"Ana"})", "missing field `user_id` @"},
      {R"({"display_name":3})", "invalid type: integer `3`, expected a string @"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(parse_server_profile(c.json)), c.expected) << c.json;
}

}  // namespace
