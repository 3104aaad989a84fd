#pragma once
// The user card nested in most records, with its presence; friend-list
// entries; the signed-in user's own profile; the chosen profile style; and
// the receipt of feedback.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/profile_json.hpp"
#include "net/records/common.hpp"

namespace tegul::records {

// The user card, its status and another user's profile are the shared model
// library's, whose name rules work on them.
using models::PublicProfile;
using models::UserProfile;
using models::UserStatus;

// Online, idle and do-not-disturb count as online; invisible and offline not.
constexpr bool counts_as_online(UserStatus s) {
  return s == UserStatus::online || s == UserStatus::idle || s == UserStatus::do_not_disturb;
}

enum class RelationshipKind : std::uint8_t { friend_, incoming, outgoing };

struct Relationship {
  UserProfile user;
  RelationshipKind kind = RelationshipKind::friend_;
  friend bool operator==(const Relationship&, const Relationship&) = default;
};

struct SelfProfile {
  UserProfile user;
  std::optional<std::string> status_text;
  std::optional<std::string> bio;
  bool friends_only_dms = false;
  bool needs_username = false;
  std::optional<Time> username_changed_at;
  bool read_receipts = true;
  friend bool operator==(const SelfProfile&, const SelfProfile&) = default;
};

// The banner of a profile, read from the "user" member of the profile
// answers. Both fields may be absent, so {} and [] read as no banner.
struct ProfileBanner {
  std::optional<std::string> banner_color;
  std::optional<std::string> banner_url;
  friend bool operator==(const ProfileBanner&, const ProfileBanner&) = default;
};

struct ProfileStyleChoice {
  std::optional<std::string> profile_style;
  friend bool operator==(const ProfileStyleChoice&, const ProfileStyleChoice&) = default;
};

enum class FeedbackKind : std::uint8_t { idea, problem, praise };

struct FeedbackReceipt {
  Uuid id;
  FeedbackKind kind = FeedbackKind::idea;
  Time created_at;
  bool has_screenshot = false;
  friend bool operator==(const FeedbackReceipt&, const FeedbackReceipt&) = default;
};

TEGUL_RECORD_READERS(UserProfile, user_profile);
TEGUL_RECORD_READERS(Relationship, relationship);
TEGUL_RECORD_READERS(SelfProfile, self_profile);
TEGUL_RECORD_READERS(ProfileStyleChoice, profile_style_choice);
// Read from parsed values only (another user's profile only from a parsed
// answer). The public profile's banner fields stay none.
Read<ProfileBanner> profile_banner_from_value(json::Value value);
Read<PublicProfile> public_profile_from_value(json::Value value);
TEGUL_RECORD_READERS(FeedbackReceipt, feedback_receipt);

// The text enumerations on their own: a string, or the one-key object whose
// value is null.
Read<UserStatus> parse_user_status(std::string_view text);
Read<UserStatus> user_status_from_value(json::Value value);
Read<RelationshipKind> parse_relationship_kind(std::string_view text);
Read<RelationshipKind> relationship_kind_from_value(json::Value value);
Read<FeedbackKind> parse_feedback_kind(std::string_view text);

// The enumeration's own text ("do_not_disturb"), as request bodies write it.
using models::user_status_name;
std::string_view feedback_kind_name(FeedbackKind k);

}  // namespace tegul::records

namespace tegul::json {
TEGUL_RECORD_CODEC(records::RelationshipKind);
TEGUL_RECORD_CODEC(records::FeedbackKind);
TEGUL_RECORD_CODEC(records::Relationship);
TEGUL_RECORD_CODEC(records::SelfProfile);
TEGUL_RECORD_CODEC(records::ProfileBanner);
TEGUL_RECORD_CODEC(records::ProfileStyleChoice);
TEGUL_RECORD_CODEC(records::FeedbackReceipt);
}  // namespace tegul::json
