#pragma once
// Calls in channels: the join answer that names the media room, the calls
// the service tracks with their people; and voice rooms with their people,
// a server's voice snapshot and a room's permission policy.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/records/common.hpp"
#include "net/records/user.hpp"

namespace tegul::records {

struct CallPermissions {
  bool speak = true;
  bool camera = true;
  bool share = true;
  friend bool operator==(const CallPermissions&, const CallPermissions&) = default;
};

// The answer of joining a channel's media room. `token` admits the user to
// the room once: it is handed to the room connection and nowhere else.
struct CallJoin {
  Uuid channel_id;
  std::string url;
  std::string token;
  std::string room;
  std::optional<Uuid> call_id;
  CallPermissions permissions;
  std::uint32_t screen_max_fps = 30;
  std::uint32_t screen_max_height = 1080;
  friend bool operator==(const CallJoin&, const CallJoin&) = default;
};

struct CallPerson {
  UserProfile user;
  std::string state;  // "invited", "accepted", "declined", "busy", "missed", "left" or any other text
  friend bool operator==(const CallPerson&, const CallPerson&) = default;
};

struct CallSession {
  Uuid id;
  Uuid channel_id;
  UserProfile caller;
  bool video = false;
  std::string state;       // "ringing" and "active" are live; any other text has ended
  std::uint64_t version = 0;  // of two records of one call, the higher is newer
  Time expires_at;
  std::vector<CallPerson> participants;
  friend bool operator==(const CallSession&, const CallSession&) = default;
};

// The permissions of a voice room, an 8-bit set; bits 5 to 7 mean nothing
// and are kept as read.
namespace room_permission {
inline constexpr std::uint8_t view = 1;
inline constexpr std::uint8_t join = 2;
inline constexpr std::uint8_t speak = 4;
inline constexpr std::uint8_t camera = 8;
inline constexpr std::uint8_t share = 16;
inline constexpr std::uint8_t all = 31;
}  // namespace room_permission

struct VoiceMember {
  UserProfile user;
  bool muted = false;
  bool deafened = false;
  bool camera = false;
  bool sharing = false;
  friend bool operator==(const VoiceMember&, const VoiceMember&) = default;
};

struct VoiceRoom {
  Uuid channel_id;
  std::uint64_t revision = 0;  // a record is newer only with a higher revision
  std::uint8_t permissions = 0;
  std::vector<VoiceMember> participants;
  friend bool operator==(const VoiceRoom&, const VoiceRoom&) = default;
};

struct VoiceSnapshot {
  Uuid guild_id;
  std::uint64_t revision = 0;
  std::vector<VoiceRoom> rooms;
  friend bool operator==(const VoiceSnapshot&, const VoiceSnapshot&) = default;
};

struct VoiceRule {
  Uuid target_id;  // a role when is_role, else a person
  bool is_role = false;
  std::uint8_t allow = 0;
  std::uint8_t deny = 0;
  friend bool operator==(const VoiceRule&, const VoiceRule&) = default;
};

struct VoicePolicy {
  std::uint8_t base_permissions = 0;
  std::vector<VoiceRule> rules;
  friend bool operator==(const VoicePolicy&, const VoicePolicy&) = default;
};

TEGUL_RECORD_READERS(CallPermissions, call_permissions);
TEGUL_RECORD_READERS(CallJoin, call_join);
TEGUL_RECORD_READERS(CallPerson, call_person);
TEGUL_RECORD_READERS(CallSession, call_session);
TEGUL_RECORD_READERS(VoiceMember, voice_member);
TEGUL_RECORD_READERS(VoiceRoom, voice_room);
TEGUL_RECORD_READERS(VoiceSnapshot, voice_snapshot);
TEGUL_RECORD_READERS(VoiceRule, voice_rule);
TEGUL_RECORD_READERS(VoicePolicy, voice_policy);

}  // namespace tegul::records

namespace tegul::json {
TEGUL_RECORD_CODEC(records::CallPermissions);
TEGUL_RECORD_CODEC(records::CallJoin);
TEGUL_RECORD_CODEC(records::CallPerson);
TEGUL_RECORD_CODEC(records::CallSession);
TEGUL_RECORD_CODEC(records::VoiceMember);
TEGUL_RECORD_CODEC(records::VoiceRoom);
TEGUL_RECORD_CODEC(records::VoiceSnapshot);
TEGUL_RECORD_CODEC(records::VoiceRule);
TEGUL_RECORD_CODEC(records::VoicePolicy);
}  // namespace tegul::json
