/*
 * Checks the channel, guild, role, member, invite and mute readers against JSON objects and
 * positional arrays. Base strings such as kChannel, kGuild and role stop before the closing brace,
 * so a test appends fields and closes the object itself. Tables of Case pair a text with what
 * outcome() must return, and further checks look at the fields and defaults of a successful read.
 * from_parsed and mute_target_from_value take the route through an already parsed value instead of
 * the text.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "net/records/channel.hpp"
#include "net/records/guild.hpp"

namespace {
using namespace tegul::records;
using namespace records_fixtures;

// Left open: a use adds "}", or more fields and then "}". It already holds position, so appending
// another gives the duplicate field case.
const std::string kChannel = R"({"id":)" + kId1 + R"(,"name":"geral","channel_type":0,"position":3,"created_at":)" + kTime;

// Joins the first entries of all into a positional channel. Thirteen make the whole record and the
// fourteenth is one too many; a larger count would index past the end of all. With 8 the array
// ends at created_at, the shortest form accepted here, while 7 cuts that off and fails.
std::string channel_array(int elements) {
  std::string all[] = {kId1, "null", "\"geral\"", "4", "0", "null", "null", kTime, "[]", "null", "null", "7", "null", "1"};
  std::string out = "[";
  for (int i = 0; i < elements; ++i) {
    if (i) out += ',';
    out += all[i];
  }
  return out + "]";
}

TEST(ChannelRecords, ReadsTheSmallestChannelWithItsDefaults) {
  auto c = parse_channel(kChannel + "}");
  ASSERT_TRUE(c) << c.error().text();
  EXPECT_FALSE(c->guild_id || c->parent_id || c->topic || c->owner_id || c->last_message || c->icon_url);
  EXPECT_TRUE(c->recipients.empty());
  // The base text has no voice_permissions, so 31 is the reader's default. The 13 element array
  // below holds 7 in its twelfth place and yields 7 instead.
  EXPECT_EQ(c->voice_permissions, 31);
  EXPECT_EQ(c->channel_type, ChannelType::text);

  auto eight = parse_channel(channel_array(8));
  ASSERT_TRUE(eight) << eight.error().text();
  EXPECT_EQ(eight->channel_type, ChannelType::group);
  EXPECT_EQ(eight->voice_permissions, 31);
  EXPECT_EQ(from_parsed<Channel>(channel_array(8))->voice_permissions, 31);
  EXPECT_EQ(parse_channel(channel_array(13))->voice_permissions, 7);
}

TEST(ChannelRecords, FollowsTheFieldRules) {
  // Opens a nested object that lacks content, so a row must close two levels. The id is the
  // largest u64, which has to survive without rounding.
  const std::string last = R"(,"last_message":{"id":18446744073709551615,"author_id":)" + kId2 + R"(,"created_at":)" + kTime;
  // Several rows are far from complete channels: a bad value is reported as soon as it is read,
  // before missing fields are looked for. For channel_type, 256 fails the u8 range, while 5 fits
  // u8 and fails only against the list 0 to 4. For position, 2147483648 is one above the i32
  // maximum.
  const Case cases[] = {
      {kChannel + R"(,"voice_permissions":0})", "ok"},
      {kChannel + R"(,"voice_permissions":255})", "ok"},
      {kChannel + R"(,"voice_permissions":256})", "invalid value: integer `256`, expected u8 @"},
      {kChannel + R"(,"voice_permissions":null})", "invalid type: null, expected u8 @"},
      {R"({"channel_type":5})", "invalid value: 5, expected one of: 0, 1, 2, 3, 4 @"},
      {R"({"channel_type":256})", "invalid value: integer `256`, expected u8 @"},
      {R"({"channel_type":-1})", "invalid value: integer `-1`, expected u8 @"},
      {R"({"channel_type":"0"})", "invalid type: string \"0\", expected u8 @"},
      {R"({"id":)" + kId1 + R"(,"name":"g","position":1,"created_at":)" + kTime + "}", "missing field `channel_type` @"},
      {kChannel + R"(,"position":-5})", "duplicate field `position` @"},
      {R"({"position":2147483648})", "invalid value: integer `2147483648`, expected i32 @"},
      {kChannel + R"(,"recipients":null})", "invalid type: null, expected a sequence @"},
      {kChannel + R"(,"recipients":[{"id":)" + kId1 + R"(,"username":"a","display_name":"A"}]})",
       "missing field `status` @"},
      {kChannel + R"(,"guild_id":null,"parent_id":null,"topic":null,"owner_id":null,"last_message":null,"icon_url":null})",
       "ok"},
      {kChannel + last + R"(}})", "missing field `content` @"},
      {kChannel + last + R"(,"content":""}})", "ok"},
      {kChannel + R"(,"last_message":{"id":-1}})", "invalid value: integer `-1`, expected u64 @"},
      {channel_array(7), "invalid length 7, expected struct Channel with 13 elements @"},
      {channel_array(14), "trailing characters @"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(parse_channel(c.json)), c.expected) << c.json;

  auto with_last = parse_channel(kChannel + last + R"(,"content":""}})");
  ASSERT_TRUE(with_last->last_message);
  EXPECT_FALSE(with_last->last_message->has_attachment || with_last->last_message->has_sticker);
  // The positional form needs id, author, content and time; the two flags after them may be left
  // out. Three elements stop short of the time.
  EXPECT_EQ(outcome(parse_last_message("[1," + kId1 + ",\"x\"," + kTime + "]")), "ok");
  EXPECT_EQ(outcome(parse_last_message("[1," + kId1 + ",\"x\"]")),
            "invalid length 3, expected struct LastMessage with 6 elements @");
}

// Left open like kChannel, and without the boost fields, which then read as 0.
const std::string kGuild = R"({"id":)" + kId1 + R"(,"name":"Casa","owner_id":)" + kId2 +
                           R"(,"icon_url":null,"member_count":3,"created_at":)" + kTime;

TEST(GuildRecords, ReadsServersWithOrWithoutBoosts) {
  auto g = parse_guild(kGuild + "}");
  ASSERT_TRUE(g) << g.error().text();
  EXPECT_FALSE(g->icon_url || g->banner_url);
  EXPECT_EQ(g->boost_count, 0u);
  EXPECT_EQ(g->boost_level, 0);
  // Six elements end at created_at and are enough. A seventh may be null, but five lose the
  // required time.
  const std::string six = "[" + kId1 + R"(,"Casa",)" + kId2 + ",null,3," + kTime;
  const Case cases[] = {
      {kGuild + R"(,"boost_count":2,"boost_level":1})", "ok"},
      {kGuild + R"(,"boost_level":300})", "invalid value: integer `300`, expected u8 @"},
      {R"({"member_count":-1})", "invalid value: integer `-1`, expected u32 @"},
      {R"({"id":)" + kId1 + R"(,"name":"x","member_count":1})", "missing field `owner_id` @"},
      {six + "]", "ok"},
      {six + ",null]", "ok"},
      {"[" + kId1 + R"(,"Casa",)" + kId2 + ",null,3]", "invalid length 5, expected struct Guild with 9 elements @"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(parse_guild(c.json)), c.expected) << c.json;
  EXPECT_EQ(from_parsed<Guild>(six + "]")->member_count, 3u);
}

TEST(GuildRecords, ReadsRolesMembersAndMemberProfiles) {
  // Carries no permissions or color, so closing it at once tests their defaults. Only color may be
  // null; permissions may be missing, yet null is refused.
  const std::string role = R"({"id":)" + kId1 + R"(,"name":"mod","position":-3,"hoist":true)";
  const Case roles[] = {
      {role + "}", "ok"},
      {role + R"(,"permissions":null})", "invalid type: null, expected u32 @"},
      {role + R"(,"permissions":4294967295,"color":""})", "ok"},
      {role + R"(,"permissions":4294967296})", "invalid value: integer `4294967296`, expected u32 @"},
      {R"({"position":2147483648})", "invalid value: integer `2147483648`, expected i32 @"},
      {R"({"position":1.0})", "invalid type: floating point `1.0`, expected i32 @"},
      {"[" + kId1 + R"(,"mod",1,false])", "ok"},
      {"[" + kId1 + R"(,"mod",1])", "invalid length 3, expected struct Role with 6 elements @"},
  };
  for (const Case& c : roles) EXPECT_EQ(outcome(parse_role(c.json)), c.expected) << c.json;
  auto r = parse_role(role + R"(,"color":null})");
  EXPECT_EQ(r->permissions, 0u);
  EXPECT_FALSE(r->color);
  EXPECT_EQ(r->position, -3);

  // Has no roles key. parse_member then gives an empty list, while parse_member_profile reports
  // the field as missing; both refuse an explicit null.
  const std::string member = R"({"user":)" + kUser + R"(,"joined_at":)" + kTime + R"(,"is_owner":false)";
  EXPECT_TRUE(parse_member(member + "}")->roles.empty());
  EXPECT_EQ(outcome(parse_member_profile(member + "}")), "missing field `roles` @");
  EXPECT_EQ(outcome(parse_member(member + R"(,"roles":null})")), "invalid type: null, expected a sequence @");
  EXPECT_EQ(outcome(parse_member_profile(member + R"(,"roles":null})")), "invalid type: null, expected a sequence @");
  // The appended "}]}" closes the role, the list and the member, in that order.
  auto with_role = parse_member(member + R"(,"roles":[)" + role + "}]}");
  ASSERT_TRUE(with_role);
  EXPECT_EQ(with_role->roles.size(), 1u);
  EXPECT_EQ(outcome(parse_member("[" + kUser + ",null," + kTime + ",true]")), "ok");
  EXPECT_EQ(outcome(parse_member_profile("[" + kUser + ",null," + kTime + ",true,null,[],null]")),
            "invalid length 7, expected struct MemberProfile with 8 elements @");
  // The error comes from the nested user, since its missing display_name is found before the
  // member's own missing fields.
  EXPECT_EQ(outcome(parse_member(R"({"user":{"id":)" + kId1 + R"(,"username":"a","status":"online"}})")),
            "missing field `display_name` @");
}

TEST(GuildRecords, ReadsInvitesAndMutes) {
  const std::string invite = R"({"code":"abc","creator":)" + kUser + R"(,"uses":0,"max_uses":null,"expires_at":null,"created_at":)" + kTime;
  EXPECT_EQ(outcome(parse_guild_invite(invite + "}")), "ok");
  EXPECT_EQ(outcome(parse_guild_invite(R"({"uses":-1})")), "invalid value: integer `-1`, expected u32 @");
  EXPECT_EQ(outcome(parse_guild_invite(R"(["abc",)" + kUser + ",0,null,null]")),
            "invalid length 5, expected struct GuildInvite with 6 elements @");
  EXPECT_EQ(outcome(parse_guild_invite(R"({"code":"a","creator":{"id":)" + kId1 + R"(,"username":"a","display_name":"A"}})")),
            "missing field `status` @");

  // Stops just before the target_type value, so each row using it supplies that value. It may be a
  // string or a map with one key holding null, and names are matched with their case.
  const std::string mute = R"({"target_id":)" + kId1 + R"(,"target_type":)";
  const Case mutes[] = {
      {mute + "\"guild\"}", "ok"},
      {mute + R"({"channel":null}})", "ok"},
      {mute + "\"Guild\"}", "unknown variant `Guild`, expected `channel` or `guild` @"},
      {mute + "\"server\"}", "unknown variant `server`, expected `channel` or `guild` @"},
      {mute + "null}", "expected value @"},
      {mute + R"("channel","hide_unread":null})", "invalid type: null, expected a boolean @"},
      {mute + R"("channel","until":null})", "ok"},
      {R"({"hide_unread":true})", "missing field `target_id` @"},
      {"[" + kId1 + R"(,"channel",null])", "ok"},
      {"[" + kId1 + R"(,"channel"])", "invalid length 2, expected struct Mute with 4 elements @"},
  };
  for (const Case& c : mutes) EXPECT_EQ(outcome(parse_mute(c.json)), c.expected) << c.json;
  auto m = parse_mute(mute + "\"guild\"}");
  EXPECT_EQ(m->target_type, MuteTargetType::guild);
  EXPECT_FALSE(m->until);
  EXPECT_FALSE(m->hide_unread);

  // These go through the parsed value reader, so the messages have no " @". A map must have
  // exactly one key and its value must be null: {"guild":1} fails on the 1, and {} fails for
  // having no key.
  const Case targets[] = {
      {"\"guild\"", "ok"},
      {R"({"guild":null})", "ok"},
      {R"({"guild":1})", "invalid type: integer `1`, expected unit"},
      {"{}", "invalid value: map, expected map with a single key"},
      {"7", "invalid type: integer `7`, expected string or map"},
  };
  for (const Case& c : targets) {
    // The parse result is dereferenced unchecked, so each text in targets must be valid JSON even
    // when it is a bad target.
    EXPECT_EQ(outcome(mute_target_from_value(*tegul::json::parse_value(c.json))), c.expected) << c.json;
  }
  EXPECT_EQ(*parse_mute_target(R"({"guild":null})"), MuteTargetType::guild);
}

}  // namespace
