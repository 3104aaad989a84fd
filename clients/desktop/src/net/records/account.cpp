/*
 * Ties each record's members to the keys of its JSON form, then expands the reader and codec
 * definitions that account.hpp declares. A description is an overload of json_description chosen
 * by its tag argument, and it pairs key strings with member pointers. The order matters: the
 * descriptions have deduced return types, so they must stand above any code that calls them. A new
 * record needs its struct and two declarations in the header, and here its description and both
 * definition lines.
 */
#include "net/records/account.hpp"

#include "net/records/define.hpp"

namespace tegul::records {

using namespace json;

// The strings are the wire format and the pointers are the C++ side, so a member can be renamed by
// changing the pointer alone. `expires_in` is required although the client does not use its value,
// so an answer without it does not read.
auto json_description(tag<AuthResponse>) {
  using R = AuthResponse;
  return record<R>("AuthResponse", required("access_token", &R::access_token),
                   required("refresh_token", &R::refresh_token), required("expires_in", &R::expires_in),
                   required("user", &R::user));
}

auto json_description(tag<ApiError>) { return record<ApiError>("ApiError", required("error", &ApiError::error)); }

// `device` is the one key that may be missing; the flag for the current session has to be sent, so
// its false default never stands in for an answer that left it out.
auto json_description(tag<SessionInfo>) {
  using R = SessionInfo;
  return record<R>("SessionInfo", required("id", &R::id), optional("device", &R::device),
                   required("started_at", &R::started_at), required("last_used_at", &R::last_used_at),
                   required("current", &R::current));
}

// The verdict itself, `valid` and `available`, must be present, while the explanation and the
// proposed names are extras that an answer may omit.
auto json_description(tag<UsernameCheck>) {
  using R = UsernameCheck;
  return record<R>("UsernameCheck", required("username", &R::username), required("valid", &R::valid),
                   required("available", &R::available), optional("problem", &R::problem),
                   defaulted("suggestions", &R::suggestions));
}

auto json_description(tag<PermissionsResponse>) {
  return record<PermissionsResponse>("PermissionsResponse",
                                     required("permissions", &PermissionsResponse::permissions));
}

// `unread` is required because 0 has a meaning of its own, a read channel, and must not be what a
// missing key turns into.
auto json_description(tag<UnreadChannel>) {
  using R = UnreadChannel;
  return record<R>("UnreadChannel", required("channel_id", &R::channel_id), optional("guild_id", &R::guild_id),
                   required("unread", &R::unread));
}

auto json_description(tag<ReadReceipt>) {
  using R = ReadReceipt;
  return record<R>("ReadReceipt", required("channel_id", &R::channel_id), required("user_id", &R::user_id),
                   required("last_read_id", &R::last_read_id));
}

auto json_description(tag<SeenCount>) {
  using R = SeenCount;
  return record<R>("SeenCount", required("message_id", &R::message_id), required("count", &R::count));
}

// `available` is the required key because it decides whether `counts` is looked at. The entries of
// `counts` are SeenCount records, described just above.
auto json_description(tag<SeenCounts>) {
  using R = SeenCounts;
  return record<R>("SeenCounts", required("available", &R::available), defaulted("counts", &R::counts));
}

// The fallback 0u for `uses` repeats the member's initial value in the struct; keep the two the
// same.
auto json_description(tag<InviteResponse>) {
  using R = InviteResponse;
  return record<R>("InviteResponse", required("code", &R::code), optional_default_none("expires_at", &R::expires_at),
                   optional_default_none("max_uses", &R::max_uses), defaulted("uses", &R::uses, 0u));
}

auto json_description(tag<InvitePreview>) {
  using R = InvitePreview;
  return record<R>("InvitePreview", required("code", &R::code), required("guild_id", &R::guild_id),
                   required("guild_name", &R::guild_name), optional_default_none("icon_url", &R::icon_url),
                   optional_default_none("banner_url", &R::banner_url), required("member_count", &R::member_count),
                   optional_default_none("expires_at", &R::expires_at));
}

// No key is required here, so an empty object still reads, as a profile with all three members
// none.
auto json_description(tag<MyServerProfile>) {
  using R = MyServerProfile;
  return record<R>("MyServerProfile", optional_default_none("display_name", &R::display_name),
                   optional_default_none("avatar_url", &R::avatar_url), optional_default_none("bio", &R::bio));
}

// These lines stay below the descriptions, whose deduced return types cannot be used before their
// definitions. ServerProfile comes in by a using-declaration from models, so it has readers here
// but neither a description nor a codec line.
TEGUL_RECORD_READERS_DEFINE(AuthResponse, auth_response)
TEGUL_RECORD_READERS_DEFINE(ApiError, api_error)
TEGUL_RECORD_READERS_DEFINE(SessionInfo, session_info)
TEGUL_RECORD_READERS_DEFINE(UsernameCheck, username_check)
TEGUL_RECORD_READERS_DEFINE(PermissionsResponse, permissions_response)
TEGUL_RECORD_READERS_DEFINE(UnreadChannel, unread_channel)
TEGUL_RECORD_READERS_DEFINE(ReadReceipt, read_receipt)
TEGUL_RECORD_READERS_DEFINE(SeenCount, seen_count)
TEGUL_RECORD_READERS_DEFINE(SeenCounts, seen_counts)
TEGUL_RECORD_READERS_DEFINE(InviteResponse, invite_response)
TEGUL_RECORD_READERS_DEFINE(InvitePreview, invite_preview)
TEGUL_RECORD_READERS_DEFINE(MyServerProfile, my_server_profile)
TEGUL_RECORD_READERS_DEFINE(ServerProfile, server_profile)

}  // namespace tegul::records

namespace tegul::json {
// Expanded inside tegul::json, which is why the record names carry their records:: prefix here.
TEGUL_RECORD_CODEC_DEFINE(records::AuthResponse)
TEGUL_RECORD_CODEC_DEFINE(records::ApiError)
TEGUL_RECORD_CODEC_DEFINE(records::SessionInfo)
TEGUL_RECORD_CODEC_DEFINE(records::UsernameCheck)
TEGUL_RECORD_CODEC_DEFINE(records::PermissionsResponse)
TEGUL_RECORD_CODEC_DEFINE(records::UnreadChannel)
TEGUL_RECORD_CODEC_DEFINE(records::ReadReceipt)
TEGUL_RECORD_CODEC_DEFINE(records::SeenCount)
TEGUL_RECORD_CODEC_DEFINE(records::SeenCounts)
TEGUL_RECORD_CODEC_DEFINE(records::InviteResponse)
TEGUL_RECORD_CODEC_DEFINE(records::InvitePreview)
TEGUL_RECORD_CODEC_DEFINE(records::MyServerProfile)
}  // namespace tegul::json
