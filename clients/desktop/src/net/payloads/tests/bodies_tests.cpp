// The request bodies: which keys each writes, in which order, and what an
// absent value becomes.
#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"
#include "net/payloads/bodies.hpp"

namespace {
using namespace tegul::payloads;
using tegul::json::to_text;

// Builds request records, turns each into a JSON value with body_value and compares its to_text
// form with the exact text expected in the request. Enumeration names are compared as text in the
// same way, and trimming is checked both on the records and on what is written from them. The last
// test goes the other way: it parses feedback receipts to see how the kind is read back.
struct Row {
  tegul::json::Value body;
  std::string text;  // as the request pipeline sends it
};

TEST(RequestBodies, WriteTheirKeysInByteOrderLeavingOutOrNullingAbsentValues) {
  // Given in upper-case digits, while the transfer row expects lower case: the id is written in
  // one spelling whatever the input used.
  const auto owner = tegul::json::Uuid::parse("00112233-4455-6677-8899-AABBCCDDEEFF");
  ASSERT_TRUE(owner);
  // Comparing whole texts pins the key order too: bio comes before display_name although the
  // record declares it second. Empty and zero are present values, so display_name "" and max_uses
  // 0 are written, not left out.
  const Row rows[] = {
      {body_value(ServerProfilePatch{}), "{}"},
      {body_value(ServerProfilePatch{"Ana", "oi"}), R"({"bio":"oi","display_name":"Ana"})"},
      {body_value(ServerProfilePatch{"", std::nullopt}), R"({"display_name":""})"},
      {body_value(ArtRename{"gato"}), R"({"name":"gato"})"},
      {body_value(ArtPatch{"gato", "um gato"}), R"({"description":"um gato","name":"gato"})"},
      {body_value(ArtPatch{}), "{}"},
      {body_value(MuteRequest{MuteDuration::forever, true}), R"({"duration":"forever","hide_unread":true})"},
      {body_value(MuteRequest{MuteDuration::one_hour, false}), R"({"duration":"one_hour","hide_unread":false})"},
      {body_value(BannerColorRequest{}), R"({"color":null})"},
      {body_value(BannerColorRequest{"#ff8800"}), R"({"color":"#ff8800"})"},
      {body_value(InviteCreateRequest{}), "{}"},
      {body_value(InviteCreateRequest{std::nullopt, 5}), R"({"max_uses":5})"},
      {body_value(InviteCreateRequest{86400, 0}), R"({"max_age_seconds":86400,"max_uses":0})"},
      {body_value(TransferRequest{*owner, "  segredo "}),
       R"({"new_owner_id":"00112233-4455-6677-8899-aabbccddeeff","password":"  segredo "})"},
      {body_value(ProfileStyleRequest{}), R"({"profile_style":null})"},
      {body_value(ProfileStyleRequest{"aurora"}), R"({"profile_style":"aurora"})"},
      {body_value(FeedbackRequest{FeedbackKind::problem, "caiu", std::nullopt}),
       R"({"kind":"problem","message":"caiu"})"},
      {body_value(FeedbackRequest{FeedbackKind::praise, "boa", "Linux"}),
       R"({"kind":"praise","message":"boa","system_info":"Linux"})"},
  };
  for (const Row& r : rows) {
    // A body that is no object ends the whole test here, while a differing text only marks its row
    // and lets the others run.
    ASSERT_TRUE(r.body.as_object()) << r.text;
    EXPECT_EQ(to_text(r.body), r.text);
  }
}

TEST(RequestBodies, NameEnumerationsInLowerCaseWithUnderscores) {
  // The expected texts include the JSON quotes because the key functions return a string value,
  // not bare text.
  EXPECT_EQ(to_text(mute_duration_key(MuteDuration::one_hour)), R"("one_hour")");
  EXPECT_EQ(to_text(mute_duration_key(MuteDuration::eight_hours)), R"("eight_hours")");
  EXPECT_EQ(to_text(mute_duration_key(MuteDuration::one_week)), R"("one_week")");
  EXPECT_EQ(to_text(mute_duration_key(MuteDuration::forever)), R"("forever")");
  EXPECT_EQ(to_text(feedback_kind_key(FeedbackKind::idea)), R"("idea")");
  EXPECT_EQ(to_text(feedback_kind_key(FeedbackKind::problem)), R"("problem")");
  EXPECT_EQ(to_text(feedback_kind_key(FeedbackKind::praise)), R"("praise")");
}

TEST(RequestBodies, SendersTrimWhatTheUserTyped) {
  // A blank display name is still sent, as an empty text; a missing bio is not.
  EXPECT_EQ(to_text(body_value(trimmed(ServerProfilePatch{"   ", std::nullopt}))), R"({"display_name":""})");
  // The bytes E2 80 83 are U+2003, an em space, so a trim that knows only ASCII blanks would fail
  // here.
  EXPECT_EQ(trimmed(ServerProfilePatch{"\xE2\x80\x83 Ana\t", " bio \n"}), (ServerProfilePatch{"Ana", "bio"}));

  // The system information holds only blanks, so trimming makes it absent and its key disappears
  // from the object.
  EXPECT_EQ(to_text(body_value(trimmed(FeedbackRequest{FeedbackKind::idea, "  ideia  ", " \n\t"}))),
            R"({"kind":"idea","message":"ideia"})");
  EXPECT_EQ(trimmed(FeedbackRequest{FeedbackKind::idea, "x", " Windows 11 "}).system_info, "Windows 11");
}

TEST(RequestBodies, FeedbackReceiptsReadTheKindByTheEnumerationRules) {
  using tegul::records::parse_feedback_receipt;
  // Stops right after the "kind" key; each case appends a value and the closing brace.
  const std::string head =
      R"({"id":"00112233-4455-6677-8899-aabbccddeeff","created_at":"2024-03-01T10:00:00Z","has_screenshot":false,"kind":)";
  auto praise = parse_feedback_receipt(head + R"( { "praise" : null } })");
  ASSERT_TRUE(praise) << praise.error().text();
  EXPECT_EQ(praise->kind, FeedbackKind::praise);
  // Names are matched with their case, so "Idea" is refused, and the message lists the accepted
  // names.
  auto capital = parse_feedback_receipt(head + R"("Idea"})");
  ASSERT_FALSE(capital);
  EXPECT_EQ(capital.error().message, "unknown variant `Idea`, expected one of `idea`, `problem`, `praise`");
  // A number is neither a string nor an object, so it fails before names are compared.
  EXPECT_EQ(parse_feedback_receipt(head + "1}").error().message, "expected value");
}

}  // namespace
