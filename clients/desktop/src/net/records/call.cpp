#include "net/records/call.hpp"

#include "net/records/define.hpp"

namespace tegul::records {

using namespace json;

auto json_description(tag<CallPermissions>) {
  using R = CallPermissions;
  return record<R>("CallPermissions", required("speak", &R::speak), required("camera", &R::camera),
                   required("share", &R::share));
}

auto json_description(tag<CallJoin>) {
  using R = CallJoin;
  return record<R>("CallJoin", required("channel_id", &R::channel_id), required("url", &R::url),
                   required("token", &R::token), required("room", &R::room),
                   optional_default_none("call_id", &R::call_id),
                   defaulted("permissions", &R::permissions, CallPermissions{}),
                   defaulted("screen_max_fps", &R::screen_max_fps, 30u),
                   defaulted("screen_max_height", &R::screen_max_height, 1080u));
}

auto json_description(tag<CallPerson>) {
  using R = CallPerson;
  return record<R>("CallPerson", required("user", &R::user), required("state", &R::state));
}

auto json_description(tag<CallSession>) {
  using R = CallSession;
  return record<R>("CallSession", required("id", &R::id), required("channel_id", &R::channel_id),
                   required("caller", &R::caller), required("video", &R::video), required("state", &R::state),
                   required("version", &R::version), required("expires_at", &R::expires_at),
                   required("participants", &R::participants));
}

auto json_description(tag<VoiceMember>) {
  using R = VoiceMember;
  return record<R>("VoiceMember", required("user", &R::user), required("muted", &R::muted),
                   required("deafened", &R::deafened), required("camera", &R::camera),
                   required("sharing", &R::sharing));
}

auto json_description(tag<VoiceRoom>) {
  using R = VoiceRoom;
  return record<R>("VoiceRoom", required("channel_id", &R::channel_id), required("revision", &R::revision),
                   required("permissions", &R::permissions), required("participants", &R::participants));
}

auto json_description(tag<VoiceSnapshot>) {
  using R = VoiceSnapshot;
  return record<R>("VoiceSnapshot", required("guild_id", &R::guild_id), required("revision", &R::revision),
                   required("rooms", &R::rooms));
}

auto json_description(tag<VoiceRule>) {
  using R = VoiceRule;
  return record<R>("VoiceRule", required("target_id", &R::target_id), required("is_role", &R::is_role),
                   required("allow", &R::allow), required("deny", &R::deny));
}

auto json_description(tag<VoicePolicy>) {
  using R = VoicePolicy;
  return record<R>("VoicePolicy", required("base_permissions", &R::base_permissions), required("rules", &R::rules));
}

TEGUL_RECORD_READERS_DEFINE(CallPermissions, call_permissions)
TEGUL_RECORD_READERS_DEFINE(CallJoin, call_join)
TEGUL_RECORD_READERS_DEFINE(CallPerson, call_person)
TEGUL_RECORD_READERS_DEFINE(CallSession, call_session)
TEGUL_RECORD_READERS_DEFINE(VoiceMember, voice_member)
TEGUL_RECORD_READERS_DEFINE(VoiceRoom, voice_room)
TEGUL_RECORD_READERS_DEFINE(VoiceSnapshot, voice_snapshot)
TEGUL_RECORD_READERS_DEFINE(VoiceRule, voice_rule)
TEGUL_RECORD_READERS_DEFINE(VoicePolicy, voice_policy)

}  // namespace tegul::records

namespace tegul::json {
TEGUL_RECORD_CODEC_DEFINE(records::CallPermissions)
TEGUL_RECORD_CODEC_DEFINE(records::CallJoin)
TEGUL_RECORD_CODEC_DEFINE(records::CallPerson)
TEGUL_RECORD_CODEC_DEFINE(records::CallSession)
TEGUL_RECORD_CODEC_DEFINE(records::VoiceMember)
TEGUL_RECORD_CODEC_DEFINE(records::VoiceRoom)
TEGUL_RECORD_CODEC_DEFINE(records::VoiceSnapshot)
TEGUL_RECORD_CODEC_DEFINE(records::VoiceRule)
TEGUL_RECORD_CODEC_DEFINE(records::VoicePolicy)
}  // namespace tegul::json
