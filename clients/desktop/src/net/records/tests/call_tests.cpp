/*
 * Checks how the answers for joining a call, call sessions and voice rooms are read, from the
 * defaults of absent members to the errors of bad ones. Shared prefixes hold the members that a
 * test keeps fixed and stay open, so that a row shows only what it changes. outcome gives "ok" or
 * the error text, and single fields are then checked to show that values and defaults reached the
 * right place.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "net/records/call.hpp"

namespace {
using namespace tegul::records;
using namespace records_fixtures;

const std::string kJoin = R"({"channel_id":)" + kId1 + R"(,"url":"wss://tegul.example/rtc","token":"t","room":"tegul-x")";
// The same four required members by position, also left open.
const std::string kJoinArray = "[" + kId1 + R"(,"wss://h/rtc","t","tegul-x")";

TEST(CallRecords, ReadsTheJoinAnswerWithItsDefaults) {
  // Both forms must give the same defaults: no call id, all three permissions, 30 frames and a
  // height of 1080.
  for (const std::string& text : {kJoin + "}", kJoinArray + "]"}) {
    auto j = parse_call_join(text);
    ASSERT_TRUE(j) << j.error().text();
    EXPECT_FALSE(j->call_id);
    EXPECT_EQ(j->permissions, (CallPermissions{true, true, true}));
    EXPECT_EQ(j->screen_max_fps, 30u);
    EXPECT_EQ(j->screen_max_height, 1080u);
  }
  // The defaults apply to absent members: null is accepted for call_id but refused for the limits
  // and permissions. A permissions object that is present must be complete, as the default does
  // not fill its gaps. A height of 0 passes, since reading checks the u32 range and nothing more.
  // Unknown members are skipped at any depth, but a known one given twice is an error.
  const Case cases[] = {
      {"[" + kId1 + R"(,"u","t"])", "invalid length 3, expected struct CallJoin with 8 elements @"},
      {kJoinArray + ",null," + R"({"speak":false,"camera":true,"share":false}])", "ok"},
      {kJoin + R"(,"call_id":null})", "ok"},
      {kJoin + R"(,"screen_max_fps":null})", "invalid type: null, expected u32 @"},
      {kJoin + R"(,"permissions":null})", "invalid type: null, expected struct CallPermissions @"},
      {kJoin + R"(,"screen_max_fps":4294967296})", "invalid value: integer `4294967296`, expected u32 @"},
      {kJoin + R"(,"screen_max_height":-1})", "invalid value: integer `-1`, expected u32 @"},
      {kJoin + R"(,"screen_max_height":0})", "ok"},
      {kJoin + R"(,"permissions":{}})", "missing field `speak` @"},
      {kJoin + R"(,"permissions":{"speak":true,"camera":true}})", "missing field `share` @"},
      {kJoin + R"(,"permissions":[true,true]})", "invalid length 2, expected struct CallPermissions with 3 elements @"},
      {kJoin + R"(,"room":"again"})", "duplicate field `room` @"},
      {kJoin + R"(,"extra":[{"deep":[[]]}]})", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(parse_call_join(c.json)), c.expected) << c.json;
  // Six of eight elements: null is the call id, then come the permissions, and the two screen
  // limits fall back to their defaults.
  auto six = parse_call_join(kJoinArray + ",null," + R"({"speak":false,"camera":true,"share":false}])");
  EXPECT_FALSE(six->permissions.speak);
  EXPECT_EQ(six->screen_max_fps, 30u);
}

TEST(CallRecords, ReadsCallSessionsAndTheirPeople) {
  const std::string call = R"({"id":)" + kId1 + R"(,"channel_id":)" + kId2 + R"(,"caller":)" + kUser +
                           R"(,"video":true,"state":"tocando","version":18446744073709551615,"expires_at":)" + kTime;
  // participants may be empty but not absent. An error deep inside, such as a participant's user
  // without status, fails the whole session.
  const Case cases[] = {
      {call + R"(,"participants":[]})", "ok"},
      {call + "}", "missing field `participants` @"},
      {call + R"(,"participants":[{"user":)" + kUser + R"(,"state":"accepted"}]})", "ok"},
      {call + R"(,"participants":[{"user":{"id":)" + kId1 + R"(,"username":"a","display_name":"A"},"state":"left"}]})",
       "missing field `status` @"},
      {R"({"version":-1})", "invalid value: integer `-1`, expected u64 @"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(parse_call_session(c.json)), c.expected) << c.json;
  auto s = parse_call_session(call + R"(,"participants":[{"user":)" + kUser + R"(,"state":"accepted"}]})");
  // state is kept as the text received, not matched against a list of known states.
  EXPECT_EQ(s->state, "tocando");
  EXPECT_EQ(s->version, 18446744073709551615u);
  ASSERT_EQ(s->participants.size(), 1u);
  EXPECT_EQ(s->participants[0].state, "accepted");
  // Seven values fill every place but the last, participants. from_parsed gives an error without
  // the @ that the parse functions add.
  const std::string seven = "[" + kId1 + "," + kId2 + "," + kUser + R"(,true,"active",1,)" + kTime + "]";
  EXPECT_EQ(outcome(from_parsed<CallSession>(seven)), "invalid length 7, expected struct CallSession with 8 elements");
}

TEST(VoiceRecords, ReadsRoomsSnapshotsAndPolicies) {
  // Ends right after the permissions key, so each row begins with that member's number.
  const std::string room = R"({"channel_id":)" + kId1 + R"(,"revision":4,"permissions":)";
  // permissions is a u8: 255 fits, 256 and -1 do not. A repeated member is also caught inside a
  // participant, even when the two values differ.
  const Case rooms[] = {
      {room + R"(255,"participants":[]})", "ok"},
      {room + "31}", "missing field `participants` @"},
      {room + R"(256,"participants":[]})", "invalid value: integer `256`, expected u8 @"},
      {room + R"(-1,"participants":[]})", "invalid value: integer `-1`, expected u8 @"},
      {room + R"(31,"participants":[{"user":)" + kUser + R"(,"muted":true,"deafened":false,"camera":true,"camera":false,"sharing":false}]})",
       "duplicate field `camera` @"},
  };
  for (const Case& c : rooms) EXPECT_EQ(outcome(parse_voice_room(c.json)), c.expected) << c.json;
  EXPECT_EQ(parse_voice_room(room + R"(255,"participants":[]})")->permissions, 255);

  EXPECT_EQ(outcome(parse_voice_snapshot(R"({"guild_id":)" + kId1 + R"(,"revision":1,"rooms":[]})")), "ok");
  EXPECT_EQ(outcome(parse_voice_snapshot("[" + kId1 + ",1]")),
            "invalid length 2, expected struct VoiceSnapshot with 3 elements @");

  // is_role takes true or false, not 1. In the last row the bad UUID is reported although the
  // other members are missing, because values are checked as they are read.
  const Case rules[] = {
      {R"({"target_id":)" + kId1 + R"(,"is_role":true,"allow":4,"deny":8})", "ok"},
      {R"({"target_id":)" + kId1 + R"(,"is_role":1})", "invalid type: integer `1`, expected a boolean @"},
      {R"({"target_id":"nope"})", "UUID parsing failed: invalid character: found `n` at 0 @"},
  };
  for (const Case& c : rules) EXPECT_EQ(outcome(parse_voice_rule(c.json)), c.expected) << c.json;
  EXPECT_EQ(outcome(parse_voice_policy(R"({"base_permissions":3})")), "missing field `rules` @");
  // The rule is an array inside an object; its fourth place is deny, which must read as 2.
  auto policy = parse_voice_policy(R"({"base_permissions":3,"rules":[[)" + kId1 + ",false,1,2]]}");
  ASSERT_TRUE(policy) << policy.error().text();
  EXPECT_EQ(policy->rules.at(0).deny, 2);
}

}  // namespace
