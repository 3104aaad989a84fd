#pragma once
// The payloads that only the gateway carries, the typed gateway event, and
// the dispatch that turns one frame's event name and payload into an event.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "net/records/account.hpp"
#include "net/records/call.hpp"
#include "net/records/channel.hpp"
#include "net/records/common.hpp"
#include "net/records/guild.hpp"
#include "net/records/message.hpp"
#include "net/records/user.hpp"

namespace tegul::records {

struct HelloPayload {
  std::uint64_t heartbeat_interval = 0;  // milliseconds
  friend bool operator==(const HelloPayload&, const HelloPayload&) = default;
};

struct ReadyPayload {
  std::string session_id;
  UserProfile user;
  std::vector<Guild> guilds;
  std::vector<Channel> private_channels;
  friend bool operator==(const ReadyPayload&, const ReadyPayload&) = default;
};

struct ReadyMutes {
  std::vector<Mute> mutes;
  friend bool operator==(const ReadyMutes&, const ReadyMutes&) = default;
};

struct MessageDeletePayload {
  std::uint64_t id = 0;
  Uuid channel_id;
  friend bool operator==(const MessageDeletePayload&, const MessageDeletePayload&) = default;
};

struct ReactionPayload {
  Uuid channel_id;
  std::uint64_t message_id = 0;
  Uuid user_id;
  std::string emoji;
  friend bool operator==(const ReactionPayload&, const ReactionPayload&) = default;
};

struct PinPayload {
  Uuid channel_id;
  std::uint64_t message_id = 0;
  bool pinned = false;
  friend bool operator==(const PinPayload&, const PinPayload&) = default;
};

struct TypingPayload {
  Uuid channel_id;
  Uuid user_id;
  friend bool operator==(const TypingPayload&, const TypingPayload&) = default;
};

struct ChannelDeletePayload {
  Uuid id;
  friend bool operator==(const ChannelDeletePayload&, const ChannelDeletePayload&) = default;
};

struct ReadReceiptsUpdate {
  Uuid user_id;
  bool visible = false;
  friend bool operator==(const ReadReceiptsUpdate&, const ReadReceiptsUpdate&) = default;
};

struct PresenceUpdatePayload {
  Uuid user_id;
  UserStatus status = UserStatus::offline;
  friend bool operator==(const PresenceUpdatePayload&, const PresenceUpdatePayload&) = default;
};

struct PresenceSyncPayload {
  Uuid guild_id;
  std::vector<Uuid> online;
  friend bool operator==(const PresenceSyncPayload&, const PresenceSyncPayload&) = default;
};

struct RelationshipRemovePayload {
  Uuid user_id;
  friend bool operator==(const RelationshipRemovePayload&, const RelationshipRemovePayload&) = default;
};

struct GuildMember {
  Uuid user_id;
  Uuid guild_id;
  std::optional<std::string> nickname;
  std::vector<Uuid> roles;
  Time joined_at;
  friend bool operator==(const GuildMember&, const GuildMember&) = default;
};

using models::ServerProfileUpdate;

struct MuteUpdate {
  Uuid target_id;
  MuteTargetType target_type = MuteTargetType::channel;
  bool muted = false;  // false lifts the mute
  std::optional<Time> until;
  bool hide_unread = false;
  friend bool operator==(const MuteUpdate&, const MuteUpdate&) = default;
};

struct CallInvite {
  Uuid channel_id;
  UserProfile caller;
  bool video = false;
  friend bool operator==(const CallInvite&, const CallInvite&) = default;
};

TEGUL_RECORD_READERS(HelloPayload, hello_payload);
TEGUL_RECORD_READERS(ReadyPayload, ready_payload);
TEGUL_RECORD_READERS(ReadyMutes, ready_mutes);
TEGUL_RECORD_READERS(MessageDeletePayload, message_delete_payload);
TEGUL_RECORD_READERS(ReactionPayload, reaction_payload);
TEGUL_RECORD_READERS(PinPayload, pin_payload);
TEGUL_RECORD_READERS(TypingPayload, typing_payload);
TEGUL_RECORD_READERS(ChannelDeletePayload, channel_delete_payload);
TEGUL_RECORD_READERS(ReadReceiptsUpdate, read_receipts_update);
TEGUL_RECORD_READERS(PresenceUpdatePayload, presence_update_payload);
TEGUL_RECORD_READERS(PresenceSyncPayload, presence_sync_payload);
TEGUL_RECORD_READERS(RelationshipRemovePayload, relationship_remove_payload);
TEGUL_RECORD_READERS(GuildMember, guild_member);
TEGUL_RECORD_READERS(ServerProfileUpdate, server_profile_update);
TEGUL_RECORD_READERS(MuteUpdate, mute_update);
TEGUL_RECORD_READERS(CallInvite, call_invite);

// One variant per event name, plus the mutes that follow READY and the
// gateway client's own connection events. Large records sit in their own
// allocation so that small events stay small.
namespace event {
struct Ready { std::unique_ptr<ReadyPayload> payload; };
struct ReadyMutes { std::vector<Mute> mutes; };
struct Resumed {};
struct MessageCreate { std::unique_ptr<Message> message; };
struct MessageUpdate { std::unique_ptr<Message> message; };
struct MessageDelete { std::uint64_t id = 0; Uuid channel_id; };
struct MessageReactionAdd { ReactionPayload reaction; };
struct MessageReactionRemove { ReactionPayload reaction; };
struct MessagePin { PinPayload pin; };
struct TypingStart { TypingPayload typing; };
struct ChannelCreate { std::unique_ptr<Channel> channel; };
struct ChannelUpdate { std::unique_ptr<Channel> channel; };
struct ChannelDelete { Uuid id; };
struct ChannelRead { UnreadChannel unread; };
struct ReadReceipt { records::ReadReceipt receipt; };
struct ReadReceiptsUpdate { Uuid user_id; bool visible = false; };
struct GuildCreate { std::unique_ptr<Guild> guild; };
struct GuildUpdate { std::unique_ptr<Guild> guild; };
struct GuildDelete { Uuid guild_id; };
struct GuildEmojisUpdate { Uuid guild_id; };
struct GuildMembersChanged { Uuid guild_id; };
struct GuildMemberAdd { Uuid guild_id; };
struct GuildMemberProfileUpdate { ServerProfileUpdate profile; };
struct UserUpdate { std::unique_ptr<UserProfile> user; };
struct BlockAdd { std::unique_ptr<UserProfile> user; };
struct BlockRemove { Uuid user_id; };
struct RelationshipAdd { std::unique_ptr<Relationship> relationship; };
struct RelationshipRemove { Uuid user_id; };
struct PresenceUpdate { Uuid user_id; bool online = false; };
struct PresenceSync { PresenceSyncPayload presence; };
struct CallUpdate { CallSession call; };
struct CallInvite { records::CallInvite invite; };
struct VoiceStateUpdate { VoiceRoom room; };
struct MuteUpdate { records::MuteUpdate mute; };
// Made by the gateway client, never read from a frame.
struct Reconnecting {};
struct SessionExpired {};
// The service sent a message above the limit; the gateway gave up.
struct TooLarge {};
}  // namespace event

using GatewayEvent =
    std::variant<event::Ready, event::ReadyMutes, event::Resumed, event::MessageCreate, event::MessageUpdate,
                 event::MessageDelete, event::MessageReactionAdd, event::MessageReactionRemove, event::MessagePin,
                 event::TypingStart, event::ChannelCreate, event::ChannelUpdate, event::ChannelDelete,
                 event::ChannelRead, event::ReadReceipt, event::ReadReceiptsUpdate, event::GuildCreate,
                 event::GuildUpdate, event::GuildDelete, event::GuildEmojisUpdate, event::GuildMembersChanged,
                 event::GuildMemberAdd, event::GuildMemberProfileUpdate, event::UserUpdate, event::BlockAdd,
                 event::BlockRemove, event::RelationshipAdd, event::RelationshipRemove, event::PresenceUpdate,
                 event::PresenceSync, event::CallUpdate, event::CallInvite, event::VoiceStateUpdate,
                 event::MuteUpdate, event::Reconnecting, event::SessionExpired, event::TooLarge>;

// The event of one frame: its opcode, event name `t` and payload `d` (null
// when absent or null in the frame). Only dispatch frames (op 0) with a
// known name whose payload reads give an event; everything else gives none,
// silently, and the stream goes on. RESUMED does not look at `d`. The
// payload is read from a copy; the frame keeps its own.
std::optional<GatewayEvent> gateway_payload_parse(std::uint8_t op, const std::string* t, const json::Value* d);

// The READY frame's mutes, read a second time from the same payload; none
// when the frame is not READY or the mutes do not read. A missing `mutes`
// gives the empty list.
std::optional<std::vector<Mute>> ready_mutes_parse(const std::string* t, const json::Value* d);

// The same two over a frame's optional members.
inline std::optional<GatewayEvent> gateway_payload_parse(std::uint8_t op, const std::optional<std::string>& t,
                                                         const std::optional<json::Value>& d) {
  return gateway_payload_parse(op, t ? &*t : nullptr, d ? &*d : nullptr);
}
inline std::optional<std::vector<Mute>> ready_mutes_parse(const std::optional<std::string>& t,
                                                          const std::optional<json::Value>& d) {
  return ready_mutes_parse(t ? &*t : nullptr, d ? &*d : nullptr);
}

}  // namespace tegul::records

namespace tegul::json {
TEGUL_RECORD_CODEC(records::HelloPayload);
TEGUL_RECORD_CODEC(records::ReadyPayload);
TEGUL_RECORD_CODEC(records::ReadyMutes);
TEGUL_RECORD_CODEC(records::MessageDeletePayload);
TEGUL_RECORD_CODEC(records::ReactionPayload);
TEGUL_RECORD_CODEC(records::PinPayload);
TEGUL_RECORD_CODEC(records::TypingPayload);
TEGUL_RECORD_CODEC(records::ChannelDeletePayload);
TEGUL_RECORD_CODEC(records::ReadReceiptsUpdate);
TEGUL_RECORD_CODEC(records::PresenceUpdatePayload);
TEGUL_RECORD_CODEC(records::PresenceSyncPayload);
TEGUL_RECORD_CODEC(records::RelationshipRemovePayload);
TEGUL_RECORD_CODEC(records::GuildMember);
TEGUL_RECORD_CODEC(records::MuteUpdate);
TEGUL_RECORD_CODEC(records::CallInvite);
}  // namespace tegul::json
