#pragma once
// People's names as the interface shows them: nicknames, per-server
// profiles, member search, per-server avatar keys, small profile tests and
// the escaping of outside names for messages and logs. All pure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/uuid.hpp"

namespace tegul::models {

enum class UserStatus : std::uint8_t { online, idle, do_not_disturb, invisible, offline };

struct UserProfile {
    Uuid id;
    std::string username;
    std::string display_name;
    std::optional<std::string> avatar_url;
    UserStatus status = UserStatus::offline;
    friend bool operator==(const UserProfile&, const UserProfile&) = default;
};

struct Member {
    UserProfile user;
    std::optional<std::string> nickname;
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
};

struct PublicProfile {
    std::vector<std::string> badges;
    std::optional<std::string> profile_style;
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
