// The reading rules every record shares, shown on small records.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "net/records/account.hpp"
#include "net/records/call.hpp"
#include "net/records/message.hpp"

namespace {
using namespace tegul::records;
using namespace records_fixtures;

// The id is pasted between quotes written here, while kId2 goes in bare because the fixture text
// carries its own quotes, as kId1, kTime and kUser do in the other tests. Braces or a URN prefix
// in channel_id thus reach the reader unchanged.
std::string receipt(const std::string& channel_id) {
  return R"({"channel_id":")" + channel_id + R"(","user_id":)" + kId2 + R"(,"last_read_id":1})";
}

TEST(RecordRules, AcceptEveryUuidSpellingAsTheSameId) {
  const auto expected = parse_read_receipt(receipt("6f1c0b52-8d0e-4c39-9a57-3b1f4e2a9c10"));
  ASSERT_TRUE(expected);
  // Upper case, no hyphens, surrounding braces and an upper-case URN prefix: parsed ids are
  // compared, not texts, so a spelling that is accepted but read as another id fails too.
  for (const char* s : {"6F1C0B52-8D0E-4C39-9A57-3B1F4E2A9C10", "6f1c0b528d0e4c399a573b1f4e2a9c10",
                        "{6f1c0b52-8d0e-4c39-9a57-3b1f4e2a9c10}", "URN:UUID:6f1c0b52-8d0e-4c39-9a57-3b1f4e2a9c10"}) {
    auto r = parse_read_receipt(receipt(s));
    ASSERT_TRUE(r) << s << ": " << r.error().text();
    EXPECT_EQ(r->channel_id, expected->channel_id) << s;
  }
  // The last group has 11 digits instead of 12. Only the start of the message is pinned, so the
  // wording after the prefix may change freely.
  auto bad = parse_read_receipt(receipt("6f1c0b52-8d0e-4c39-9a57-3b1f4e2a9c1"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message.rfind("UUID parsing failed: ", 0), 0u) << bad.error().message;
}

TEST(RecordRules, ReadTimesInTheirSpellingsAsUtc) {
  // A space or a lower-case t may stand between date and time, but a zone is required: without one
  // the text ends too early. An offset of a full 24 hours is well formed yet out of range.
  const Case cases[] = {
      {"2024-05-01T12:00:00Z", "ok"},
      {"2024-05-01 12:00:00z", "ok"},
      {"2024-05-01t12:00:00.123456789+03:00", "ok"},
      {"2024-05-01T12:00:00 UTC", "ok"},
      {"2024-05-01T12:00:00", "premature end of input @"},
      {"2024-05-01T12:00:00+24:00", "input is out of range @"},
  };
  for (const Case& c : cases) {
    auto r = parse_session_info(R"({"id":)" + kId1 + R"(,"started_at":")" + c.json + R"(","last_used_at":)" + kTime +
                                R"(,"current":false})");
    EXPECT_EQ(outcome(r), c.expected) << c.json;
  }
  // Noon at +03:00 is 09:00 in UTC, and the nine fraction digits must survive the conversion.
  auto offset = parse_session_info(R"({"id":)" + kId1 + R"(,"started_at":"2024-05-01t12:00:00.123456789+03:00","last_used_at":)" +
                                   kTime + R"(,"current":false})");
  EXPECT_EQ(offset->started_at.to_string(), "2024-05-01T09:00:00.123456789Z");
}

TEST(RecordRules, PlaceErrorsAndSkipUnknownValuesWithoutSpendingDepth) {
  auto missing = parse_api_error("{\n  \"other\": 1\n}");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "missing field `error` at line 3 column 1");

  // The unknown key comes twice, once with 200 nested arrays and once with a number. Neither its
  // depth nor its repetition may stop the record reader.
  std::string deep = R"({"skipped":)" + std::string(200, '[') + std::string(200, ']') + R"(,"error":"x","skipped":2})";
  EXPECT_EQ(outcome(parse_api_error(deep)), "ok");

  // Whole answers count skipped values against the nesting limit.
  EXPECT_EQ(outcome(tegul::json::read_document<ApiError>(deep)), "recursion limit exceeded @");
}

TEST(RecordRules, WriteWhatTheyReadBack) {
  const std::string message = R"({"id":42,"channel_id":)" + kId1 + R"(,"author":)" + kUser +
                              R"(,"content":"oi","message_type":2,"attachments":[],"created_at":)" + kTime +
                              R"(,"reactions":[{"emoji":"like","count":2,"me":true}],"reply_to":[7,null,"Ana",null]})";
  // The second reading must equal the first record, so a field dropped or changed by the writer
  // shows up here. message_type has to stay the number 2.
  auto m = parse_message(message);
  ASSERT_TRUE(m) << m.error().text();
  const std::string written = tegul::json::write(*m);
  EXPECT_NE(written.find(R"("message_type":2)"), std::string::npos) << written;
  EXPECT_EQ(*parse_message(written), *m);

  // Building a value first sorts the keys: the rule is filled in as target, role flag, 4, 8, but
  // comes out as allow, deny, is_role, target_id.
  VoicePolicy policy{3, {VoiceRule{*tegul::json::Uuid::parse("6f1c0b52-8d0e-4c39-9a57-3b1f4e2a9c10"), true, 4, 8}}};
  EXPECT_EQ(tegul::json::to_text(tegul::json::to_value(policy)),
            R"({"base_permissions":3,"rules":[{"allow":4,"deny":8,"is_role":true,"target_id":"6f1c0b52-8d0e-4c39-9a57-3b1f4e2a9c10"}]})");
}

}  // namespace
