/*
 * Declares the functions that turn a JSON document into typed records, one signature shape for all
 * of them. Each takes the text as a view and hands back an Entry, so a document that does not read
 * comes out as a json::Error value the caller has to test for. Single records and lists have
 * separate functions. A macro writes the declarations and is undefined again at the end, so it
 * does not reach the files that include this one.
 */
#pragma once
// The whole-document reading entries of the records this client reads as a
// whole: one value of the record, then only blanks. A REST answer that does
// not read becomes "Resposta inválida do servidor: {e}" with the entry's
// error text; the other callers choose their own outcome. The REST pipeline
// reaches the same readers through ReadEntry<T> (decode.hpp).

#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "json/error.hpp"
#include "net/records/account.hpp"
#include "net/records/call.hpp"
#include "net/records/catalog.hpp"
#include "net/records/channel.hpp"
#include "net/records/guild.hpp"
#include "net/records/message.hpp"
#include "net/records/user.hpp"

namespace tegul::net {

// Holds either the record or the error, never both. Test it before dereferencing: reading the
// value of a failed Entry is undefined behaviour.
template <class T>
using Entry = tl::expected<T, json::Error>;

// T must be a single macro argument. A type with a comma outside parentheses, such as std::map<K,
// V>, would be split in two and not compile, so give it an alias first.
#define TEGUL_READ_ENTRY(name, T) Entry<T> name(std::string_view document)

TEGUL_READ_ENTRY(json_read_api_error, records::ApiError);
TEGUL_READ_ENTRY(json_read_update_manifest, records::UpdateManifest);
TEGUL_READ_ENTRY(json_read_plugin_index, records::Index);
TEGUL_READ_ENTRY(json_read_read_receipts, std::vector<records::ReadReceipt>);
TEGUL_READ_ENTRY(json_read_sessions, std::vector<records::SessionInfo>);
TEGUL_READ_ENTRY(json_read_unread_channels, std::vector<records::UnreadChannel>);
TEGUL_READ_ENTRY(json_read_server_profiles, std::vector<records::ServerProfile>);
TEGUL_READ_ENTRY(json_read_call_sessions, std::vector<records::CallSession>);
TEGUL_READ_ENTRY(json_read_blocked_users, std::vector<records::UserProfile>);
TEGUL_READ_ENTRY(json_read_relationships, std::vector<records::Relationship>);
// Lists need names of their own beside the single form (json_read_role), because C++ cannot
// overload on the return type alone.
TEGUL_READ_ENTRY(json_read_roles, std::vector<records::Role>);
TEGUL_READ_ENTRY(json_read_guilds, std::vector<records::Guild>);
TEGUL_READ_ENTRY(json_read_members, std::vector<records::Member>);
TEGUL_READ_ENTRY(json_read_store_themes, std::vector<records::StoreTheme>);
TEGUL_READ_ENTRY(json_read_guild_invites, std::vector<records::GuildInvite>);
TEGUL_READ_ENTRY(json_read_channels, std::vector<records::Channel>);
TEGUL_READ_ENTRY(json_read_messages, std::vector<records::Message>);
// One record despite the plural name, so the result is not a vector.
TEGUL_READ_ENTRY(json_read_seen_counts, records::SeenCounts);
// The token refresh in send.cpp decodes its answer as this record, so a stricter reader here can
// make session renewal fail.
TEGUL_READ_ENTRY(auth_response_from_json, records::AuthResponse);
TEGUL_READ_ENTRY(json_read_invite_preview, records::InvitePreview);
TEGUL_READ_ENTRY(json_read_unread_channel, records::UnreadChannel);
TEGUL_READ_ENTRY(json_read_username_check, records::UsernameCheck);
TEGUL_READ_ENTRY(json_read_invite_response, records::InviteResponse);
TEGUL_READ_ENTRY(json_read_permissions, records::PermissionsResponse);
TEGUL_READ_ENTRY(json_read_gif_config, records::GifConfig);
TEGUL_READ_ENTRY(json_read_min_version, records::MinVersion);
TEGUL_READ_ENTRY(json_read_catalog_response, records::CatalogResponse);
TEGUL_READ_ENTRY(json_read_my_server_profile, records::MyServerProfile);
TEGUL_READ_ENTRY(json_read_custom_emoji, records::CustomEmoji);
TEGUL_READ_ENTRY(json_read_my_art, records::MyArt);
TEGUL_READ_ENTRY(json_read_sticker, records::Sticker);
// The single form of the record that json_read_call_sessions lists.
TEGUL_READ_ENTRY(call_session_from_json, records::CallSession);
TEGUL_READ_ENTRY(json_read_voice_policy, records::VoicePolicy);
TEGUL_READ_ENTRY(json_read_voice_snapshot, records::VoiceSnapshot);
TEGUL_READ_ENTRY(json_read_call_join, records::CallJoin);
TEGUL_READ_ENTRY(json_read_mute, records::Mute);
TEGUL_READ_ENTRY(json_read_relationship, records::Relationship);
TEGUL_READ_ENTRY(json_read_self_profile, records::SelfProfile);
TEGUL_READ_ENTRY(json_read_member_profile, records::MemberProfile);
TEGUL_READ_ENTRY(json_read_role, records::Role);
TEGUL_READ_ENTRY(json_read_guild, records::Guild);
TEGUL_READ_ENTRY(json_read_store_theme, records::StoreTheme);
TEGUL_READ_ENTRY(json_read_channel, records::Channel);
TEGUL_READ_ENTRY(json_read_attachment, records::Attachment);
TEGUL_READ_ENTRY(json_read_message, records::Message);
TEGUL_READ_ENTRY(profile_style_choice_from_json, records::ProfileStyleChoice);
TEGUL_READ_ENTRY(json_read_feedback_receipt, records::FeedbackReceipt);
// Raw bytes of an answer: every string must be valid UTF-8.
TEGUL_READ_ENTRY(json_read_plugin_bundle, records::Bundle);
TEGUL_READ_ENTRY(json_read_gif_response, records::GifResponse);

#undef TEGUL_READ_ENTRY

}  // namespace tegul::net
