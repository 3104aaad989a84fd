#pragma once
// The JSON bodies of the account, message, channel, server, role, safety and
// session requests. Each record is filled by the code that starts the request
// and turned into a JSON object value, whose members go out in ascending key
// order; the three authentication bodies are written as text, in field order.
// Turning these records into values cannot fail.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/uuid.hpp"
#include "json/value.hpp"
#include "net/records/call.hpp"
#include "net/records/channel.hpp"
#include "net/records/user.hpp"

namespace tegul::net {

using json::Uuid;

struct RegisterRequest {
  std::string username;
  std::string email;
  std::string password;
  std::optional<std::string> display_name;  // left out when none
};

struct LoginRequest {
  std::string email;
  std::string password;
  bool keep_signed_in = false;
};

struct MarkReadRequest {
  std::uint64_t message_id = 0;
  bool seen = false;
};

struct SeenCountsRequest {
  std::vector<std::uint64_t> message_ids;
};

struct UsernameChangeRequest {
  std::string username;
  std::optional<std::string> password;  // null when none
};

struct MemberTitlePatch {
  std::optional<std::string> title;  // null clears the title
};

struct MessageEditPatch {
  std::string content;
};

struct FriendAddRequest {
  std::string username;
};

struct PasswordChangeRequest {
  std::string current_password;
  std::string new_password;
};

struct AccountDeleteRequest {
  std::string password;
};

struct PrivacyRequest {
  std::optional<bool> friends_only_dms;  // left out when none
  std::optional<bool> read_receipts;     // left out when none
};

enum class ReportReason : std::uint8_t { spam, harassment, inappropriate, other };

struct ReportRequest {
  Uuid user_id;
  ReportReason reason = ReportReason::spam;
  std::optional<std::string> details;       // left out when none
  std::optional<std::uint64_t> message_id;  // left out when none
  std::optional<Uuid> channel_id;           // left out when none
};

struct GroupCreateRequest {
  std::optional<std::string> name;  // null when none
  std::vector<Uuid> recipient_ids;
};

struct GroupRenamePatch {
  std::optional<std::string> name;  // null removes the name
};

struct DirectConversationRequest {
  Uuid recipient_id;
};

struct ServerNameRequest {
  std::string name;
};

struct ChannelCreateRequest {
  std::string name;
  records::ChannelType channel_type = records::ChannelType::text;
  std::optional<Uuid> parent_id;  // null: top level
};

struct StatusRequest {
  records::UserStatus status = records::UserStatus::online;
};

struct ChannelEditPatch {
  std::optional<std::string> name;   // left out when none
  std::optional<std::string> topic;  // left out when none
};

struct ChannelOrderEntry {
  Uuid id;
  std::optional<Uuid> parent_id;  // null: top level
};

struct ChannelOrderRequest {
  std::vector<ChannelOrderEntry> order;
};

struct MessageSendRequest {
  std::string content;
  std::optional<std::uint64_t> reply_to_id;  // left out when none
  std::vector<Uuid> attachment_ids;          // left out when empty
};

struct MessageRef {
  Uuid channel_id;
  std::uint64_t message_id = 0;
};

struct ForwardRequest {
  MessageRef forward_of;
};

struct ProfilePatch {
  std::optional<std::string> status_text;   // null when none
  std::optional<std::string> bio;           // null when none
  std::optional<std::string> display_name;  // left out when none
};

struct RoleCreateRequest {
  std::string name;
  bool hoist = false;
};

struct RolePatch {
  std::optional<std::uint32_t> permissions;  // each left out when none
  std::optional<std::string> name;
  std::optional<bool> hoist;
  std::optional<std::string> color;
};

// The text bodies: appended to `out` as compact JSON in field order.
void write_register_body(const RegisterRequest& r, std::string& out);
void write_login_body(const LoginRequest& r, std::string& out);
void write_refresh_body(std::string_view refresh_token, std::string& out);

json::Value write_mark_read_body(const MarkReadRequest& r);
json::Value write_seen_counts_body(const SeenCountsRequest& r);
json::Value write_username_change_body(const UsernameChangeRequest& r);
json::Value write_member_title_body(const MemberTitlePatch& r);
json::Value write_message_edit_body(const MessageEditPatch& r);
json::Value write_friend_request_body(const FriendAddRequest& r);
json::Value write_password_change_body(const PasswordChangeRequest& r);
json::Value write_account_delete_body(const AccountDeleteRequest& r);
json::Value write_privacy_body(const PrivacyRequest& r);
json::Value write_report_body(const ReportRequest& r);
json::Value write_group_create_body(const GroupCreateRequest& r);
json::Value write_group_rename_body(const GroupRenamePatch& r);
json::Value write_direct_conversation_body(const DirectConversationRequest& r);
json::Value write_server_name_body(const ServerNameRequest& r);
json::Value write_channel_create_body(const ChannelCreateRequest& r);
json::Value write_status_body(const StatusRequest& r);
json::Value write_channel_edit_body(const ChannelEditPatch& r);
json::Value write_channel_order_entry(const ChannelOrderEntry& r);
json::Value write_channel_order_body(const ChannelOrderRequest& r);
json::Value write_message_send_body(const MessageSendRequest& r);
json::Value write_message_ref(const MessageRef& r);
json::Value write_forward_body(const ForwardRequest& r);
json::Value write_profile_body(const ProfilePatch& r);
json::Value write_role_create_body(const RoleCreateRequest& r);
json::Value write_role_edit_body(const RolePatch& r);

json::Value report_reason_value(ReportReason reason);

// The body of a room's voice-permission update: keys in byte order, masks as
// numbers, target ids as canonical text.
json::Value voice_rule_to_value(const records::VoiceRule& rule);
json::Value voice_policy_to_value(const records::VoicePolicy& policy);

}  // namespace tegul::net
