/*
 * Defines one ordinary named function per answer type, each reading a whole JSON document into
 * that type or giving the reader's error. A macro writes the bodies, so the functions differ only
 * in name, type and reader. They keep no state and can be called in any order. Typed requests do
 * not come through here: api_decode picks its reader by type through ReadEntry, so a rule added to
 * one route does not reach the other.
 */
#include "net/api/entries.hpp"

#include "json/json.hpp"

namespace tegul::net {

// The reader argument is pasted after "json::", so it must name a function template there that
// takes the type and accepts the document. The first use below becomes a json_read_api_error that
// returns json::read_document<records::ApiError>(document). A type with a comma outside
// parentheses, such as a map of two types, would be split into two macro arguments and needs an
// alias first.
#define TEGUL_READ_ENTRY(name, T, reader) \
  Entry<T> name(std::string_view document) { return json::reader<T>(document); }

// A list and its single element are separate entries: json_read_roles expects an array of roles,
// json_read_role one role. The names follow no single pattern, as auth_response_from_json and
// call_session_from_json show, so search by record type before adding an entry. The last two, for
// the plug-in bundle and the GIF answer, use read_document_bytes instead of read_document; keep
// that difference when copying a line. New entries belong above the #undef, which ends the macro's
// reach.
TEGUL_READ_ENTRY(json_read_api_error, records::ApiError, read_document)
TEGUL_READ_ENTRY(json_read_update_manifest, records::UpdateManifest, read_document)
TEGUL_READ_ENTRY(json_read_plugin_index, records::Index, read_document)
TEGUL_READ_ENTRY(json_read_read_receipts, std::vector<records::ReadReceipt>, read_document)
TEGUL_READ_ENTRY(json_read_sessions, std::vector<records::SessionInfo>, read_document)
TEGUL_READ_ENTRY(json_read_unread_channels, std::vector<records::UnreadChannel>, read_document)
TEGUL_READ_ENTRY(json_read_server_profiles, std::vector<records::ServerProfile>, read_document)
TEGUL_READ_ENTRY(json_read_call_sessions, std::vector<records::CallSession>, read_document)
TEGUL_READ_ENTRY(json_read_blocked_users, std::vector<records::UserProfile>, read_document)
TEGUL_READ_ENTRY(json_read_relationships, std::vector<records::Relationship>, read_document)
TEGUL_READ_ENTRY(json_read_roles, std::vector<records::Role>, read_document)
TEGUL_READ_ENTRY(json_read_guilds, std::vector<records::Guild>, read_document)
TEGUL_READ_ENTRY(json_read_members, std::vector<records::Member>, read_document)
TEGUL_READ_ENTRY(json_read_store_themes, std::vector<records::StoreTheme>, read_document)
TEGUL_READ_ENTRY(json_read_guild_invites, std::vector<records::GuildInvite>, read_document)
TEGUL_READ_ENTRY(json_read_channels, std::vector<records::Channel>, read_document)
TEGUL_READ_ENTRY(json_read_messages, std::vector<records::Message>, read_document)
TEGUL_READ_ENTRY(json_read_seen_counts, records::SeenCounts, read_document)
TEGUL_READ_ENTRY(auth_response_from_json, records::AuthResponse, read_document)
TEGUL_READ_ENTRY(json_read_invite_preview, records::InvitePreview, read_document)
TEGUL_READ_ENTRY(json_read_unread_channel, records::UnreadChannel, read_document)
TEGUL_READ_ENTRY(json_read_username_check, records::UsernameCheck, read_document)
TEGUL_READ_ENTRY(json_read_invite_response, records::InviteResponse, read_document)
TEGUL_READ_ENTRY(json_read_permissions, records::PermissionsResponse, read_document)
TEGUL_READ_ENTRY(json_read_gif_config, records::GifConfig, read_document)
TEGUL_READ_ENTRY(json_read_min_version, records::MinVersion, read_document)
TEGUL_READ_ENTRY(json_read_catalog_response, records::CatalogResponse, read_document)
TEGUL_READ_ENTRY(json_read_my_server_profile, records::MyServerProfile, read_document)
TEGUL_READ_ENTRY(json_read_custom_emoji, records::CustomEmoji, read_document)
TEGUL_READ_ENTRY(json_read_my_art, records::MyArt, read_document)
TEGUL_READ_ENTRY(json_read_sticker, records::Sticker, read_document)
TEGUL_READ_ENTRY(call_session_from_json, records::CallSession, read_document)
TEGUL_READ_ENTRY(json_read_voice_policy, records::VoicePolicy, read_document)
TEGUL_READ_ENTRY(json_read_voice_snapshot, records::VoiceSnapshot, read_document)
TEGUL_READ_ENTRY(json_read_call_join, records::CallJoin, read_document)
TEGUL_READ_ENTRY(json_read_mute, records::Mute, read_document)
TEGUL_READ_ENTRY(json_read_relationship, records::Relationship, read_document)
TEGUL_READ_ENTRY(json_read_self_profile, records::SelfProfile, read_document)
TEGUL_READ_ENTRY(json_read_member_profile, records::MemberProfile, read_document)
TEGUL_READ_ENTRY(json_read_role, records::Role, read_document)
TEGUL_READ_ENTRY(json_read_guild, records::Guild, read_document)
TEGUL_READ_ENTRY(json_read_store_theme, records::StoreTheme, read_document)
TEGUL_READ_ENTRY(json_read_channel, records::Channel, read_document)
TEGUL_READ_ENTRY(json_read_attachment, records::Attachment, read_document)
TEGUL_READ_ENTRY(json_read_message, records::Message, read_document)
TEGUL_READ_ENTRY(profile_style_choice_from_json, records::ProfileStyleChoice, read_document)
TEGUL_READ_ENTRY(json_read_feedback_receipt, records::FeedbackReceipt, read_document)
TEGUL_READ_ENTRY(json_read_plugin_bundle, records::Bundle, read_document_bytes)
TEGUL_READ_ENTRY(json_read_gif_response, records::GifResponse, read_document_bytes)

#undef TEGUL_READ_ENTRY

}  // namespace tegul::net
