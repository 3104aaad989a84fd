#pragma once
// People's names as the interface shows them: nicknames, per-server
// profiles, member search, per-server avatar keys, small profile tests and
// the escaping of outside names for messages and logs. All pure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/time.hpp"
#include "models/uuid.hpp"

namespace tegul::models {

using json::Time;

enum class UserStatus : std::uint8_t { online, idle, do_not_disturb, invisible, offline };

// The user card nested in most of the service's records, with its presence.
struct UserProfile {
    Uuid id;
    std::string username;
    std::string display_name;
    std::optional<std::string> avatar_url;
    UserStatus status = UserStatus::offline;
    friend bool operator==(const UserProfile&, const UserProfile&) = default;
};

struct Role {
    Uuid id;
    std::string name;
    std::int32_t position = 0;
    bool hoist = false;
    std::uint32_t permissions = 0;
    std::optional<std::string> color;  // stored as sent; the views read it
    friend bool operator==(const Role&, const Role&) = default;
};

// A member of a server.
struct Member {
    UserProfile user;
    std::optional<std::string> nickname;
    Time joined_at;
    bool is_owner = false;
    std::optional<std::string> title;
    std::vector<Role> roles;
    friend bool operator==(const Member&, const Member&) = default;
};

struct ServerProfile {
    Uuid user_id;
    std::optional<std::string> display_name;
    std::optional<std::string> avatar_url;
    std::optional<std::string> bio;
    friend bool operator==(const ServerProfile&, const ServerProfile&) = default;
};

struct ServerProfileUpdate {
    Uuid guild_id;
    Uuid user_id;
    std::optional<std::string> display_name;
    std::optional<std::string> avatar_url;
    std::optional<std::string> bio;
    friend bool operator==(const ServerProfileUpdate&, const ServerProfileUpdate&) = default;
};

// Another user's profile.
struct PublicProfile {
    UserProfile user;
    std::optional<std::string> status_text;
    std::optional<std::string> bio;
    Time member_since;
    std::vector<Uuid> mutual_guild_ids;
    std::vector<UserProfile> mutual_friends;
    std::uint32_t mutual_friend_count = 0;
    std::vector<std::string> badges;  // "supporter" marks a supporter
    std::optional<std::string> profile_style;
    bool avatar_animated = false;
    bool banner_animated = false;
    // Not members of the profile record: filled from the answer's "user"
    // member, none when it has no banner.
    std::optional<std::string> banner_color;
    std::optional<std::string> banner_url;
    friend bool operator==(const PublicProfile&, const PublicProfile&) = default;
};

// The nickname when present and not blank, else the user's display name.
std::string_view display_name_of(const Member& member);
// The user's profile as shown inside one server.
UserProfile effective_member_profile(const UserProfile& user, const std::optional<ServerProfile>& server);
std::optional<std::string> server_bio_or(const std::optional<std::string>& fallback,
                                         const std::optional<ServerProfile>& server);
// None when the update clears every field, so the stored profile goes away.
std::optional<ServerProfile> server_profile_from_update(const ServerProfileUpdate& update);

bool is_valid_server_nickname(std::string_view text);
bool is_valid_server_bio(std::string_view text);
// `query` is used as given (the member search trims and lower-cases it).
bool member_matches_query(const Member& member, std::string_view query);
// Cache key of a per-server member avatar path
// ("/api/guilds/{guild}/members/{user}/profile/avatar"), none for other paths.
std::optional<Uuid> member_avatar_key(std::string_view path);

bool has_supporter_badge(const PublicProfile& profile);
bool is_profile_style_name(std::string_view key);
bool is_animated_banner_shape(std::uint32_t width, std::uint32_t height);

// Printable ASCII, at most 64 bytes: "\" doubled, everything outside
// U+0020..U+007E written "\u{hex}", long texts cut at a whole piece and "...".
std::string escape_display_name(std::string_view text);

}  // namespace tegul::models
