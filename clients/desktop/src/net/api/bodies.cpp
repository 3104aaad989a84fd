/*
 * Turns request records into JSON bodies. The builders return a json::Value assembled from small
 * helpers, while the register, login and refresh bodies are appended directly to the caller's
 * string through TextBody. The helpers keep two kinds of absence apart: nullable and its wrappers
 * write the key with null, put_if leaves the key out. Choosing between them decides what the
 * request says about an unset field, so they are not interchangeable.
 */
#include "net/api/bodies.hpp"

#include "json/writer.hpp"

namespace tegul::net {

namespace {

json::Value id(const Uuid& u) { return json::Value(u.to_string()); }

template <class T, class F>
json::Value nullable(const std::optional<T>& v, F convert) {
  // convert runs only when a value is present, and it must return a json::Value to match the null
  // branch.
  return v ? convert(*v) : json::Value();
}
json::Value text_or_null(const std::optional<std::string>& v) {
  return nullable(v, [](const std::string& s) { return json::Value(s); });
}
json::Value id_or_null(const std::optional<Uuid>& v) { return nullable(v, id); }

template <class T>
void put_if(json::Object& o, std::string key, const std::optional<T>& v) {
  // Tests presence, not content: an optional holding false, 0 or an empty string is still written.
  if (v) o.insert(std::move(key), json::Value(*v));
}

// Keeps the order of the list; an empty list gives an empty array, not null.
json::Value ids(const std::vector<Uuid>& list) {
  json::Array a;
  a.reserve(list.size());
  for (const auto& u : list) a.push_back(id(u));
  return a;
}

json::Value one(std::string key, json::Value v) {
  json::Object o;
  o.insert(std::move(key), std::move(v));
  return o;
}

// The text writer of the authentication bodies.
struct TextBody {
  std::string& out;
  bool first = true;
  // Appends to whatever out already holds, without clearing it. out must outlive this object,
  // because the destructor writes to it too.
  explicit TextBody(std::string& o) : out(o) { out += '{'; }
  void key(std::string_view k) {
    // The comma goes before each key except the first, so no trailing comma has to be removed at
    // the end.
    if (!first) out += ',';
    first = false;
    // Neither key nor text adds quotes, so append_escaped has to supply them along with the
    // escaping.
    json::append_escaped(out, k);
    out += ':';
  }
  void text(std::string_view k, std::string_view v) {
    key(k);
    json::append_escaped(out, v);
  }
  void flag(std::string_view k, bool v) {
    key(k);
    out += v ? "true" : "false";
  }
  // The closing brace is written at the end of the scope, so the body is complete only once the
  // writer function returns. A copy of this object would add a second brace.
  ~TextBody() { out += '}'; }
};

}  // namespace

void write_register_body(const RegisterRequest& r, std::string& out) {
  TextBody b(out);
  b.text("username", r.username);
  b.text("email", r.email);
  b.text("password", r.password);
  if (r.display_name) b.text("display_name", *r.display_name);
}

// Gives, for example, {"email":"a","password":"b","keep_signed_in":true}, with the keys in the
// order of the calls.
void write_login_body(const LoginRequest& r, std::string& out) {
  TextBody b(out);
  b.text("email", r.email);
  b.text("password", r.password);
  b.flag("keep_signed_in", r.keep_signed_in);
}

void write_refresh_body(std::string_view refresh_token, std::string& out) {
  TextBody b(out);
  b.text("refresh_token", refresh_token);
}

json::Value write_mark_read_body(const MarkReadRequest& r) {
  json::Object o;
  // Message ids are passed as integers, unlike the UUIDs, which go through id() and become text.
  o.insert("message_id", r.message_id);
  o.insert("seen", r.seen);
  return o;
}

json::Value write_seen_counts_body(const SeenCountsRequest& r) {
  json::Array a;
  for (auto m : r.message_ids) a.emplace_back(m);
  return one("message_ids", std::move(a));
}

json::Value write_username_change_body(const UsernameChangeRequest& r) {
  json::Object o;
  o.insert("username", r.username);
  // The key stays in the body even without a password; only its value turns to null.
  o.insert("password", text_or_null(r.password));
  return o;
}

json::Value write_member_title_body(const MemberTitlePatch& r) { return one("title", text_or_null(r.title)); }
json::Value write_message_edit_body(const MessageEditPatch& r) { return one("content", r.content); }
json::Value write_friend_request_body(const FriendAddRequest& r) { return one("username", r.username); }

json::Value write_password_change_body(const PasswordChangeRequest& r) {
  json::Object o;
  o.insert("current_password", r.current_password);
  o.insert("new_password", r.new_password);
  return o;
}

json::Value write_account_delete_body(const AccountDeleteRequest& r) { return one("password", r.password); }

// With neither setting present the result is an empty object.
json::Value write_privacy_body(const PrivacyRequest& r) {
  json::Object o;
  put_if(o, "friends_only_dms", r.friends_only_dms);
  put_if(o, "read_receipts", r.read_receipts);
  return o;
}

json::Value report_reason_value(ReportReason reason) {
  switch (reason) {
    case ReportReason::spam: return "spam";
    case ReportReason::harassment: return "harassment";
    case ReportReason::inappropriate: return "inappropriate";
    case ReportReason::other: return "other";
  }
  // Reached only by a value outside the enumerators, since the switch covers all four; it then
  // counts as spam.
  return "spam";
}

json::Value write_report_body(const ReportRequest& r) {
  json::Object o;
  o.insert("user_id", id(r.user_id));
  o.insert("reason", report_reason_value(r.reason));
  put_if(o, "details", r.details);
  put_if(o, "message_id", r.message_id);
  // Written by hand instead of with put_if, which would hand the Uuid to json::Value without
  // turning it into text through id().
  if (r.channel_id) o.insert("channel_id", id(*r.channel_id));
  return o;
}

json::Value write_group_create_body(const GroupCreateRequest& r) {
  json::Object o;
  o.insert("name", text_or_null(r.name));
  o.insert("recipient_ids", ids(r.recipient_ids));
  return o;
}

json::Value write_group_rename_body(const GroupRenamePatch& r) { return one("name", text_or_null(r.name)); }
json::Value write_direct_conversation_body(const DirectConversationRequest& r) {
  return one("recipient_id", id(r.recipient_id));
}
json::Value write_server_name_body(const ServerNameRequest& r) { return one("name", r.name); }

json::Value write_channel_create_body(const ChannelCreateRequest& r) {
  json::Object o;
  o.insert("name", r.name);
  // A scoped enum does not convert implicitly, so the cast is needed; the type is sent as its
  // number.
  o.insert("channel_type", static_cast<unsigned>(r.channel_type));
  o.insert("parent_id", id_or_null(r.parent_id));
  return o;
}

json::Value write_status_body(const StatusRequest& r) {
  // Unlike the channel type, the status is sent by name.
  return one("status", std::string(records::user_status_name(r.status)));
}

// A field that is present but empty is still sent, so a topic of "" differs from no topic at all.
json::Value write_channel_edit_body(const ChannelEditPatch& r) {
  json::Object o;
  put_if(o, "name", r.name);
  put_if(o, "topic", r.topic);
  return o;
}

json::Value write_channel_order_entry(const ChannelOrderEntry& r) {
  json::Object o;
  o.insert("id", id(r.id));
  o.insert("parent_id", id_or_null(r.parent_id));
  return o;
}

// The array follows the order of the vector, so the caller sets the sequence by arranging the
// entries.
json::Value write_channel_order_body(const ChannelOrderRequest& r) {
  json::Array a;
  for (const auto& e : r.order) a.push_back(write_channel_order_entry(e));
  return one("order", std::move(a));
}

json::Value write_message_send_body(const MessageSendRequest& r) {
  json::Object o;
  o.insert("content", r.content);
  put_if(o, "reply_to_id", r.reply_to_id);
  // An empty list drops the key altogether, whereas the group body sends its empty recipient list
  // as an array.
  if (!r.attachment_ids.empty()) o.insert("attachment_ids", ids(r.attachment_ids));
  return o;
}

json::Value write_message_ref(const MessageRef& r) {
  json::Object o;
  o.insert("channel_id", id(r.channel_id));
  o.insert("message_id", r.message_id);
  return o;
}

// The reference is nested, giving {"forward_of":{"channel_id":...,"message_id":...}}.
json::Value write_forward_body(const ForwardRequest& r) { return one("forward_of", write_message_ref(r.forward_of)); }

json::Value write_profile_body(const ProfilePatch& r) {
  json::Object o;
  // Both texts are written on each call, so a patch filled with only a display name still sends
  // status_text and bio as null. A caller that means to keep them must fill them in.
  o.insert("status_text", text_or_null(r.status_text));
  o.insert("bio", text_or_null(r.bio));
  put_if(o, "display_name", r.display_name);
  return o;
}

json::Value write_role_create_body(const RoleCreateRequest& r) {
  json::Object o;
  o.insert("name", r.name);
  o.insert("hoist", r.hoist);
  return o;
}

// Only the fields present are written: hoist set to false is sent, hoist left unset is not.
json::Value write_role_edit_body(const RolePatch& r) {
  json::Object o;
  put_if(o, "permissions", r.permissions);
  put_if(o, "name", r.name);
  put_if(o, "hoist", r.hoist);
  put_if(o, "color", r.color);
  return o;
}

json::Value voice_rule_to_value(const records::VoiceRule& rule) {
  json::Object o;
  o.insert("target_id", id(rule.target_id));
  o.insert("is_role", rule.is_role);
  // Both masks are widened to unsigned so that they are written as plain integers.
  o.insert("allow", static_cast<unsigned>(rule.allow));
  o.insert("deny", static_cast<unsigned>(rule.deny));
  return o;
}

json::Value voice_policy_to_value(const records::VoicePolicy& policy) {
  json::Array rules;
  // The rules keep their order from the policy, and a policy without rules gives an empty array.
  for (const auto& r : policy.rules) rules.push_back(voice_rule_to_value(r));
  json::Object o;
  o.insert("base_permissions", static_cast<unsigned>(policy.base_permissions));
  o.insert("rules", std::move(rules));
  return o;
}

}  // namespace tegul::net
