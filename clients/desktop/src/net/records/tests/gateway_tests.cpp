/*
 * Checks how gateway frames turn into events. A Frame goes through dispatch, which parses its d
 * text and hands op, name and payload to gateway_payload_parse; the result is one alternative of
 * GatewayEvent, or nothing when the frame is dropped. The mutes sent with READY are read by a
 * separate call, ready_mutes_parse, from the same payload. The last test calls the payload readers
 * directly, because a dropped frame carries no error text to compare.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "net/records/gateway.hpp"

namespace {
using namespace tegul::records;
using namespace records_fixtures;
using tegul::json::Value;

// The defaults stand for a dispatch, op 0, with no name and no payload. The tests fill the members
// by position, so their order matters.
struct Frame {
  std::uint8_t op = 0;
  std::optional<std::string> t;
  std::string d;  // JSON text; empty: no payload
};

// An empty d means the payload is absent, which differs from the text "null": that parses to a
// JSON null and is passed on. Text that is not JSON marks the test as failed and then returns
// nothing. EXPECT is used since ASSERT cannot return from a function with a result.
std::optional<Value> payload(const std::string& d) {
  if (d.empty()) return std::nullopt;
  auto v = tegul::json::parse_value(d);
  EXPECT_TRUE(v) << d;
  return v ? std::optional<Value>(std::move(*v)) : std::nullopt;
}

std::optional<GatewayEvent> dispatch(const Frame& f) { return gateway_payload_parse(f.op, f.t, payload(f.d)); }

// Wraps a default built E in the variant and asks for its position, so the tables hold no
// hand-written numbers and survive a reordering of the alternatives. E must be default
// constructible.
template <class E>
std::size_t index_of() {
  return GatewayEvent(E{}).index();
}

// Unlike kReady, this and the channel and guild below are closed objects, ready to be used as a
// whole payload or nested in another.
const std::string kMessage = R"({"id":42,"channel_id":)" + kId1 + R"(,"author":)" + kUser +
                             R"(,"content":"oi","message_type":0,"attachments":[],"created_at":)" + kTime + "}";
const std::string kChannel = R"({"id":)" + kId1 + R"(,"name":"g","channel_type":3,"position":0,"created_at":)" + kTime + "}";
const std::string kGuild = R"({"id":)" + kId1 + R"(,"name":"Casa","owner_id":)" + kId2 +
                           R"(,"icon_url":null,"member_count":3,"created_at":)" + kTime + "}";
// Left open so that a test can close it at once or add a mutes list first.
const std::string kReady = R"({"session_id":"s1","user":)" + kUser + R"(,"guilds":[)" + kGuild +
                           R"(],"private_channels":[)" + kChannel + "]";

// Compares only which alternative comes out, so two names that share a payload, such as
// MESSAGE_CREATE and MESSAGE_UPDATE, must still lead to different events. A row for a new event
// needs a payload with its required fields, since an unreadable one yields no event and stops the
// loop at the ASSERT.
TEST(GatewayDispatch, EveryEventNameReachesItsEvent) {
  struct Row {
    const char* name;
    std::string d;
    std::size_t expected;
  };
  // The members shared by several payloads, without braces, so a row adds both braces and its own
  // fields.
  const std::string ids = R"("channel_id":)" + kId1 + R"(,"user_id":)" + kId2;
  const Row rows[] = {
      {"READY", kReady + "}", index_of<event::Ready>()},
      {"RESUMED", "", index_of<event::Resumed>()},
      {"MESSAGE_CREATE", kMessage, index_of<event::MessageCreate>()},
      {"MESSAGE_UPDATE", kMessage, index_of<event::MessageUpdate>()},
      {"MESSAGE_DELETE", R"({"id":42,"channel_id":)" + kId1 + "}", index_of<event::MessageDelete>()},
      {"MESSAGE_REACTION_ADD", "{" + ids + R"(,"message_id":42,"emoji":"like"})", index_of<event::MessageReactionAdd>()},
      {"MESSAGE_REACTION_REMOVE", "{" + ids + R"(,"message_id":42,"emoji":"like"})",
       index_of<event::MessageReactionRemove>()},
      {"MESSAGE_PIN", R"({"channel_id":)" + kId1 + R"(,"message_id":42,"pinned":true})", index_of<event::MessagePin>()},
      {"TYPING_START", "{" + ids + "}", index_of<event::TypingStart>()},
      {"CHANNEL_CREATE", kChannel, index_of<event::ChannelCreate>()},
      {"CHANNEL_UPDATE", kChannel, index_of<event::ChannelUpdate>()},
      {"CHANNEL_DELETE", R"({"id":)" + kId1 + "}", index_of<event::ChannelDelete>()},
      {"CHANNEL_READ", R"({"channel_id":)" + kId1 + R"(,"unread":0})", index_of<event::ChannelRead>()},
      {"READ_RECEIPT", "{" + ids + R"(,"last_read_id":9})", index_of<event::ReadReceipt>()},
      {"READ_RECEIPTS_UPDATE", R"({"user_id":)" + kId1 + R"(,"visible":false})", index_of<event::ReadReceiptsUpdate>()},
      {"GUILD_CREATE", kGuild, index_of<event::GuildCreate>()},
      {"GUILD_UPDATE", kGuild, index_of<event::GuildUpdate>()},
      {"GUILD_DELETE", R"({"id":)" + kId1 + R"(,"unavailable":true})", index_of<event::GuildDelete>()},
      {"GUILD_EMOJIS_UPDATE", R"({"guild_id":)" + kId1 + R"(,"emojis":[]})", index_of<event::GuildEmojisUpdate>()},
      {"GUILD_MEMBERS_CHANGED", R"({"guild_id":)" + kId1 + "}", index_of<event::GuildMembersChanged>()},
      {"GUILD_MEMBER_ADD", R"({"user_id":)" + kId1 + R"(,"guild_id":)" + kId2 + R"(,"roles":[],"joined_at":)" + kTime + "}",
       index_of<event::GuildMemberAdd>()},
      {"GUILD_MEMBER_PROFILE_UPDATE", "[" + kId1 + "," + kId2 + "]", index_of<event::GuildMemberProfileUpdate>()},
      {"USER_UPDATE", kUser, index_of<event::UserUpdate>()},
      {"BLOCK_ADD", kUser, index_of<event::BlockAdd>()},
      {"BLOCK_REMOVE", R"({"user_id":)" + kId1 + "}", index_of<event::BlockRemove>()},
      {"RELATIONSHIP_ADD", R"({"user":)" + kUser + R"(,"kind":"outgoing"})", index_of<event::RelationshipAdd>()},
      {"RELATIONSHIP_REMOVE", R"({"user_id":)" + kId1 + "}", index_of<event::RelationshipRemove>()},
      {"PRESENCE_UPDATE", R"({"user_id":)" + kId1 + R"(,"status":"idle"})", index_of<event::PresenceUpdate>()},
      {"PRESENCE_SYNC", R"({"guild_id":)" + kId1 + R"(,"online":[)" + kId2 + "]}", index_of<event::PresenceSync>()},
      {"CALL_UPDATE", R"({"id":)" + kId1 + R"(,"channel_id":)" + kId2 + R"(,"caller":)" + kUser +
                          R"(,"video":false,"state":"ringing","version":1,"expires_at":)" + kTime + R"(,"participants":[]})",
       index_of<event::CallUpdate>()},
      {"CALL_INVITE", R"({"channel_id":)" + kId1 + R"(,"caller":)" + kUser + R"(,"video":true})", index_of<event::CallInvite>()},
      {"VOICE_STATE_UPDATE", R"({"channel_id":)" + kId1 + R"(,"revision":2,"permissions":31,"participants":[]})",
       index_of<event::VoiceStateUpdate>()},
      {"MUTE_UPDATE", R"({"target_id":)" + kId1 + R"(,"target_type":"guild","muted":true})", index_of<event::MuteUpdate>()},
  };
  for (const Row& row : rows) {
    auto e = dispatch({0, row.name, row.d});
    ASSERT_TRUE(e) << row.name;
    EXPECT_EQ(e->index(), row.expected) << row.name;
  }
}

TEST(GatewayDispatch, EventsCarryWhatThePayloadSays) {
  auto created = dispatch({0, "MESSAGE_CREATE", kMessage});
  // A reference into created, so created has to outlive it. The message is tested for presence
  // before it is read through.
  const auto& message = std::get<event::MessageCreate>(*created).message;
  ASSERT_TRUE(message);
  EXPECT_EQ(message->id, 42u);

  // The array form works for payloads too: 7 is the id and kId1 the channel. The event is taken by
  // value because the variant behind it is a temporary that ends with this statement.
  auto deleted = std::get<event::MessageDelete>(*dispatch({0, "MESSAGE_DELETE", R"([7,)" + kId1 + "]"}));
  EXPECT_EQ(deleted.id, 7u);

  auto guild = std::get<event::GuildMemberAdd>(*dispatch(
      {0, "GUILD_MEMBER_ADD",
       R"({"user_id":)" + kId1 + R"(,"guild_id":)" + kId2 + R"(,"nickname":null,"roles":[],"joined_at":)" + kTime + "}"}));
  // user_id and guild_id differ in the payload, so a reader that mixed them up would show kId1
  // here.
  EXPECT_EQ(guild.guild_id.to_string(), "00000000-0000-0000-0000-000000000002");

  auto ready = std::get<event::Ready>(*dispatch({0, "READY", kReady + "}"}));
  EXPECT_EQ(ready.payload->session_id, "s1");
  EXPECT_EQ(ready.payload->guilds.size(), 1u);
  // kChannel has channel_type 3, which reads as direct.
  EXPECT_EQ(ready.payload->private_channels.at(0).channel_type, ChannelType::direct);

  // Presence keeps only whether the user counts as online.
  struct Presence {
    // Raw JSON, with its own quotes or braces, pasted into the payload as it stands.
    const char* status;
    // Empty when the frame must be dropped, which is not the same as arriving with false.
    std::optional<bool> online;
  };
  // idle and do_not_disturb count as online, invisible and offline do not. The unknown "away"
  // fails the read, so no event arrives at all. do_not_disturb is given as a map with one key, the
  // other spelling a variant may have.
  for (const Presence& p : {Presence{"\"online\"", true}, Presence{"\"idle\"", true},
                            Presence{R"({"do_not_disturb":null})", true}, Presence{"\"invisible\"", false},
                            Presence{"\"offline\"", false}, Presence{"\"away\"", std::nullopt}}) {
    auto e = dispatch({0, "PRESENCE_UPDATE", R"({"user_id":)" + kId1 + R"(,"status":)" + p.status + "}"});
    // Must be an ASSERT: once both sides agree, an event that arrived proves that p.online holds a
    // value, so the dereference below is valid.
    ASSERT_EQ(e.has_value(), p.online.has_value()) << p.status;
    if (e) {
      EXPECT_EQ(std::get<event::PresenceUpdate>(*e).online, *p.online) << p.status;
    }
  }

  // The payload omits hide_unread and until, so the event gets false and an empty value for them.
  auto mute = std::get<event::MuteUpdate>(
      *dispatch({0, "MUTE_UPDATE", R"({"target_id":)" + kId1 + R"(,"target_type":"channel","muted":false})"}));
  EXPECT_FALSE(mute.mute.hide_unread);
  EXPECT_FALSE(mute.mute.until);
}

// Fifteen frames go in and two events come out. The good MESSAGE_CREATE stands last, after the bad
// frames, to show that a dropped frame leaves nothing behind that would stop a later one.
TEST(GatewayDispatch, DropsWhatDoesNotReadAndTheStreamGoesOn) {
  const Frame frames[] = {
      {0, "RESUMED", "null"},                                            // 0: RESUMED whatever d holds
      {0, "resumed", ""},                                                // dropped
      {0, "MESSAGE_CREATE ", kMessage},                                  // dropped: trailing blank
      {0, "NOT_AN_EVENT", "{}"},                                         // dropped
      {0, std::nullopt, kMessage},                                       // dropped: no name
      {1, "READY", kReady + "}"},                                        // dropped: not a dispatch
      {0, "MESSAGE_CREATE", ""},                                         // dropped: no payload
      {0, "MESSAGE_CREATE", "null"},                                     // dropped: null payload
      {0, "MESSAGE_CREATE", R"({"id":1,"channel_id":)" + kId1 + "}"},    // dropped: no author
      {0, "GUILD_DELETE", R"("x")"},                                      // dropped: d a string
      {0, "GUILD_DELETE", R"({"id":5})"},                               // dropped: id a number
      {0, "GUILD_MEMBER_ADD", R"({"user_id":)" + kId1 + R"(,"guild_id":)" + kId2 + R"(,"roles":[]})"},  // no joined_at
      {0, "MUTE_UPDATE", R"({"target_id":)" + kId1 + R"(,"target_type":"guild"})"},                    // no muted
      {0, "TYPING_START", "7"},                                          // dropped: not a record
      {0, "MESSAGE_CREATE", kMessage},                                   // 1: still arrives
  };
  std::vector<std::size_t> arrived;
  for (const Frame& f : frames) {
    if (auto e = dispatch(f)) arrived.push_back(e->index());
  }
  // Comparing the whole list checks the number and the order of events together, so a frame that
  // wrongly got through would show up as an extra index.
  EXPECT_EQ(arrived, (std::vector<std::size_t>{index_of<event::Resumed>(), index_of<event::MessageCreate>()}));
}

TEST(GatewayDispatch, ReadsTheReadyMutesAfterReady) {
  const std::string mute = R"({"target_id":)" + kId1 + R"(,"target_type":"guild"})";
  // Without a mutes key the result is an empty list, not a failed read; the caller can tell the
  // two apart.
  auto none = ready_mutes_parse(std::string("READY"), payload(kReady + "}"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  auto one = ready_mutes_parse(std::string("READY"), payload(kReady + R"(,"mutes":[)" + mute + "]}"));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->at(0).target_type, MuteTargetType::guild);

  // A bad mute loses only the mutes: READY itself still arrives.
  const std::string bad = kReady + R"(,"mutes":[{"target_id":)" + kId1 + "}]}";
  EXPECT_TRUE(dispatch({0, "READY", bad}));
  EXPECT_FALSE(ready_mutes_parse(std::string("READY"), payload(bad)));
  // A missing mutes key is fine but a null one is not. The next two lines show that another event
  // name or a null payload also gives no result.
  EXPECT_FALSE(ready_mutes_parse(std::string("READY"), payload(kReady + R"(,"mutes":null})")));
  EXPECT_FALSE(ready_mutes_parse(std::string("RESUMED"), payload(kReady + "}")));
  EXPECT_FALSE(ready_mutes_parse(std::string("READY"), payload("null")));
  // In array form the mutes list is the first element, hence the double brackets: the outer pair
  // is the payload, the inner one the list.
  EXPECT_TRUE(ready_mutes_parse(std::string("READY"), payload("[[" + mute + "]]")));

  // A server that does not read loses READY as a whole.
  EXPECT_FALSE(dispatch({0, "READY", R"({"session_id":"s","user":)" + kUser + R"(,"guilds":[{}],"private_channels":[]})"}));
  // Leaving out guilds altogether loses READY as well; an empty private_channels list, as in the
  // line above, is no reason for that.
  EXPECT_FALSE(dispatch({0, "READY", R"({"session_id":"s","user":)" + kUser + R"(,"private_channels":[]})"}));
}

// The values are already parsed here, so the errors have no position and the expected texts lack
// the " @" seen in the text reader tests.
TEST(GatewayPayloads, ReadTheGatewaysOwnRecordsByTheValueRules) {
  // The interval has to be an unsigned integer: 45000.0 is refused for being written as a floating
  // point number, even though it has no fraction.
  const Case hellos[] = {
      {R"({"heartbeat_interval":45000})", "ok"},
      {"[45000]", "ok"},
      {"[]", "invalid length 0, expected struct HelloPayload with 1 element"},
      {R"({"heartbeat_interval":45000.0})", "invalid type: floating point `45000.0`, expected u64"},
      {R"({"heartbeat_interval":-1})", "invalid value: integer `-1`, expected u64"},
  };
  for (const Case& c : hellos) EXPECT_EQ(outcome(hello_payload_from_value(*payload(c.json))), c.expected) << c.json;

  // Two ids suffice for a GUILD_MEMBER_PROFILE_UPDATE payload but not for a GuildMember. In the
  // object row roles is required even though joined_at is present.
  const Case members[] = {
      {"[" + kId1 + "," + kId2 + "]", "invalid length 2, expected struct GuildMember with 5 elements"},
      {R"({"user_id":)" + kId1 + R"(,"guild_id":)" + kId2 + R"(,"joined_at":)" + kTime + "}", "missing field `roles`"},
  };
  for (const Case& c : members) EXPECT_EQ(outcome(guild_member_from_value(*payload(c.json))), c.expected) << c.json;

  // Surplus elements are an error, and the message names the length of the whole array, 6, not the
  // number of extra ones.
  EXPECT_EQ(outcome(server_profile_update_from_value(*payload("[" + kId1 + "," + kId2 + ",null,null,null,1]"))),
            "invalid length 6, expected fewer elements in array");
  EXPECT_EQ(outcome(typing_payload_from_value(*payload("null"))), "invalid type: null, expected struct TypingPayload");
  // Both ids are numbers, yet the message names only 1: reading stops at the first bad field.
  EXPECT_EQ(outcome(typing_payload_from_value(*payload(R"({"channel_id":1,"user_id":2})"))),
            "invalid type: integer `1`, expected a formatted UUID string");
  EXPECT_EQ(outcome(read_receipt_from_value(*payload(R"({"last_read_id":1})"))), "missing field `channel_id`");
  EXPECT_EQ(outcome(pin_payload_from_value(*payload(R"({"channel_id":)" + kId1 + R"(,"message_id":1,"pinned":1})"))),
            "invalid type: integer `1`, expected a boolean");
  // Reported although the other fields are missing too, because a wrong type is met before the
  // check for missing fields.
  EXPECT_EQ(outcome(reaction_payload_from_value(*payload(R"({"message_id":"1"})"))),
            "invalid type: string \"1\", expected u64");
  // A key repeated in the frame's text keeps its last value.
  auto twice = unread_channel_from_value(*payload(R"({"channel_id":)" + kId1 + R"(,"unread":1,"unread":3})"));
  ASSERT_TRUE(twice);
  // The repeat is already settled when the text becomes a value, so the reader sees just 3. The
  // readers that work straight on text report a duplicate field instead.
  EXPECT_EQ(twice->unread, 3u);
}

}  // namespace
