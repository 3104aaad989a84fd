/*
 * Describes how request bodies map to JSON and turns them into values. Each json_description names
 * the keys of a type and marks which are required and which are left out when unset; body_value
 * passes the body to to_value. Trimming is a separate step: body_value does not do it, so a caller
 * that wants it calls trimmed first and passes on the result.
 */
#include "net/payloads/bodies.hpp"

#include "models/unicode.hpp"
#include "net/records/define.hpp"

namespace tegul::payloads {

using namespace json;

auto json_description(tag<MuteDuration>) {
  using D = MuteDuration;
  // These strings are what the service sees, so renaming an enumerator must not change them.
  return enumeration<D>(
      {{"one_hour", D::one_hour}, {"eight_hours", D::eight_hours}, {"one_week", D::one_week}, {"forever", D::forever}});
}

auto json_description(tag<ServerProfilePatch>) {
  using B = ServerProfilePatch;
  // A patch with only bio set carries no display_name key. An empty string counts as set and is
  // sent.
  return record<B>("ServerProfilePatch", optional("display_name", &B::display_name).omit_when_none(),
                   optional("bio", &B::bio).omit_when_none());
}

auto json_description(tag<ArtRename>) { return record<ArtRename>("ArtRename", required("name", &ArtRename::name)); }

auto json_description(tag<ArtPatch>) {
  using B = ArtPatch;
  return record<B>("ArtPatch", optional("name", &B::name).omit_when_none(),
                   optional("description", &B::description).omit_when_none());
}

auto json_description(tag<MuteRequest>) {
  using B = MuteRequest;
  return record<B>("MuteRequest", required("duration", &B::duration), required("hide_unread", &B::hide_unread));
}

auto json_description(tag<BannerColorRequest>) {
  // Not marked omit_when_none, unlike the patch fields, so an unset color is not left out in the
  // same way.
  return record<BannerColorRequest>("BannerColorRequest", optional("color", &BannerColorRequest::color));
}

auto json_description(tag<InviteCreateRequest>) {
  using B = InviteCreateRequest;
  return record<B>("InviteCreateRequest", optional("max_age_seconds", &B::max_age_seconds).omit_when_none(),
                   optional("max_uses", &B::max_uses).omit_when_none());
}

auto json_description(tag<TransferRequest>) {
  using B = TransferRequest;
  return record<B>("TransferRequest", required("new_owner_id", &B::new_owner_id), required("password", &B::password));
}

auto json_description(tag<ProfileStyleRequest>) {
  return record<ProfileStyleRequest>("ProfileStyleRequest",
                                     optional("profile_style", &ProfileStyleRequest::profile_style));
}

auto json_description(tag<FeedbackRequest>) {
  using B = FeedbackRequest;
  return record<B>("FeedbackRequest", required("kind", &B::kind), required("message", &B::message),
                   optional("system_info", &B::system_info).omit_when_none());
}

Value body_value(const ServerProfilePatch& body) { return to_value(body); }
Value body_value(const ArtRename& body) { return to_value(body); }
Value body_value(const ArtPatch& body) { return to_value(body); }
Value body_value(const MuteRequest& body) { return to_value(body); }
Value body_value(const BannerColorRequest& body) { return to_value(body); }
Value body_value(const InviteCreateRequest& body) { return to_value(body); }
Value body_value(const TransferRequest& body) { return to_value(body); }
Value body_value(const ProfileStyleRequest& body) { return to_value(body); }
Value body_value(const FeedbackRequest& body) { return to_value(body); }

Value mute_duration_key(MuteDuration duration) { return Value(enum_name(duration)); }
Value feedback_kind_key(FeedbackKind kind) { return Value(records::feedback_kind_name(kind)); }

namespace {
// The result becomes a new string before it replaces text, so it does no harm if trim_white_space
// returns a view into it.
void trim(std::string& text) { text = std::string(models::trim_white_space(text)); }
}  // namespace

ServerProfilePatch trimmed(ServerProfilePatch body) {
  // A name of nothing but spaces becomes an empty string and stays set; it is not turned into an
  // unset field.
  if (body.display_name) trim(*body.display_name);
  if (body.bio) trim(*body.bio);
  return body;
}

FeedbackRequest trimmed(FeedbackRequest body) {
  // The message is a required field, so it stays in the body even when trimming empties it.
  trim(body.message);
  if (body.system_info) {
    trim(*body.system_info);
    // Optional, so text of only white space is unset here and its key is then omitted from the
    // JSON.
    if (body.system_info->empty()) body.system_info.reset();
  }
  return body;
}

}  // namespace tegul::payloads

namespace tegul::json {
// Every type described above has its line here; a new body needs one too, beside its description
// and its body_value.
TEGUL_ENUM_CODEC_DEFINE(payloads::MuteDuration)
TEGUL_RECORD_CODEC_DEFINE(payloads::ServerProfilePatch)
TEGUL_RECORD_CODEC_DEFINE(payloads::ArtRename)
TEGUL_RECORD_CODEC_DEFINE(payloads::ArtPatch)
TEGUL_RECORD_CODEC_DEFINE(payloads::MuteRequest)
TEGUL_RECORD_CODEC_DEFINE(payloads::BannerColorRequest)
TEGUL_RECORD_CODEC_DEFINE(payloads::InviteCreateRequest)
TEGUL_RECORD_CODEC_DEFINE(payloads::TransferRequest)
TEGUL_RECORD_CODEC_DEFINE(payloads::ProfileStyleRequest)
TEGUL_RECORD_CODEC_DEFINE(payloads::FeedbackRequest)
}  // namespace tegul::json
