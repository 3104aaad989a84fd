#pragma once
// The named operations of the REST interface that the application's tasks
// call. Each fixes the method, the path and the body and hands the request to
// the typed request family; ids go into paths in their canonical text form.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/api/bodies.hpp"
#include "net/api/request.hpp"
#include "net/payloads/bodies.hpp"
#include "net/records/answers.hpp"
#include "net/records/account.hpp"
#include "net/records/catalog.hpp"
#include "net/records/channel.hpp"
#include "net/records/guild.hpp"
#include "net/records/message.hpp"
#include "net/records/user.hpp"

namespace tegul::net {

template <class T>
using ApiTask = plat::rt::Task<ApiResult<T>>;

// "/api/channels/{channel}/messages?limit={limit}[&before={id}]"
std::string messages_history_path(const Uuid& channel, std::uint32_t limit, std::optional<std::uint64_t> before);

// A file of the service ("/api/..."), whole, as bytes, of at most
// `max_bytes`; a larger one is a Network error and is not read.
ApiTask<std::string> fetch_api_file(ApiClient client, std::string path, std::uint64_t max_bytes);
// Any path's answer body as bytes, under the same cap (no measure).
ApiTask<std::string> api_get_bytes(ApiClient client, std::string path, std::uint64_t max_bytes);

ApiTask<std::vector<records::Message>> fetch_channel_messages(ApiClient client, Uuid channel, std::uint32_t limit,
                                                             std::optional<std::uint64_t> before);
// The key goes out as the Idempotency-Key on every attempt.
ApiTask<records::Message> send_message(ApiClient client, Uuid channel, std::string content,
                                       std::optional<std::uint64_t> reply_to, Uuid key);
ApiTask<records::Channel> create_channel(ApiClient client, Uuid server, std::string_view name,
                                         records::ChannelType type, std::optional<Uuid> parent);
ApiTask<std::vector<records::Role>> fetch_guild_roles(ApiClient client, Uuid server);
ApiTask<std::vector<records::Member>> fetch_guild_members(ApiClient client, Uuid server);
// The bytes are borrowed until the call ends.
ApiTask<records::Guild> upload_guild_icon(ApiClient client, Uuid server, std::string_view jpeg);
ApiTask<records::Channel> open_direct_conversation(ApiClient client, Uuid user);
ApiTask<Empty> remove_group_member(ApiClient client, Uuid group, Uuid user, bool silent);
ApiTask<Empty> block_user(ApiClient client, Uuid user);
ApiTask<records::SelfProfile> update_privacy(ApiClient client, std::optional<bool> friends_only_dms,
                                             std::optional<bool> read_receipts);
ApiTask<std::vector<records::SessionInfo>> fetch_sessions(ApiClient client);

// The own profile with its banner, as the banner calls answer.
using ProfileWithBanner = records::SelfProfileAnswer;

ApiTask<ProfileWithBanner> set_banner_color(ApiClient client, std::optional<std::string> color);
ApiTask<ProfileWithBanner> upload_profile_banner(ApiClient client, std::string_view bytes, std::string content_type);
ApiTask<ProfileWithBanner> delete_profile_banner(ApiClient client);

// PUT of a server or channel mute on its path ("/api/guilds/{}/mute" or
// "/api/channels/{}/mute").
ApiTask<records::Mute> put_mute(ApiClient client, std::string path, payloads::MuteRequest mute);

// The user-name check of sign-up: no token, no refresh, no measure.
ApiTask<records::UsernameCheck> check_username(ApiClient client, std::string_view username);
// "?username=" and the name as application/x-www-form-urlencoded.
std::string username_check_query(std::string_view username);

// The text of a failed catalogue or package request: a server error says the
// service has no catalogue; the other errors keep their own text.
std::string plugin_catalogue_error_text(const ServiceError& error);

// The most a catalogue answer may bring: its index and signature texts at
// their limits, every byte of them written as a JSON escape, and the frame.
inline constexpr std::uint64_t plugin_catalogue_max_bytes = 6 * (262'144 + 1'024) + 4'096;

// The signed plug-in catalogue: fetched, then handed to the plug-in host,
// which checks the signature and keeps it (or gives its refusal text).
using CatalogueAccept = std::function<tl::expected<records::Index, std::string>(records::CatalogResponse)>;
plat::rt::Task<tl::expected<records::Index, std::string>> fetch_plugin_catalogue(ApiClient client,
                                                                                 CatalogueAccept accept);

}  // namespace tegul::net
