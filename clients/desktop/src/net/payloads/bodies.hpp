#pragma once
// The small request bodies of the REST interface: a member's own profile in
// one server, renaming a custom emoji, editing a sticker, a mute, the banner
// colour, a new invitation, handing a server to a new owner, the profile
// style and a feedback message.
//
// Each body is a record whose writer gives a JSON object value; the request
// pipeline sends its keys in ascending byte order. An absent optional value
// is either left out or written as null, as each body says.

#include <cstdint>
#include <optional>
#include <string>

#include "json/value.hpp"
#include "net/records/common.hpp"
#include "net/records/user.hpp"

namespace tegul::payloads {

using records::FeedbackKind;
using records::Uuid;

// How long a mute lasts: "one_hour", "eight_hours", "one_week", "forever".
enum class MuteDuration : std::uint8_t { one_hour, eight_hours, one_week, forever };

// PATCH /api/guilds/{guild}/members/@me/profile. Absent values are left out.
struct ServerProfilePatch {
  std::optional<std::string> display_name;
  std::optional<std::string> bio;
  friend bool operator==(const ServerProfilePatch&, const ServerProfilePatch&) = default;
};

// PATCH /api/guilds/{guild}/emojis/{emoji}.
struct ArtRename {
  std::string name;
  friend bool operator==(const ArtRename&, const ArtRename&) = default;
};

// PATCH /api/guilds/{guild}/stickers/{sticker}. Absent values are left out.
struct ArtPatch {
  std::optional<std::string> name;
  std::optional<std::string> description;
  friend bool operator==(const ArtPatch&, const ArtPatch&) = default;
};

// PUT /api/guilds/{guild}/mute or /api/channels/{channel}/mute.
struct MuteRequest {
  MuteDuration duration = MuteDuration::forever;
  bool hide_unread = false;
  friend bool operator==(const MuteRequest&, const MuteRequest&) = default;
};

// PUT /api/users/@me/banner/color. No colour is written as null.
struct BannerColorRequest {
  std::optional<std::string> color;
  friend bool operator==(const BannerColorRequest&, const BannerColorRequest&) = default;
};

// POST /api/guilds/{guild}/invites. Absent limits are left out.
struct InviteCreateRequest {
  std::optional<std::uint32_t> max_age_seconds;
  std::optional<std::uint32_t> max_uses;
  friend bool operator==(const InviteCreateRequest&, const InviteCreateRequest&) = default;
};

// POST /api/guilds/{guild}/transfer. The password goes out exactly as typed
// and never to a log.
struct TransferRequest {
  Uuid new_owner_id;
  std::string password;
  friend bool operator==(const TransferRequest&, const TransferRequest&) = default;
};

// PUT /api/users/@me/profile-style. No style is written as null.
struct ProfileStyleRequest {
  std::optional<std::string> profile_style;
  friend bool operator==(const ProfileStyleRequest&, const ProfileStyleRequest&) = default;
};

// POST /api/feedback. Absent system information is left out.
struct FeedbackRequest {
  FeedbackKind kind = FeedbackKind::idea;
  std::string message;
  std::optional<std::string> system_info;
  friend bool operator==(const FeedbackRequest&, const FeedbackRequest&) = default;
};

// The writers: each body as a JSON object value. None of them can fail.
json::Value body_value(const ServerProfilePatch& body);
json::Value body_value(const ArtRename& body);
json::Value body_value(const ArtPatch& body);
json::Value body_value(const MuteRequest& body);
json::Value body_value(const BannerColorRequest& body);
json::Value body_value(const InviteCreateRequest& body);
json::Value body_value(const TransferRequest& body);
json::Value body_value(const ProfileStyleRequest& body);
json::Value body_value(const FeedbackRequest& body);

// The name of a value as a JSON string ("eight_hours", "praise").
json::Value mute_duration_key(MuteDuration duration);
json::Value feedback_kind_key(FeedbackKind kind);

// What the senders do before writing. A server profile's values are trimmed
// of Unicode white space at both ends and sent even when that leaves them
// empty. Feedback is trimmed too, and system information that is left empty
// is not sent.
ServerProfilePatch trimmed(ServerProfilePatch body);
FeedbackRequest trimmed(FeedbackRequest body);

}  // namespace tegul::payloads

namespace tegul::json {
TEGUL_RECORD_CODEC(payloads::MuteDuration);
TEGUL_RECORD_CODEC(payloads::ServerProfilePatch);
TEGUL_RECORD_CODEC(payloads::ArtRename);
TEGUL_RECORD_CODEC(payloads::ArtPatch);
TEGUL_RECORD_CODEC(payloads::MuteRequest);
TEGUL_RECORD_CODEC(payloads::BannerColorRequest);
TEGUL_RECORD_CODEC(payloads::InviteCreateRequest);
TEGUL_RECORD_CODEC(payloads::TransferRequest);
TEGUL_RECORD_CODEC(payloads::ProfileStyleRequest);
TEGUL_RECORD_CODEC(payloads::FeedbackRequest);
}  // namespace tegul::json
