// Records read only from parsed answers: another user's profile, the banner
// and icon records, and the answers read as two records.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "net/records/answers.hpp"

namespace {
using namespace tegul::records;
using namespace records_fixtures;
using tegul::json::Value;

// Parses text that the test expects to be valid JSON. ASSERT cannot be used in a function that
// returns a value, so bad text is recorded as a failure and the caller goes on with a null Value.
Value parsed(const std::string& text) {
  auto v = tegul::json::parse_value(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : Value();
}

// Holds the two members a profile needs and leaves the object open for a test to add more or close
// it.
const std::string kPublic = R"({"user":)" + kUser + R"(,"member_since":)" + kTime;

TEST(PublicProfileRecords, ReadWithTheirDefaultsAndWithoutABanner) {
  auto p = public_profile_from_value(parsed(kPublic + "}"));
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_TRUE(p->mutual_guild_ids.empty() && p->mutual_friends.empty() && p->badges.empty());
  EXPECT_EQ(p->mutual_friend_count, 0u);
  EXPECT_FALSE(p->status_text || p->bio || p->profile_style || p->banner_color || p->banner_url);
  EXPECT_FALSE(p->avatar_animated || p->banner_animated);

  // mutual_friend_count is read as its own member and not taken from the list: one friend is
  // listed while the count says 4.
  auto full = public_profile_from_value(parsed(
      kPublic + R"(,"status_text":"oi","mutual_guild_ids":[)" + kId1 + R"(],"mutual_friends":[)" + kUser +
      R"(],"mutual_friend_count":4,"badges":["supporter"],"profile_style":"aurora","avatar_animated":true,"banner_color":"#fff"})"));
  ASSERT_TRUE(full) << full.error().text();
  EXPECT_EQ(full->mutual_friends.size(), 1u);
  EXPECT_EQ(full->mutual_friend_count, 4u);
  EXPECT_EQ(full->badges, std::vector<std::string>{"supporter"});
  EXPECT_TRUE(full->avatar_animated);
  EXPECT_FALSE(full->banner_color);  // not a member of the profile record

  // These errors have no @ at the end, unlike those of the parse functions that read text. In the
  // array rows member_since is the fourth place and has no default, so three elements fail, while
  // four pass and the other seven members take their defaults.
  const std::pair<std::string, std::string> errors[] = {
      {R"({"user":)" + kUser + "}", "missing field `member_since`"},
      {kPublic + R"(,"mutual_friend_count":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {kPublic + R"(,"badges":null})", "invalid type: null, expected a sequence"},
      {"[" + kUser + ",null,null]", "invalid length 3, expected struct PublicProfile with 11 elements"},
      {"[" + kUser + ",null,null," + kTime + "]", "ok"},
  };
  for (const auto& [json, want] : errors) EXPECT_EQ(outcome(public_profile_from_value(parsed(json))), want) << json;
}

// A record whose members may all be absent still has to be an object or an array: null and 7 are
// refused by their type.
TEST(BannerRecords, ReadFromEmptyObjectsAndArraysAsNone) {
  for (const char* empty : {"{}", "[]"}) {
    EXPECT_EQ(profile_banner_from_value(parsed(empty)), ProfileBanner{}) << empty;
    EXPECT_EQ(guild_banner_from_value(parsed(empty)), GuildBanner{}) << empty;
    EXPECT_EQ(channel_icon_from_value(parsed(empty)), ChannelIcon{}) << empty;
  }
  EXPECT_EQ(profile_banner_from_value(parsed(R"(["#ff0000"])")), (ProfileBanner{"#ff0000", std::nullopt}));
  // ProfileBanner has two members, so a third element is an error and is not dropped.
  EXPECT_EQ(outcome(profile_banner_from_value(parsed(R"(["a","b","c"])"))),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(outcome(profile_banner_from_value(Value())), "invalid type: null, expected struct ProfileBanner");
  EXPECT_EQ(outcome(guild_banner_from_value(parsed("7"))), "invalid type: integer `7`, expected struct GuildBanner");
}

TEST(ImageAnswers, ReadTheChangedRecordAndItsBannerOrIcon) {
  // Left open so that banner_url can be added beside the guild's own members, where decode_guild
  // looks for it.
  const std::string guild = R"({"id":)" + kId1 + R"(,"name":"Casa","owner_id":)" + kId2 +
                            R"(,"icon_url":null,"member_count":3,"created_at":)" + kTime;
  auto g = decode_guild(parsed(guild + R"(,"banner_url":"https://b/1.png"})"));
  ASSERT_TRUE(g) << g.error().text();
  EXPECT_EQ(g->guild.member_count, 3u);
  EXPECT_EQ(g->banner.banner_url, "https://b/1.png");
  // The guild itself is complete here, but a banner of the wrong type fails the whole answer.
  EXPECT_EQ(outcome(decode_guild(parsed(guild + R"(,"banner_url":5})"))),
            "invalid type: integer `5`, expected a string");
  EXPECT_EQ(outcome(decode_guild(parsed(R"({"name":"Casa"})"))), "missing field `id`");

  // The number 4 must come out as ChannelType::group below.
  const std::string channel =
      R"({"id":)" + kId1 + R"(,"name":"g","channel_type":4,"position":0,"created_at":)" + kTime;
  auto c = parse_channel_icon_answer(parsed(channel + R"(,"icon_url":"https://i/1.png"})"));
  ASSERT_TRUE(c) << c.error().text();
  EXPECT_EQ(c->channel.channel_type, ChannelType::group);
  EXPECT_EQ(c->icon.icon_url, "https://i/1.png");
}

TEST(ImageAnswers, ReadTheBannerFromTheUserMember) {
  // The banner colour sits inside the user object, not beside it, and both decode functions below
  // must find it there.
  const std::string user = R"({"id":)" + kId1 +
                           R"(,"username":"ana","display_name":"Ana","status":"idle","banner_color":"#123456"})";
  auto own = decode_self_profile(parsed(R"({"user":)" + user + "}"));
  ASSERT_TRUE(own) << own.error().text();
  // The JSON has no read_receipts, so true is the default.
  EXPECT_TRUE(own->profile.read_receipts);
  EXPECT_EQ(own->banner, (ProfileBanner{"#123456", std::nullopt}));

  // The own profile needs the member; another user's profile loads without it.
  EXPECT_EQ(outcome(decode_self_profile(parsed(R"([)" + kUser + ",null,null]"))),
            "invalid type: null, expected struct ProfileBanner");
  auto other = decode_public_profile(parsed(R"({"user":)" + user + R"(,"member_since":)" + kTime + "}"));
  ASSERT_TRUE(other) << other.error().text();
  EXPECT_EQ(other->banner_color, "#123456");
  // A banner_url beside user is ignored; only the user object is searched for one.
  auto no_banner = decode_public_profile(parsed(R"({"user":)" + kUser + R"(,"member_since":)" + kTime +
                                                R"(,"banner_url":"x"})"));
  ASSERT_TRUE(no_banner);
  EXPECT_FALSE(no_banner->banner_color || no_banner->banner_url);
  // Here banner_url is a number. For another user's profile this costs the banner and not the
  // profile, unlike decode_guild, which fails on the same mistake.
  auto bad_banner = decode_public_profile(
      parsed(R"({"user":{"id":)" + kId1 + R"(,"username":"a","display_name":"A","status":"online","banner_url":1},"member_since":)" +
             kTime + "}"));
  ASSERT_TRUE(bad_banner);
  EXPECT_FALSE(bad_banner->banner_url);
  // The leniency covers the banner alone: a missing member of the profile itself is still an
  // error.
  EXPECT_EQ(outcome(decode_public_profile(parsed(R"({"user":)" + kUser + "}"))), "missing field `member_since`");
}

}  // namespace
