/*
 * Maps the people records to and from JSON by describing them as data instead of parsing them by
 * hand. Each json_description overload is chosen by its tag type and returns a table that pairs a
 * JSON key with a member pointer, or a text with an enumerator. The macros at the end define the
 * codecs that the header declares, so other code needs only the header. The descriptions return
 * auto, so each one has to be defined above the code that uses it.
 */
#include "models/profile_json.hpp"

#include "json/define.hpp"

namespace tegul::models {

using namespace json;

auto json_description(tag<UserStatus>) {
    using S = UserStatus;
    // These texts are the JSON form: changing one changes the format, while renaming an enumerator
    // does not.
    return enumeration<S>({{"online", S::online},
                           {"idle", S::idle},
                           {"do_not_disturb", S::do_not_disturb},
                           {"invisible", S::invisible},
                           {"offline", S::offline}});
}

auto json_description(tag<UserProfile>) {
    using R = UserProfile;
    return record<R>("UserProfile", required("id", &R::id), required("username", &R::username),
                     required("display_name", &R::display_name), optional("avatar_url", &R::avatar_url),
                     required("status", &R::status));
}

auto json_description(tag<Role>) {
    using R = Role;
    // Only permissions carries an explicit fallback, 0u, so a role without that key is read as one
    // with no permission bits set.
    return record<R>("Role", required("id", &R::id), required("name", &R::name),
                     required("position", &R::position), required("hoist", &R::hoist),
                     defaulted("permissions", &R::permissions, 0u), optional_default_none("color", &R::color));
}

auto json_description(tag<Member>) {
    using R = Member;
    return record<R>("Member", required("user", &R::user), optional("nickname", &R::nickname),
                     required("joined_at", &R::joined_at), required("is_owner", &R::is_owner),
                     optional_default_none("title", &R::title), defaulted("roles", &R::roles));
}

auto json_description(tag<ServerProfile>) {
    using R = ServerProfile;
    return record<R>("ServerProfile", required("user_id", &R::user_id),
                     optional_default_none("display_name", &R::display_name),
                     optional_default_none("avatar_url", &R::avatar_url), optional_default_none("bio", &R::bio));
}

auto json_description(tag<ServerProfileUpdate>) {
    using R = ServerProfileUpdate;
    // Carries the same three optional fields as ServerProfile, under the same keys, plus the guild
    // they belong to.
    return record<R>("ServerProfileUpdate", required("guild_id", &R::guild_id), required("user_id", &R::user_id),
                     optional_default_none("display_name", &R::display_name),
                     optional_default_none("avatar_url", &R::avatar_url), optional_default_none("bio", &R::bio));
}

// The banner fields are not members of the record: the writer leaves them out
// and the readers leave them none.
auto json_description(tag<PublicProfile>) {
    using R = PublicProfile;
    // mutual_friend_count is a key of its own and is not computed from mutual_friends, so nothing
    // here makes the two agree.
    return record<R>("PublicProfile", required("user", &R::user), optional("status_text", &R::status_text),
                     optional("bio", &R::bio), required("member_since", &R::member_since),
                     defaulted("mutual_guild_ids", &R::mutual_guild_ids),
                     defaulted("mutual_friends", &R::mutual_friends),
                     defaulted("mutual_friend_count", &R::mutual_friend_count, 0u), defaulted("badges", &R::badges),
                     optional_default_none("profile_style", &R::profile_style),
                     defaulted("avatar_animated", &R::avatar_animated, false),
                     defaulted("banner_animated", &R::banner_animated, false));
}

std::string_view user_status_name(UserStatus s) {
    return detail::enum_name(detail::enum_ops<UserStatus>(), static_cast<std::int64_t>(s));
}

}  // namespace tegul::models

namespace tegul::json {
// The header declares the enumeration with the same macro as the records, but its definition needs
// the ENUM one. A new type needs a description above, a declaration in the header and a line here.
TEGUL_ENUM_CODEC_DEFINE(models::UserStatus)
TEGUL_RECORD_CODEC_DEFINE(models::UserProfile)
TEGUL_RECORD_CODEC_DEFINE(models::Role)
TEGUL_RECORD_CODEC_DEFINE(models::Member)
TEGUL_RECORD_CODEC_DEFINE(models::ServerProfile)
TEGUL_RECORD_CODEC_DEFINE(models::ServerProfileUpdate)
TEGUL_RECORD_CODEC_DEFINE(models::PublicProfile)
}  // namespace tegul::json
