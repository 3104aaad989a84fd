/*
 * Holds the account records as plain value structs, with members that can be copied, moved and
 * compared, and declares the functions that read them from JSON. The JSON keys are not here:
 * account.cpp pairs them with the members, so a member added to a struct is not read until its key
 * is added there. Numbers and flags start at 0 or false and optionals at none, so a record made by
 * hand has defined values before it is filled.
 */
#pragma once
// The account's own answers (sign-in, failed answers, signed-in devices,
// user-name checks, server permissions), read state (unread counts, read
// receipts, seen counts), invitations and per-server profiles.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/profile_json.hpp"
#include "net/records/common.hpp"
#include "net/records/user.hpp"

namespace tegul::records {

// The answer of sign-in, registration and renewal. The two tokens go to the
// token holder and no further.
struct AuthResponse {
  std::string access_token;
  std::string refresh_token;
  std::uint64_t expires_in = 0;  // read, not used: a 401 renews the session
  UserProfile user;
  // Compares member by member in declaration order, so a new member takes part in equality without
  // a change here, provided its type has an operator== too.
  friend bool operator==(const AuthResponse&, const AuthResponse&) = default;
};

// The body of a failed answer.
struct ApiError {
  std::string error;
  friend bool operator==(const ApiError&, const ApiError&) = default;
};

struct SessionInfo {
  Uuid id;
  // None and an empty string are different values, also for equality.
  std::optional<std::string> device;
  Time started_at;
  Time last_used_at;
  bool current = false;
  friend bool operator==(const SessionInfo&, const SessionInfo&) = default;
};

// Both flags start false, so a check that was never filled in does not pass for a usable name.
struct UsernameCheck {
  std::string username;
  bool valid = false;
  bool available = false;
  std::optional<std::string> problem;
  std::vector<std::string> suggestions;
  friend bool operator==(const UsernameCheck&, const UsernameCheck&) = default;
};

struct PermissionsResponse {
  // Unsigned and 32 bits wide, so it holds values up to 4294967295.
  std::uint32_t permissions = 0;
  friend bool operator==(const PermissionsResponse&, const PermissionsResponse&) = default;
};

struct UnreadChannel {
  Uuid channel_id;
  std::optional<Uuid> guild_id;
  std::uint32_t unread = 0;  // 0: the channel is read
  friend bool operator==(const UnreadChannel&, const UnreadChannel&) = default;
};

// One position for one user in one channel, not a list of the messages read.
struct ReadReceipt {
  Uuid channel_id;
  Uuid user_id;
  // A message id is a 64-bit integer, while channels and users have a Uuid. Keep it out of double:
  // above 2^53 neighbouring ids fall together, as 9007199254740993 becomes 9007199254740992.
  std::uint64_t last_read_id = 0;
  friend bool operator==(const ReadReceipt&, const ReadReceipt&) = default;
};

struct SeenCount {
  std::uint64_t message_id = 0;
  std::uint32_t count = 0;
  friend bool operator==(const SeenCount&, const SeenCount&) = default;
};

struct SeenCounts {
  bool available = false;  // false: no seen counts for the channel; `counts` is ignored
  std::vector<SeenCount> counts;
  // The vectors are compared in order, so the same counts in another sequence are not equal.
  // `counts` is compared even when `available` is false.
  friend bool operator==(const SeenCounts&, const SeenCounts&) = default;
};

struct InviteResponse {
  std::string code;
  std::optional<Time> expires_at;
  // None is kept apart from 0, so test for a value before comparing it with `uses`.
  std::optional<std::uint32_t> max_uses;
  std::uint32_t uses = 0;
  friend bool operator==(const InviteResponse&, const InviteResponse&) = default;
};

// Unlike InviteResponse, it describes the guild that the code leads to and leaves out how often
// the code was used.
struct InvitePreview {
  std::string code;
  Uuid guild_id;
  std::string guild_name;
  std::optional<std::string> icon_url;
  std::optional<std::string> banner_url;
  std::uint32_t member_count = 0;
  std::optional<Time> expires_at;
  friend bool operator==(const InvitePreview&, const InvitePreview&) = default;
};

struct MyServerProfile {
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
  std::optional<std::string> bio;
  friend bool operator==(const MyServerProfile&, const MyServerProfile&) = default;
};

using models::ServerProfile;

TEGUL_RECORD_READERS(AuthResponse, auth_response);
TEGUL_RECORD_READERS(ApiError, api_error);
TEGUL_RECORD_READERS(SessionInfo, session_info);
TEGUL_RECORD_READERS(UsernameCheck, username_check);
TEGUL_RECORD_READERS(PermissionsResponse, permissions_response);
TEGUL_RECORD_READERS(UnreadChannel, unread_channel);
TEGUL_RECORD_READERS(ReadReceipt, read_receipt);
TEGUL_RECORD_READERS(SeenCount, seen_count);
TEGUL_RECORD_READERS(SeenCounts, seen_counts);
TEGUL_RECORD_READERS(InviteResponse, invite_response);
TEGUL_RECORD_READERS(InvitePreview, invite_preview);
TEGUL_RECORD_READERS(MyServerProfile, my_server_profile);
TEGUL_RECORD_READERS(ServerProfile, server_profile);

}  // namespace tegul::records

namespace tegul::json {
// The codec lines repeat the list of records above except for ServerProfile, which gets readers
// only.
TEGUL_RECORD_CODEC(records::AuthResponse);
TEGUL_RECORD_CODEC(records::ApiError);
TEGUL_RECORD_CODEC(records::SessionInfo);
TEGUL_RECORD_CODEC(records::UsernameCheck);
TEGUL_RECORD_CODEC(records::PermissionsResponse);
TEGUL_RECORD_CODEC(records::UnreadChannel);
TEGUL_RECORD_CODEC(records::ReadReceipt);
TEGUL_RECORD_CODEC(records::SeenCount);
TEGUL_RECORD_CODEC(records::SeenCounts);
TEGUL_RECORD_CODEC(records::InviteResponse);
TEGUL_RECORD_CODEC(records::InvitePreview);
TEGUL_RECORD_CODEC(records::MyServerProfile);
}  // namespace tegul::json
