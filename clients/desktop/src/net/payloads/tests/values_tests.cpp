// Gateway payloads and the records they carry, read from parsed values: the
// object and array forms, key matching, presence, and errors passed up
// unchanged from nested records and lists.
#include <gtest/gtest.h>

#include <string>

#include "net/records/gateway.hpp"
#include "outcome.hpp"

namespace {
using namespace payloads_tests;
using namespace tegul::records;

// Each id and the time carry their own JSON quotes, so they are spliced into a document bare.
// Adding quotes around them there would break the JSON.
const std::string id1 = "\"00000000-0000-0000-0000-000000000001\"";
const std::string id2 = "\"00000000-0000-0000-0000-000000000002\"";
const std::string at = "\"2024-03-01T10:00:00Z\"";
// A whole JSON object, used both alone and nested inside other records. It is built from id1, so
// it must stay below it: the constants are initialized from top to bottom.
const std::string user = R"({"id":)" + id1 + R"(,"username":"ana","display_name":"Ana","avatar_url":null,"status":"idle"})";

// Reads through the parsed value only; the direct text reader plays no part here. A text that does
// not parse at all also comes back as its error text, so a typo in a row shows up as a mismatch.
template <class T>
std::string read_as(std::string_view json) {
  return outcome(from_text_value<T>(json));
}

// The reader is a plain function pointer, which lets rows for different record types share one
// array: read_as<Mute> and read_as<Guild> have the same signature.
struct Row {
  std::string (*read)(std::string_view);
  std::string json;
  std::string expected;
};

// Uses EXPECT, so one failing row does not hide the rows after it. The row's JSON is printed with
// the failure because the line number is the same for all of them.
void check(const Row* begin, const Row* end) {
  for (const Row* r = begin; r != end; ++r) EXPECT_EQ(r->read(r->json), r->expected) << r->json;
}

// Unknown keys are skipped and names match by exact case, so `Channel_ID` counts as unknown and
// `channel_id` is then missing. In the array form entries are taken by position, and a null holds
// its place.
TEST(ValueRecords, FollowTheObjectAndArrayRules) {
  // Array entries are read in order and a bad one stops the reading before the length matters:
  // [id1,3] fails on the 3 in second place, while [id1,null] has two good entries and fails on its
  // length.
  const Row rows[] = {
      {read_as<TypingPayload>, R"({"channel_id":)" + id1 + R"(,"extra":[1,{"a":2}],"user_id":)" + id2 + "}", "ok"},
      {read_as<TypingPayload>, R"({"Channel_ID":)" + id1 + R"(,"user_id":)" + id2 + "}", "missing field `channel_id`"},
      // A wrong entry is reported before missing fields are looked at.
      {read_as<TypingPayload>, R"({"user_id":5})", "invalid type: integer `5`, expected a formatted UUID string"},
      {read_as<TypingPayload>, "null", "invalid type: null, expected struct TypingPayload"},
      {read_as<TypingPayload>, R"("a\"b\n")", "invalid type: string \"a\\\"b\\n\", expected struct TypingPayload"},
      {read_as<TypingPayload>, "1.5", "invalid type: floating point `1.5`, expected struct TypingPayload"},
      {read_as<TypingPayload>, "-2", "invalid type: integer `-2`, expected struct TypingPayload"},
      {read_as<TypingPayload>, "true", "invalid type: boolean `true`, expected struct TypingPayload"},
      {read_as<UnreadChannel>, "[" + id1 + ",null,3]", "ok"},
      {read_as<UnreadChannel>, "[" + id1 + ",null]", "invalid length 2, expected struct UnreadChannel with 3 elements"},
      {read_as<UnreadChannel>, "[" + id1 + ",null,3,4]", "invalid length 4, expected fewer elements in array"},
      {read_as<UnreadChannel>, "[" + id1 + ",3]", "invalid type: integer `3`, expected a formatted UUID string"},
      {read_as<HelloPayload>, "[45000]", "ok"},
      {read_as<HelloPayload>, "[]", "invalid length 0, expected struct HelloPayload with 1 element"},
      // Nested errors travel up unchanged, with no path added.
      {read_as<CallInvite>,
       R"({"channel_id":)" + id1 + R"(,"caller":{"id":)" + id2 + R"(,"display_name":"x","status":"online"},"video":true})",
       "missing field `username`"},
      {read_as<ReadyPayload>, R"({"session_id":"s","user":)" + user + R"(,"guilds":[],"private_channels":[]})", "ok"},
      {read_as<ReadyPayload>, R"({"session_id":"s","user":)" + user + R"(,"private_channels":[]})", "missing field `guilds`"},
      {read_as<ReadyPayload>, R"({"session_id":"s","user":)" + user + R"(,"guilds":[{"id":)" + id1 +
                                  R"(}],"private_channels":[]})", "missing field `name`"},
  };
  check(std::begin(rows), std::end(rows));
  // An "ok" row shows only that reading succeeded, so the values are looked at separately: the
  // null in second place leaves guild_id empty and the third entry arrives as 3.
  auto unread = from_text_value<UnreadChannel>("[" + id1 + ",null,3]");
  EXPECT_FALSE(unread->guild_id);
  EXPECT_EQ(unread->unread, 3u);
}

// Absent and null are different things here. ReadyMutes accepts a missing `mutes` but refuses a
// null one, while a GuildMember's nickname may be either.
TEST(ValueRecords, ReadTheGatewaysOwnPayloads) {
  // Left without its closing brace: each object row adds the remaining fields and then closes it.
  const std::string member = R"({"user_id":)" + id1 + R"(,"guild_id":)" + id2;
  const Row rows[] = {
      {read_as<GuildMember>, member + R"(,"nickname":null,"roles":[],"joined_at":)" + at + "}", "ok"},
      {read_as<GuildMember>, member + R"(,"roles":[)" + id1 + R"(],"joined_at":)" + at + "}", "ok"},
      {read_as<GuildMember>, member + R"(,"roles":["x"],"joined_at":)" + at + "}",
       "UUID parsing failed: invalid character: found `x` at 0"},
      // Leaving the nickname out of the array shifts the roles into its place.
      {read_as<GuildMember>, "[" + id1 + "," + id2 + ",[]," + at + "]", "invalid type: sequence, expected a string"},
      {read_as<ServerProfileUpdate>, "[" + id1 + "," + id2 + "]", "ok"},
      {read_as<PresenceUpdatePayload>, R"({"user_id":)" + id1 + R"(,"status":"away"})",
       "unknown variant `away`, expected one of `online`, `idle`, `do_not_disturb`, `invisible`, `offline`"},
      {read_as<PresenceSyncPayload>, R"({"guild_id":)" + id1 + R"(,"online":null})",
       "invalid type: null, expected a sequence"},
      {read_as<ReadyMutes>, "{}", "ok"},
      {read_as<ReadyMutes>, "[]", "ok"},
      {read_as<ReadyMutes>, R"({"mutes":null})", "invalid type: null, expected a sequence"},
      {read_as<ReadyMutes>, R"({"mutes":{}})", "invalid type: map, expected a sequence"},
      {read_as<MessageDeletePayload>, R"({"id":"42","channel_id":)" + id1 + "}", "invalid type: string \"42\", expected u64"},
      {read_as<ChannelDeletePayload>, "[" + id1 + "]", "ok"},
      {read_as<RelationshipRemovePayload>, "{}", "missing field `user_id`"},
      {read_as<ReadReceiptsUpdate>, R"({"user_id":)" + id1 + R"(,"visible":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
  };
  check(std::begin(rows), std::end(rows));
  // An array may stop early when all the fields after that point have defaults. With two entries
  // given, the three optional texts must come out empty.
  auto spu = from_text_value<ServerProfileUpdate>("[" + id1 + "," + id2 + "]");
  EXPECT_FALSE(spu->display_name || spu->avatar_url || spu->bio);
}

// Shows which trailing array entries may be left out. Mute needs three of its four and MuteUpdate
// four of its five; the error names the full count, not the smallest one accepted.
TEST(ValueRecords, ReadUserCallVoiceAndMuteRecords) {
  // Seven entries with the bracket left open. Closing it at once gives the "invalid length 7" row;
  // the other rows add the eighth entry, a list of participants, first.
  const std::string call = "[" + id1 + "," + id2 + "," + user + R"(,false,"ended",3,)" + at;
  // A target type can be a string or a map with a single key, so {"guild":null} reads and {} does
  // not. Permissions of 255 and 256 sit on either side of the u8 limit, and a Sticker text may be
  // empty but not null.
  const Row rows[] = {
      {read_as<Mute>, "[" + id1 + R"(,"channel",null])", "ok"},
      {read_as<Mute>, "[" + id1 + R"(,"channel"])", "invalid length 2, expected struct Mute with 4 elements"},
      {read_as<Mute>, R"({"target_id":)" + id1 + R"(,"target_type":{"guild":null},"until":null})", "ok"},
      {read_as<Mute>, R"({"target_id":)" + id1 + R"(,"target_type":{}})",
       "invalid value: map, expected map with a single key"},
      {read_as<MuteUpdate>, "[" + id1 + R"(,"guild",true,null])", "ok"},
      {read_as<MuteUpdate>, "[" + id1 + R"(,"guild",true])", "invalid length 3, expected struct MuteUpdate with 5 elements"},
      {read_as<UserProfile>, R"({"id":)" + id1 + R"(,"username":"a","display_name":"A","status":"busy"})",
       "unknown variant `busy`, expected one of `online`, `idle`, `do_not_disturb`, `invisible`, `offline`"},
      {read_as<Relationship>, R"({"user":)" + user + R"(,"kind":"blocked"})",
       "unknown variant `blocked`, expected one of `friend`, `incoming`, `outgoing`"},
      {read_as<CallSession>, call + "]", "invalid length 7, expected struct CallSession with 8 elements"},
      {read_as<CallSession>, call + R"(,[{"user":)" + user + R"(,"state":"left"}]])", "ok"},
      {read_as<CallSession>, call + R"(,[{"user":)" + user + "}]]", "missing field `state`"},
      {read_as<VoiceRoom>, R"({"channel_id":)" + id1 + R"(,"revision":1,"permissions":255,"participants":[]})", "ok"},
      {read_as<VoiceRoom>, R"({"channel_id":)" + id1 + R"(,"revision":1,"permissions":256,"participants":[]})",
       "invalid value: integer `256`, expected u8"},
      {read_as<VoiceMember>, "[" + user + ",false,false,true]", "invalid length 4, expected struct VoiceMember with 5 elements"},
      {read_as<Sticker>, "[" + id1 + "," + id2 + R"(,"s","",false,"u"])", "ok"},
      {read_as<Sticker>, "[" + id1 + "," + id2 + R"(,"s",null,false,"u"])", "invalid type: null, expected a string"},
      {read_as<SelfProfile>, "[" + user + "]", "invalid length 1, expected struct SelfProfile with 7 elements"},
  };
  check(std::begin(rows), std::end(rows));
  auto mute = from_text_value<Mute>("[" + id1 + R"(,"channel",null])");
  // Two sources of emptiness: until was given as null, while hide_unread had no entry in the
  // three-entry array and took its default.
  EXPECT_FALSE(mute->until || mute->hide_unread);
  EXPECT_FALSE(from_text_value<UserProfile>(user)->avatar_url);
  // The input holds nothing that says true, so this pins the default of read_receipts as true. A
  // reader that zeroed absent fields would fail here.
  EXPECT_TRUE(from_text_value<SelfProfile>("[" + user + ",null,null]")->read_receipts);
}

// Number errors come in two layers. A message_type of 256 does not fit u8 and fails as an integer;
// 4 fits, but is not one of the listed values and gets the other message.
TEST(ValueRecords, ReadServerChannelAndMessageRecords) {
  // Six entries, still open. Closed as it stands it reads, so the last three of the nine places
  // have defaults; the row with five entries lacks the time and fails.
  const std::string guild = "[" + id1 + R"(,"Casa",)" + id2 + ",null,3," + at;
  // An open object that already holds `channel_type`. The row that adds `channel_type` 5 repeats
  // the key and relies on the parsed value keeping the last one.
  const std::string channel = R"({"id":)" + id1 + R"(,"name":"g","channel_type":0,"position":0,"created_at":)" + at;
  // `id` is left out on purpose so that each row can supply its own. Rows that add `author` or
  // `message_type` again override the value given here.
  const std::string message = R"({"channel_id":)" + id1 + R"(,"author":)" + user +
                              R"(,"content":"oi","message_type":0,"attachments":[],"created_at":)" + at;
  // Holds seven entries; the eighth is added by the row that should read. Closed without it, the
  // array fails with length 7, so eight is the least a Message accepts.
  const std::string message8 = "[1," + id1 + "," + user + R"(,"oi",3,[],)" + at;
  const Row rows[] = {
      {read_as<Guild>, guild + "]", "ok"},
      {read_as<Guild>, "[" + id1 + R"(,"Casa",)" + id2 + ",null,3]", "invalid length 5, expected struct Guild with 9 elements"},
      {read_as<Guild>, guild + ",null,1,300]", "invalid value: integer `300`, expected u8"},
      {read_as<Channel>, channel + R"(,"guild_id":null})", "ok"},
      {read_as<Channel>, channel + R"(,"channel_type":5})", "invalid value: 5, expected one of: 0, 1, 2, 3, 4"},
      {read_as<Channel>, channel + R"(,"voice_permissions":null})", "invalid type: null, expected u8"},
      {read_as<Channel>, R"({"id":)" + id1 + R"(,"name":"g","channel_type":0,"created_at":)" + at + "}",
       "missing field `position`"},
      {read_as<Message>, message + R"(,"id":18446744073709551615})", "ok"},
      {read_as<Message>, message + R"(,"id":"1"})", "invalid type: string \"1\", expected u64"},
      {read_as<Message>, message + R"(,"id":-1})", "invalid value: integer `-1`, expected u64"},
      {read_as<Message>, message + R"(,"id":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {read_as<Message>, message + R"(,"id":1,"message_type":4})", "invalid value: 4, expected one of: 0, 1, 2, 3"},
      {read_as<Message>, message + R"(,"id":1,"message_type":256})", "invalid value: integer `256`, expected u8"},
      {read_as<Message>, message + R"(,"id":1,"message_type":"3"})", "invalid type: string \"3\", expected u8"},
      {read_as<Message>, message + R"(,"id":1,"reactions":null})", "invalid type: null, expected a sequence"},
      {read_as<Message>, message + R"(,"id":1,"reactions":[{"emoji":"x","count":1}]})", "missing field `me`"},
      {read_as<Message>, message + R"(,"id":1,"author":null})", "invalid type: null, expected struct UserProfile"},
      {read_as<Message>, message + R"(,"id":1,"reply_to":null,"forwarded_from":null,"sticker":null})", "ok"},
      {read_as<Message>, message8 + ",null]", "ok"},
      {read_as<Message>, message8 + "]", "invalid length 7, expected struct Message with 13 elements"},
      {read_as<LastMessage>, "[1," + id1 + R"(,"x",)" + at + "]", "ok"},
      {read_as<ReplyPreview>, "[1,null,null]", "invalid length 3, expected struct ReplyPreview with 4 elements"},
      {read_as<Attachment>, "[" + id1 + R"(,"a.png","image/png",1])", "invalid length 4, expected struct Attachment with 5 elements"},
      {read_as<Reaction>, R"(["x",1])", "invalid length 2, expected struct Reaction with 3 elements"},
  };
  check(std::begin(rows), std::end(rows));

  auto g = from_text_value<Guild>(guild + "]");
  EXPECT_FALSE(g->banner_url);
  // The only number in the array is 3, in another field, so a sum of zero shows that both boost
  // fields took their defaults.
  EXPECT_EQ(g->boost_count + g->boost_level, 0u);
  auto c = from_text_value<Channel>(channel + "}");
  // An absent key gives 31, whereas the row above with an explicit null is refused: the default
  // does not stand in for null.
  EXPECT_EQ(c->voice_permissions, 31);
  EXPECT_FALSE(c->owner_id || c->last_message || c->icon_url || c->guild_id);
  auto m = from_text_value<Message>(message + R"(,"id":1})");
  EXPECT_FALSE(m->pinned || m->edited_at || m->reply_to || m->forwarded_from || m->sticker);
  EXPECT_TRUE(m->reactions.empty());
  // The object form may leave out all three optional fields, although the array form above refuses
  // three entries out of four.
  auto reply = from_text_value<ReplyPreview>(R"({"message_id":9})");
  EXPECT_FALSE(reply->author_id || reply->author_name || reply->content);
}

// The two paths differ on purpose. The parsed value has already dropped the earlier entry by the
// time a record is read, while the text reader meets both keys.
TEST(ValueRecords, KeepTheLastOfARepeatedKeyWhereTextReadersRefuseIt) {
  // The two values differ, so a false result can only come from the second one.
  const std::string twice = R"({"user_id":)" + id1 + R"(,"visible":true,"visible":false})";
  auto v = from_text_value<ReadReceiptsUpdate>(twice);
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->visible);
  // The column is the closing quote of the second key: 13 characters up to the id, 38 for the
  // quoted id, 22 for the first target type with its comma, 1 comma and 13 for the repeated key
  // make 87. The refusal comes before the second value is read.
  EXPECT_EQ(outcome(parse_mute(R"({"target_id":)" + id1 + R"(,"target_type":"guild","target_type":"channel"})")),
            "duplicate field `target_type` at line 1 column 87");
}

}  // namespace
