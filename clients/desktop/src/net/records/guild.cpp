/*
 * Maps the JSON keys of guild records to C++ members and builds the readers on those maps. Each
 * json_description sits in the namespace of its type, so argument-dependent lookup through tag<T>
 * finds it. The functions return auto, so they must be defined before any code that calls them,
 * which is why the reader and codec macros follow them.
 */
#include "net/records/guild.hpp"

#include "net/records/define.hpp"

namespace tegul::records {

using namespace json;

// The two boost fields come after the seven that every answer carries, with
// defaults, so answers without them read.
auto json_description(tag<Guild>) {
  using R = Guild;
  // With both boost keys left out, boost_count and boost_level read as 0. The fallbacks are typed
  // to match their unsigned and std::uint8_t members.
  return record<R>("Guild", required("id", &R::id), required("name", &R::name), required("owner_id", &R::owner_id),
                   optional("icon_url", &R::icon_url), required("member_count", &R::member_count),
                   required("created_at", &R::created_at), optional_default_none("banner_url", &R::banner_url),
                   defaulted("boost_count", &R::boost_count, 0u),
                   defaulted("boost_level", &R::boost_level, std::uint8_t{0}));
}

auto json_description(tag<GuildBanner>) {
  return record<GuildBanner>("GuildBanner", optional_default_none("banner_url", &GuildBanner::banner_url));
}

// Fields are listed in a fixed order because records may also come as JSON arrays, which have no
// keys to match by.
auto json_description(tag<MemberProfile>) {
  using R = MemberProfile;
  return record<R>("MemberProfile", required("user", &R::user), optional("nickname", &R::nickname),
                   required("joined_at", &R::joined_at), required("is_owner", &R::is_owner),
                   optional("title", &R::title), required("roles", &R::roles),
                   optional("status_text", &R::status_text), optional("bio", &R::bio));
}

auto json_description(tag<GuildInvite>) {
  using R = GuildInvite;
  return record<R>("GuildInvite", required("code", &R::code), required("creator", &R::creator),
                   required("uses", &R::uses), optional("max_uses", &R::max_uses),
                   optional("expires_at", &R::expires_at), required("created_at", &R::created_at));
}

// These texts are the wire form, so a new enumerator needs its own pair here.
auto json_description(tag<MuteTargetType>) {
  return enumeration<MuteTargetType>({{"channel", MuteTargetType::channel}, {"guild", MuteTargetType::guild}});
}

auto json_description(tag<Mute>) {
  using R = Mute;
  // A mute without hide_unread reads as false, so its unread marks stay shown.
  return record<R>("Mute", required("target_id", &R::target_id), required("target_type", &R::target_type),
                   optional("until", &R::until), defaulted("hide_unread", &R::hide_unread, false));
}

TEGUL_RECORD_READERS_DEFINE(Guild, guild)
Read<GuildBanner> guild_banner_from_value(json::Value value) { return json::from_value<GuildBanner>(std::move(value)); }
// Role and Member are aliases of types from models: they get readers here, but neither a
// description nor a codec below.
TEGUL_RECORD_READERS_DEFINE(Role, role)
TEGUL_RECORD_READERS_DEFINE(Member, member)
TEGUL_RECORD_READERS_DEFINE(MemberProfile, member_profile)
TEGUL_RECORD_READERS_DEFINE(GuildInvite, guild_invite)
TEGUL_RECORD_READERS_DEFINE(Mute, mute)

Read<MuteTargetType> parse_mute_target(std::string_view text) { return json::read_text<MuteTargetType>(text); }
// Takes the value by copy or move, then moves it on; a caller that still needs its own passes a
// copy.
Read<MuteTargetType> mute_target_from_value(json::Value value) {
  return json::from_value<MuteTargetType>(std::move(value));
}

}  // namespace tegul::records

namespace tegul::json {
TEGUL_RECORD_CODEC_DEFINE(records::Guild)
TEGUL_RECORD_CODEC_DEFINE(records::GuildBanner)
TEGUL_RECORD_CODEC_DEFINE(records::MemberProfile)
TEGUL_RECORD_CODEC_DEFINE(records::GuildInvite)
TEGUL_ENUM_CODEC_DEFINE(records::MuteTargetType)
TEGUL_RECORD_CODEC_DEFINE(records::Mute)
}  // namespace tegul::json
