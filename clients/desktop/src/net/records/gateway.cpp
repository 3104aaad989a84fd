#include "net/records/gateway.hpp"

#include <array>
#include <string_view>

#include "net/records/define.hpp"

namespace tegul::records {

using namespace json;

auto json_description(tag<HelloPayload>) {
  return record<HelloPayload>("HelloPayload", required("heartbeat_interval", &HelloPayload::heartbeat_interval));
}

auto json_description(tag<ReadyPayload>) {
  using R = ReadyPayload;
  return record<R>("ReadyPayload", required("session_id", &R::session_id), required("user", &R::user),
                   required("guilds", &R::guilds), required("private_channels", &R::private_channels));
}

auto json_description(tag<ReadyMutes>) {
  return record<ReadyMutes>("ReadyMutes", defaulted("mutes", &ReadyMutes::mutes));
}

auto json_description(tag<MessageDeletePayload>) {
  using R = MessageDeletePayload;
  return record<R>("MessageDeletePayload", required("id", &R::id), required("channel_id", &R::channel_id));
}

auto json_description(tag<ReactionPayload>) {
  using R = ReactionPayload;
  return record<R>("ReactionPayload", required("channel_id", &R::channel_id), required("message_id", &R::message_id),
                   required("user_id", &R::user_id), required("emoji", &R::emoji));
}

auto json_description(tag<PinPayload>) {
  using R = PinPayload;
  return record<R>("PinPayload", required("channel_id", &R::channel_id), required("message_id", &R::message_id),
                   required("pinned", &R::pinned));
}

auto json_description(tag<TypingPayload>) {
  using R = TypingPayload;
  return record<R>("TypingPayload", required("channel_id", &R::channel_id), required("user_id", &R::user_id));
}

auto json_description(tag<ChannelDeletePayload>) {
  return record<ChannelDeletePayload>("ChannelDeletePayload", required("id", &ChannelDeletePayload::id));
}

auto json_description(tag<ReadReceiptsUpdate>) {
  using R = ReadReceiptsUpdate;
  return record<R>("ReadReceiptsUpdate", required("user_id", &R::user_id), required("visible", &R::visible));
}

auto json_description(tag<PresenceUpdatePayload>) {
  using R = PresenceUpdatePayload;
  return record<R>("PresenceUpdatePayload", required("user_id", &R::user_id), required("status", &R::status));
}

auto json_description(tag<PresenceSyncPayload>) {
  using R = PresenceSyncPayload;
  return record<R>("PresenceSyncPayload", required("guild_id", &R::guild_id), required("online", &R::online));
}

auto json_description(tag<RelationshipRemovePayload>) {
  return record<RelationshipRemovePayload>("RelationshipRemovePayload",
                                           required("user_id", &RelationshipRemovePayload::user_id));
}

auto json_description(tag<GuildMember>) {
  using R = GuildMember;
  return record<R>("GuildMember", required("user_id", &R::user_id), required("guild_id", &R::guild_id),
                   optional("nickname", &R::nickname), required("roles", &R::roles),
                   required("joined_at", &R::joined_at));
}

auto json_description(tag<MuteUpdate>) {
  using R = MuteUpdate;
  return record<R>("MuteUpdate", required("target_id", &R::target_id), required("target_type", &R::target_type),
                   required("muted", &R::muted), optional("until", &R::until),
                   defaulted("hide_unread", &R::hide_unread, false));
}

auto json_description(tag<CallInvite>) {
  using R = CallInvite;
  return record<R>("CallInvite", required("channel_id", &R::channel_id), required("caller", &R::caller),
                   required("video", &R::video));
}

TEGUL_RECORD_READERS_DEFINE(HelloPayload, hello_payload)
TEGUL_RECORD_READERS_DEFINE(ReadyPayload, ready_payload)
TEGUL_RECORD_READERS_DEFINE(ReadyMutes, ready_mutes)
TEGUL_RECORD_READERS_DEFINE(MessageDeletePayload, message_delete_payload)
TEGUL_RECORD_READERS_DEFINE(ReactionPayload, reaction_payload)
TEGUL_RECORD_READERS_DEFINE(PinPayload, pin_payload)
TEGUL_RECORD_READERS_DEFINE(TypingPayload, typing_payload)
TEGUL_RECORD_READERS_DEFINE(ChannelDeletePayload, channel_delete_payload)
TEGUL_RECORD_READERS_DEFINE(ReadReceiptsUpdate, read_receipts_update)
TEGUL_RECORD_READERS_DEFINE(PresenceUpdatePayload, presence_update_payload)
TEGUL_RECORD_READERS_DEFINE(PresenceSyncPayload, presence_sync_payload)
TEGUL_RECORD_READERS_DEFINE(RelationshipRemovePayload, relationship_remove_payload)
TEGUL_RECORD_READERS_DEFINE(GuildMember, guild_member)
TEGUL_RECORD_READERS_DEFINE(ServerProfileUpdate, server_profile_update)
TEGUL_RECORD_READERS_DEFINE(MuteUpdate, mute_update)
TEGUL_RECORD_READERS_DEFINE(CallInvite, call_invite)

namespace {

using Event = std::optional<GatewayEvent>;

// Reads the dispatcher's own copy of the payload; a payload that does not
// read gives nothing.
template <class T>
std::optional<T> read_copy(const Value& d) {
  auto r = json::from_value<T>(Value(d));
  if (!r) return std::nullopt;
  return std::move(*r);
}

template <class T>
std::optional<std::unique_ptr<T>> read_boxed(const Value& d) {
  auto r = read_copy<T>(d);
  if (!r) return std::nullopt;
  return std::make_unique<T>(std::move(*r));
}

// The UUID under one key of an object payload; every other member is ignored.
std::optional<Uuid> member_uuid(const Value& d, std::string_view key) {
  const Object* o = d.as_object();
  if (!o) return std::nullopt;
  const Value* v = o->find(key);
  if (!v) return std::nullopt;
  Uuid id;
  Error err;
  if (!json::Codec<Uuid>::read(Value(*v), id, err)) return std::nullopt;
  return id;
}

// Builds an event from the whole record read from `d`.
template <class E, class T>
Event whole(const Value& d) {
  if (auto r = read_copy<T>(d)) return GatewayEvent(E{std::move(*r)});
  return std::nullopt;
}

template <class E, class T>
Event boxed(const Value& d) {
  if (auto r = read_boxed<T>(d)) return GatewayEvent(E{std::move(*r)});
  return std::nullopt;
}

template <class E>
Event guild_id_member(const Value& d, std::string_view key) {
  if (auto id = member_uuid(d, key)) return GatewayEvent(E{*id});
  return std::nullopt;
}

Event ready(const Value& d) { return boxed<event::Ready, ReadyPayload>(d); }
Event message_create(const Value& d) { return boxed<event::MessageCreate, Message>(d); }
Event message_update(const Value& d) { return boxed<event::MessageUpdate, Message>(d); }
Event message_delete(const Value& d) {
  if (auto r = read_copy<MessageDeletePayload>(d)) return GatewayEvent(event::MessageDelete{r->id, r->channel_id});
  return std::nullopt;
}
Event reaction_add(const Value& d) { return whole<event::MessageReactionAdd, ReactionPayload>(d); }
Event reaction_remove(const Value& d) { return whole<event::MessageReactionRemove, ReactionPayload>(d); }
Event message_pin(const Value& d) { return whole<event::MessagePin, PinPayload>(d); }
Event typing_start(const Value& d) { return whole<event::TypingStart, TypingPayload>(d); }
Event channel_create(const Value& d) { return boxed<event::ChannelCreate, Channel>(d); }
Event channel_update(const Value& d) { return boxed<event::ChannelUpdate, Channel>(d); }
Event channel_delete(const Value& d) {
  if (auto r = read_copy<ChannelDeletePayload>(d)) return GatewayEvent(event::ChannelDelete{r->id});
  return std::nullopt;
}
Event channel_read(const Value& d) { return whole<event::ChannelRead, UnreadChannel>(d); }
Event read_receipt(const Value& d) { return whole<event::ReadReceipt, ReadReceipt>(d); }
Event read_receipts_update(const Value& d) {
  if (auto r = read_copy<ReadReceiptsUpdate>(d)) return GatewayEvent(event::ReadReceiptsUpdate{r->user_id, r->visible});
  return std::nullopt;
}
Event guild_create(const Value& d) { return boxed<event::GuildCreate, Guild>(d); }
Event guild_update(const Value& d) { return boxed<event::GuildUpdate, Guild>(d); }
Event guild_delete(const Value& d) { return guild_id_member<event::GuildDelete>(d, "id"); }
Event guild_emojis_update(const Value& d) { return guild_id_member<event::GuildEmojisUpdate>(d, "guild_id"); }
Event guild_members_changed(const Value& d) { return guild_id_member<event::GuildMembersChanged>(d, "guild_id"); }
// The whole member must read, although only its server is passed on.
Event guild_member_add(const Value& d) {
  if (auto r = read_copy<GuildMember>(d)) return GatewayEvent(event::GuildMemberAdd{r->guild_id});
  return std::nullopt;
}
Event guild_member_profile_update(const Value& d) {
  return whole<event::GuildMemberProfileUpdate, ServerProfileUpdate>(d);
}
Event user_update(const Value& d) { return boxed<event::UserUpdate, UserProfile>(d); }
Event block_add(const Value& d) { return boxed<event::BlockAdd, UserProfile>(d); }
Event block_remove(const Value& d) {
  if (auto r = read_copy<RelationshipRemovePayload>(d)) return GatewayEvent(event::BlockRemove{r->user_id});
  return std::nullopt;
}
Event relationship_add(const Value& d) { return boxed<event::RelationshipAdd, Relationship>(d); }
Event relationship_remove(const Value& d) {
  if (auto r = read_copy<RelationshipRemovePayload>(d)) return GatewayEvent(event::RelationshipRemove{r->user_id});
  return std::nullopt;
}
Event presence_update(const Value& d) {
  if (auto r = read_copy<PresenceUpdatePayload>(d))
    return GatewayEvent(event::PresenceUpdate{r->user_id, counts_as_online(r->status)});
  return std::nullopt;
}
Event presence_sync(const Value& d) { return whole<event::PresenceSync, PresenceSyncPayload>(d); }
Event call_update(const Value& d) { return whole<event::CallUpdate, CallSession>(d); }
Event call_invite(const Value& d) { return whole<event::CallInvite, CallInvite>(d); }
Event voice_state_update(const Value& d) { return whole<event::VoiceStateUpdate, VoiceRoom>(d); }
Event mute_update(const Value& d) { return whole<event::MuteUpdate, MuteUpdate>(d); }

struct Route {
  std::string_view name;
  Event (*read)(const Value& d);
};

constexpr std::array<Route, 32> routes{{
    {"READY", ready},
    {"MESSAGE_CREATE", message_create},
    {"MESSAGE_UPDATE", message_update},
    {"MESSAGE_DELETE", message_delete},
    {"MESSAGE_REACTION_ADD", reaction_add},
    {"MESSAGE_REACTION_REMOVE", reaction_remove},
    {"MESSAGE_PIN", message_pin},
    {"TYPING_START", typing_start},
    {"CHANNEL_CREATE", channel_create},
    {"CHANNEL_UPDATE", channel_update},
    {"CHANNEL_DELETE", channel_delete},
    {"CHANNEL_READ", channel_read},
    {"READ_RECEIPT", read_receipt},
    {"READ_RECEIPTS_UPDATE", read_receipts_update},
    {"GUILD_CREATE", guild_create},
    {"GUILD_UPDATE", guild_update},
    {"GUILD_DELETE", guild_delete},
    {"GUILD_EMOJIS_UPDATE", guild_emojis_update},
    {"GUILD_MEMBERS_CHANGED", guild_members_changed},
    {"GUILD_MEMBER_ADD", guild_member_add},
    {"GUILD_MEMBER_PROFILE_UPDATE", guild_member_profile_update},
    {"USER_UPDATE", user_update},
    {"BLOCK_ADD", block_add},
    {"BLOCK_REMOVE", block_remove},
    {"RELATIONSHIP_ADD", relationship_add},
    {"RELATIONSHIP_REMOVE", relationship_remove},
    {"PRESENCE_UPDATE", presence_update},
    {"PRESENCE_SYNC", presence_sync},
    {"CALL_UPDATE", call_update},
    {"CALL_INVITE", call_invite},
    {"VOICE_STATE_UPDATE", voice_state_update},
    {"MUTE_UPDATE", mute_update},
}};

constexpr std::size_t shortest_name = 5;   // READY
constexpr std::size_t longest_name = 27;   // GUILD_MEMBER_PROFILE_UPDATE

// Names are compared by length first, so an unknown name costs little.
const Route* find_route(std::string_view name) {
  if (name.size() < shortest_name || name.size() > longest_name) return nullptr;
  for (const Route& r : routes) {
    if (r.name.size() == name.size() && r.name == name) return &r;
  }
  return nullptr;
}

}  // namespace

std::optional<GatewayEvent> gateway_payload_parse(std::uint8_t op, const std::string* t, const Value* d) {
  if (op != 0 || !t) return std::nullopt;
  if (*t == "RESUMED") return GatewayEvent(event::Resumed{});
  if (!d || d->is_null()) return std::nullopt;
  const Route* route = find_route(*t);
  if (!route) return std::nullopt;
  return route->read(*d);
}

std::optional<std::vector<Mute>> ready_mutes_parse(const std::string* t, const Value* d) {
  if (!t || *t != "READY" || !d || d->is_null()) return std::nullopt;
  // An object payload is read through its one member of interest, so the
  // servers and conversations are not copied a second time.
  if (const Object* o = d->as_object()) {
    std::vector<Mute> mutes;
    const Value* m = o->find("mutes");
    Error err;
    if (m && !json::Codec<std::vector<Mute>>::read(Value(*m), mutes, err)) return std::nullopt;
    return mutes;
  }
  auto r = read_copy<ReadyMutes>(*d);
  if (!r) return std::nullopt;
  return std::move(r->mutes);
}

}  // namespace tegul::records

namespace tegul::json {
TEGUL_RECORD_CODEC_DEFINE(records::HelloPayload)
TEGUL_RECORD_CODEC_DEFINE(records::ReadyPayload)
TEGUL_RECORD_CODEC_DEFINE(records::ReadyMutes)
TEGUL_RECORD_CODEC_DEFINE(records::MessageDeletePayload)
TEGUL_RECORD_CODEC_DEFINE(records::ReactionPayload)
TEGUL_RECORD_CODEC_DEFINE(records::PinPayload)
TEGUL_RECORD_CODEC_DEFINE(records::TypingPayload)
TEGUL_RECORD_CODEC_DEFINE(records::ChannelDeletePayload)
TEGUL_RECORD_CODEC_DEFINE(records::ReadReceiptsUpdate)
TEGUL_RECORD_CODEC_DEFINE(records::PresenceUpdatePayload)
TEGUL_RECORD_CODEC_DEFINE(records::PresenceSyncPayload)
TEGUL_RECORD_CODEC_DEFINE(records::RelationshipRemovePayload)
TEGUL_RECORD_CODEC_DEFINE(records::GuildMember)
TEGUL_RECORD_CODEC_DEFINE(records::MuteUpdate)
TEGUL_RECORD_CODEC_DEFINE(records::CallInvite)
}  // namespace tegul::json
