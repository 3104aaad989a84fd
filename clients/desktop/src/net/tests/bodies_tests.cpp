// Request bodies: keys, absent values and the exact text that goes out.

#include <gtest/gtest.h>

#include "net/api/bodies.hpp"

namespace tegul::net {
namespace {

// Dereferences the parse result unchecked, so `text` must be a valid UUID literal; dereferencing
// an empty optional is undefined behaviour.
Uuid id(const char* text) { return *Uuid::parse(text); }
// Has upper-case digits while the expected texts hold the same id in lower case, so each case that
// uses it also pins how ids are written.
const char* const a = "0A1B2C3D-0000-4000-8000-00000000000A";

TEST(RequestBodies, ObjectBodiesGoOutInKeyOrderWithTheirAbsentValues) {
  struct Case {
    json::Value body;
    const char* text;
  };
  // Absent values go out in two ways, and mixing them up changes the request: message, privacy and
  // role edits leave the key out, while titles, group names, parents, status texts and passwords
  // are written as null. The reply id 18446744073709551615 is 2^64-1, which would lose digits if
  // it passed through a double.
  Case cases[] = {
      {write_message_send_body({"  oi  ", std::nullopt, {}}), R"({"content":"  oi  "})"},
      {write_message_send_body({"oi", 18446744073709551615ull, {id(a)}}),
       R"({"attachment_ids":["0a1b2c3d-0000-4000-8000-00000000000a"],"content":"oi","reply_to_id":18446744073709551615})"},
      {write_privacy_body({}), "{}"},
      {write_privacy_body({true, std::nullopt}), R"({"friends_only_dms":true})"},
      {write_member_title_body({}), R"({"title":null})"},
      {write_group_create_body({std::nullopt, {}}), R"({"name":null,"recipient_ids":[]})"},
      {write_channel_create_body({"geral", records::ChannelType::voice, std::nullopt}),
       R"({"channel_type":1,"name":"geral","parent_id":null})"},
      {write_channel_order_body({{{id(a), std::nullopt}}}),
       R"({"order":[{"id":"0a1b2c3d-0000-4000-8000-00000000000a","parent_id":null}]})"},
      {write_role_edit_body({std::nullopt, std::nullopt, true, std::nullopt}), R"({"hoist":true})"},
      {write_report_body({id(a), ReportReason::harassment, "x", 5, id(a)}),
       R"({"channel_id":"0a1b2c3d-0000-4000-8000-00000000000a","details":"x","message_id":5,"reason":"harassment","user_id":"0a1b2c3d-0000-4000-8000-00000000000a"})"},
      {write_status_body({records::UserStatus::do_not_disturb}), R"({"status":"do_not_disturb"})"},
      {write_forward_body({{id(a), 7}}), R"({"forward_of":{"channel_id":"0a1b2c3d-0000-4000-8000-00000000000a","message_id":7}})"},
      {write_profile_body({std::nullopt, "bio", std::nullopt}), R"({"bio":"bio","status_text":null})"},
      {write_username_change_body({"ana", std::nullopt}), R"({"password":null,"username":"ana"})"},
      {write_seen_counts_body({{1, 2}}), R"({"message_ids":[1,2]})"},
      {voice_policy_to_value({3, {}}), R"({"base_permissions":3,"rules":[]})"},
      {voice_policy_to_value({31, {{id(a), true, 4, 255}}}),
       R"({"base_permissions":31,"rules":[{"allow":4,"deny":255,"is_role":true,"target_id":"0a1b2c3d-0000-4000-8000-00000000000a"}]})"},
  };
  // Compares the whole text, so a moved key, an added blank or a dropped null fails the case.
  for (const auto& c : cases) EXPECT_EQ(json::to_text(c.body), c.text);
}

// These writers fill a string the caller passes in and keep a fixed field order. Sorted keys would
// put `keep_signed_in` before `password`.
TEST(RequestBodies, AuthenticationBodiesKeepFieldOrderAndEscape) {
  std::string login;
  write_login_body({"a@b.c", "p\"\\\t\x01/é", true}, login);
  EXPECT_EQ(login, R"({"email":"a@b.c","password":"p\"\\\t\u0001/é","keep_signed_in":true})");
  std::string reg;
  // The absent last field leaves no key behind, unlike the null of the username change above.
  write_register_body({"ana", "a@b.c", "pw", std::nullopt}, reg);
  EXPECT_EQ(reg, R"({"username":"ana","email":"a@b.c","password":"pw"})");
  std::string refresh;
  write_refresh_body("R", refresh);
  EXPECT_EQ(refresh, R"({"refresh_token":"R"})");
}

}  // namespace
}  // namespace tegul::net
