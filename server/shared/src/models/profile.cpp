/*
 * Decides which name, avatar and bio to show for a person in a server, and checks the texts users
 * may set there. Server values win over account values, and blank names and bios count as absent.
 * The rest are independent helpers: member search, avatar cache keys, profile tests and escaping
 * for logs. No function keeps state between calls.
 */
#include "models/profile.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "models/unicode.hpp"

namespace tegul::models {
namespace {

constexpr std::size_t nickname_min = 2;
constexpr std::size_t nickname_max = 32;
constexpr std::size_t bio_max = 190;

constexpr std::array<std::string_view, 8> profile_styles = {
    "ipe", "barro", "urucum", "carvao", "cerrado", "maresia", "hibisco", "jabuticaba",
};

bool present_and_not_blank(const std::optional<std::string>& text) {
    return text && !is_blank(*text);
}

// Trimmed length within [min, max] and no control character.
bool is_clean_text(std::string_view text, std::size_t min, std::size_t max) {
    // Trimming serves only the measurement; the caller's text keeps its outer blanks. The count is
    // in Unicode scalars, not bytes, so "é" counts as one.
    std::string_view trimmed = trim_white_space(text);
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < trimmed.size(); ++count)
        if (is_control(next_scalar(trimmed, pos))) return false;
    return count >= min && count <= max;
}

using u128 = unsigned __int128;

// The UUID as a number, its first byte the most significant.
u128 to_number(const Uuid& id) {
    u128 value = 0;
    for (std::uint8_t b : id.bytes) value = (value << 8) | b;
    return value;
}

Uuid from_number(u128 value) {
    Uuid id;
    // Fills from the last byte backwards, taking the lowest 8 bits each time, which exactly undoes
    // to_number.
    for (std::size_t i = id.bytes.size(); i-- > 0; value >>= 8) id.bytes[i] = static_cast<std::uint8_t>(value);
    return id;
}

// by must lie between 1 and 127, since a shift by 128 is undefined.
u128 rotate_left(u128 value, int by) {
    return (value << by) | (value >> (128 - by));
}

}  // namespace

// The result views a string inside member and must not outlive it or a change to it.
std::string_view display_name_of(const Member& member) {
    if (present_and_not_blank(member.nickname)) return *member.nickname;
    return member.user.display_name;
}

UserProfile effective_member_profile(const UserProfile& user, const std::optional<ServerProfile>& server) {
    UserProfile result = user;
    // A server profile that belongs to another user is ignored.
    if (!server || server->user_id != user.id) return result;
    if (present_and_not_blank(server->display_name)) result.display_name = *server->display_name;
    // Unlike the name, an avatar replaces the account's whenever it is present, even as an empty
    // string.
    if (server->avatar_url) result.avatar_url = server->avatar_url;
    return result;
}

std::optional<std::string> server_bio_or(const std::optional<std::string>& fallback,
                                         const std::optional<ServerProfile>& server) {
    if (server && present_and_not_blank(server->bio)) return server->bio;
    return fallback;
}

std::optional<ServerProfile> server_profile_from_update(const ServerProfileUpdate& update) {
    // Presence decides, not content: an empty string in one field still yields a profile.
    if (!update.display_name && !update.avatar_url && !update.bio) return std::nullopt;
    return ServerProfile{update.user_id, update.display_name, update.avatar_url, update.bio};
}

bool is_valid_server_nickname(std::string_view text) {
    // A blank nickname passes because display_name_of treats it as none; otherwise " a " fails
    // with one character after trimming.
    return is_blank(text) || is_clean_text(text, nickname_min, nickname_max);
}

bool is_valid_server_bio(std::string_view text) {
    return is_clean_text(text, 0, bio_max);
}

bool member_matches_query(const Member& member, std::string_view query) {
    if (query.empty()) return true;
    if (to_lower(member.user.username).find(query) != std::string::npos) return true;
    if (to_lower(member.user.display_name).find(query) != std::string::npos) return true;
    return member.nickname && to_lower(*member.nickname).find(query) != std::string::npos;
}

std::optional<Uuid> member_avatar_key(std::string_view path) {
    // Without a question mark find gives npos, and substr then keeps the whole path.
    path = path.substr(0, path.find('?'));
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);

    std::array<std::string_view, 7> segments;
    std::size_t count = 0;
    while (true) {
        std::size_t slash = path.find('/');
        // Refuses an eighth segment before it would be written past the array. A trailing slash
        // makes an empty eighth segment and is refused too.
        if (count == segments.size()) return std::nullopt;
        segments[count++] = path.substr(0, slash);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    if (count != segments.size()) return std::nullopt;
    if (segments[0] != "api" || segments[1] != "guilds" || segments[3] != "members" || segments[5] != "profile" ||
        segments[6] != "avatar")
        return std::nullopt;
    auto guild = Uuid::parse(segments[2]);
    if (!guild) return std::nullopt;
    auto user = Uuid::parse(segments[4]);
    if (!user) return std::nullopt;

    constexpr u128 salt = (static_cast<u128>(0x5E57F11E00000000ull) << 64) | 1u;
    // The unequal rotations make the order of the ids matter; a plain XOR would give the same key
    // with guild and user swapped, and would cancel equal ids. Keys come from the parsed ids, so
    // different spellings of a UUID share one.
    return from_number(rotate_left(to_number(*guild), 64) ^ rotate_left(to_number(*user), 17) ^ salt);
}

bool has_supporter_badge(const PublicProfile& profile) {
    return std::find(profile.badges.begin(), profile.badges.end(), "supporter") != profile.badges.end();
}

bool is_profile_style_name(std::string_view key) {
    return std::find(profile_styles.begin(), profile_styles.end(), key) != profile_styles.end();
}

bool is_animated_banner_shape(std::uint32_t width, std::uint32_t height) {
    // A zero height must be refused before the division below.
    if (width < 300 || width > 1500 || height == 0) return false;
    // Allows 5 percent around 3:1, a ratio of about 2.85 to 3.15: 600 by 200 passes, 600 by 180
    // gives 3.33 and fails.
    const double tolerance = 3.0 * 0.05;
    return std::abs(static_cast<double>(width) / static_cast<double>(height) - 3.0) <= tolerance;
}

std::string escape_display_name(std::string_view text) {
    constexpr std::size_t max_bytes = 64;
    // 61 bytes plus the three dots make exactly the 64 allowed.
    constexpr std::size_t cut_bytes = 61;

    std::string out;
    std::size_t fits_at_cut = 0;  // length of `out` once it passes cut_bytes
    bool over_cut = false;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c = next_scalar(text, pos);
        std::size_t before = out.size();
        if (c == U'\\')
            out += "\\\\";
        else if (c >= 0x20 && c <= 0x7E)
            out += static_cast<char>(c);
        else
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        if (!over_cut && out.size() > cut_bytes) {
            over_cut = true;
            fits_at_cut = before;
        }
        // The cut waits until 64 is really exceeded. Of 70 letters "a", the 62nd records length 61
        // and the 65th triggers the cut, while a text of exactly 64 comes back whole.
        if (out.size() > max_bytes) {
            out.resize(fits_at_cut);
            out += "...";
            return out;
        }
    }
    return out;
}

}  // namespace tegul::models
