#pragma once
// A server (a guild in the service's JSON) with its roles and members, its
// invites, and the user's mutes of channels and servers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/records/common.hpp"
#include "net/records/user.hpp"

namespace tegul::records {

struct Guild {
  Uuid id;
  std::string name;
  Uuid owner_id;
  std::optional<std::string> icon_url;
  std::uint32_t member_count = 0;
  Time created_at;
  std::optional<std::string> banner_url;
  std::uint32_t boost_count = 0;
  std::uint8_t boost_level = 0;
  friend bool operator==(const Guild&, const Guild&) = default;
};

// The banner in the answers of setting or removing a server's banner.
struct GuildBanner {
  std::optional<std::string> banner_url;
  friend bool operator==(const GuildBanner&, const GuildBanner&) = default;
};

// Rights of a role, as bits of `Role::permissions`.
namespace role_permission {
inline constexpr std::uint32_t manage_channels = 1;
inline constexpr std::uint32_t moderate_messages = 2;
inline constexpr std::uint32_t remove_members = 4;
inline constexpr std::uint32_t manage_art = 8;
}  // namespace role_permission

// Roles and members are the shared model library's, whose member search works
// on them.
using models::Member;
using models::Role;

struct MemberProfile {
  UserProfile user;
  std::optional<std::string> nickname;
  Time joined_at;
  bool is_owner = false;
  std::optional<std::string> title;
  std::vector<Role> roles;
  std::optional<std::string> status_text;
  std::optional<std::string> bio;
  friend bool operator==(const MemberProfile&, const MemberProfile&) = default;
};

struct GuildInvite {
  std::string code;
  UserProfile creator;
  std::uint32_t uses = 0;
  std::optional<std::uint32_t> max_uses;
  std::optional<Time> expires_at;
  Time created_at;
  friend bool operator==(const GuildInvite&, const GuildInvite&) = default;
};

enum class MuteTargetType : std::uint8_t { channel, guild };

struct Mute {
  Uuid target_id;
  MuteTargetType target_type = MuteTargetType::channel;
  std::optional<Time> until;  // none: until the mute is removed
  bool hide_unread = false;
  friend bool operator==(const Mute&, const Mute&) = default;
};

TEGUL_RECORD_READERS(Guild, guild);
Read<GuildBanner> guild_banner_from_value(json::Value value);
TEGUL_RECORD_READERS(Role, role);
TEGUL_RECORD_READERS(Member, member);
TEGUL_RECORD_READERS(MemberProfile, member_profile);
TEGUL_RECORD_READERS(GuildInvite, guild_invite);
TEGUL_RECORD_READERS(Mute, mute);

Read<MuteTargetType> parse_mute_target(std::string_view text);
Read<MuteTargetType> mute_target_from_value(json::Value value);

}  // namespace tegul::records

namespace tegul::json {
TEGUL_RECORD_CODEC(records::Guild);
TEGUL_RECORD_CODEC(records::GuildBanner);
TEGUL_RECORD_CODEC(records::MemberProfile);
TEGUL_RECORD_CODEC(records::GuildInvite);
TEGUL_RECORD_CODEC(records::MuteTargetType);
TEGUL_RECORD_CODEC(records::Mute);
}  // namespace tegul::json
