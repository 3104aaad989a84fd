/*
 * Describes how the user records map to JSON and defines the functions that read them. Each
 * json_description overload pairs JSON names with members and says what an absent field means; the
 * readers below turn text or a parsed value into a record or an error. The descriptions return
 * auto, so they have to be defined before anything that uses them. UserProfile, PublicProfile and
 * UserStatus have no description here because their types belong to the shared models.
 */
#include "net/records/user.hpp"

#include "net/records/define.hpp"

namespace tegul::records {

using namespace json;

auto json_description(tag<RelationshipKind>) {
  using K = RelationshipKind;
  // The enumerator is friend_ because friend is a C++ keyword; the JSON name has no underscore.
  // Unknown-variant errors are expected to list the names in this order.
  return enumeration<K>({{"friend", K::friend_}, {"incoming", K::incoming}, {"outgoing", K::outgoing}});
}

auto json_description(tag<FeedbackKind>) {
  using K = FeedbackKind;
  return enumeration<K>({{"idea", K::idea}, {"problem", K::problem}, {"praise", K::praise}});
}

auto json_description(tag<Relationship>) {
  using R = Relationship;
  // The order of the fields is also their place in the array form, here [user, kind], so swapping
  // them changes what is accepted.
  return record<R>("Relationship", required("user", &R::user), required("kind", &R::kind));
}

auto json_description(tag<SelfProfile>) {
  using R = SelfProfile;
  // An array may stop after bio: status_text and bio may be missing from an object but need their
  // place in an array, while the four after them may be left off. The default given for
  // read_receipts is true, the same as the member's own initializer; keep the two equal.
  return record<R>("SelfProfile", required("user", &R::user), optional("status_text", &R::status_text),
                   optional("bio", &R::bio), defaulted("friends_only_dms", &R::friends_only_dms, false),
                   defaulted("needs_username", &R::needs_username, false),
                   optional_default_none("username_changed_at", &R::username_changed_at),
                   defaulted("read_receipts", &R::read_receipts, true));
}

auto json_description(tag<ProfileBanner>) {
  using R = ProfileBanner;
  // Both fields use optional_default_none rather than optional, which is what lets an array stop
  // before them.
  return record<R>("ProfileBanner", optional_default_none("banner_color", &R::banner_color),
                   optional_default_none("banner_url", &R::banner_url));
}

auto json_description(tag<ProfileStyleChoice>) {
  using R = ProfileStyleChoice;
  return record<R>("ProfileStyleChoice", optional_default_none("profile_style", &R::profile_style));
}

auto json_description(tag<FeedbackReceipt>) {
  using R = FeedbackReceipt;
  // In an array, kind comes second, before created_at. No field has a default, so a receipt
  // lacking one is refused.
  return record<R>("FeedbackReceipt", required("id", &R::id), required("kind", &R::kind),
                   required("created_at", &R::created_at), required("has_screenshot", &R::has_screenshot));
}

TEGUL_RECORD_READERS_DEFINE(UserProfile, user_profile)
TEGUL_RECORD_READERS_DEFINE(Relationship, relationship)
TEGUL_RECORD_READERS_DEFINE(SelfProfile, self_profile)
TEGUL_RECORD_READERS_DEFINE(ProfileStyleChoice, profile_style_choice)

Read<ProfileBanner> profile_banner_from_value(json::Value value) {
  // Only the value reader is declared for this type and for PublicProfile, so both are written out
  // instead of using the macro, which covers types read from text as well.
  return json::from_value<ProfileBanner>(std::move(value));
}
Read<PublicProfile> public_profile_from_value(json::Value value) {
  return json::from_value<PublicProfile>(std::move(value));
}
TEGUL_RECORD_READERS_DEFINE(FeedbackReceipt, feedback_receipt)

Read<UserStatus> parse_user_status(std::string_view text) { return json::read_text<UserStatus>(text); }
Read<UserStatus> user_status_from_value(json::Value value) { return json::from_value<UserStatus>(std::move(value)); }
Read<RelationshipKind> parse_relationship_kind(std::string_view text) {
  return json::read_text<RelationshipKind>(text);
}
Read<RelationshipKind> relationship_kind_from_value(json::Value value) {
  return json::from_value<RelationshipKind>(std::move(value));
}
Read<FeedbackKind> parse_feedback_kind(std::string_view text) { return json::read_text<FeedbackKind>(text); }

std::string_view feedback_kind_name(FeedbackKind k) {
  // The lookup takes the enumerator as a 64-bit integer: praise, declared third, goes in as 2 and
  // comes back as "praise".
  return json::detail::enum_name(json::detail::enum_ops<FeedbackKind>(), static_cast<std::int64_t>(k));
}

}  // namespace tegul::records

namespace tegul::json {
// These match the codecs declared at the end of the header one for one, so a new type needs a line
// in both places. Enumerations have their own defining macro, though the header declares them with
// the same one as records.
TEGUL_ENUM_CODEC_DEFINE(records::RelationshipKind)
TEGUL_ENUM_CODEC_DEFINE(records::FeedbackKind)
TEGUL_RECORD_CODEC_DEFINE(records::Relationship)
TEGUL_RECORD_CODEC_DEFINE(records::SelfProfile)
TEGUL_RECORD_CODEC_DEFINE(records::ProfileBanner)
TEGUL_RECORD_CODEC_DEFINE(records::ProfileStyleChoice)
TEGUL_RECORD_CODEC_DEFINE(records::FeedbackReceipt)
}  // namespace tegul::json
