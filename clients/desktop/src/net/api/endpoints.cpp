/*
 * Builds the path and body of each REST operation and hands them to the shared request functions,
 * which return the task the caller awaits. Most operations are plain functions that prepare their
 * arguments at once and pass that task on; those that work on the answer themselves are
 * coroutines. The banner calls share one extra decoding step, and the byte downloads skip JSON
 * decoding. The user-name check goes straight to the HTTP client, and the catalogue fetch times
 * itself and ends in a callback. No state is kept here between calls.
 */
#include "net/api/endpoints.hpp"

#include "i18n/tr.hpp"
#include "json/json.hpp"
#include "config/server.hpp"
#include "models/unicode.hpp"

namespace tegul::net {

using config::percent_encode;

namespace {

using plat::rt::Task;

// Joins the parts as they stand, with no separators and no escaping, so callers supply the slashes
// and pass only text that is fit for a path. The views may point at temporary strings such as the
// result of text(), because those live until the full expression with the call ends.
std::string path_of(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

std::string text(const Uuid& u) { return u.to_string(); }

// Carries no HTTP status, because it is given before any request goes out.
ServiceError invalid_file_path() { return ServiceError::server(i18n::tr("Endereço de arquivo inválido.")); }

}  // namespace

// With limit 50 and before 900 the path ends in "/messages?limit=50&before=900"; without before,
// the parameter is left out altogether.
std::string messages_history_path(const Uuid& channel, std::uint32_t limit, std::optional<std::uint64_t> before) {
  std::string path = path_of({"/api/channels/", text(channel), "/messages?limit=", std::to_string(limit)});
  if (before) path += "&before=" + std::to_string(*before);
  return path;
}

ApiTask<std::string> fetch_api_file(ApiClient client, std::string path, std::uint64_t max_bytes) {
  if (!is_api_file_path(path)) co_return tl::unexpected(invalid_file_path());
  co_return co_await api_get_bytes(std::move(client), std::move(path), max_bytes);
}

// Repeats the checks of api_answer_text in the same order, but returns the body untouched:
// body_text would replace byte sequences that are not UTF-8 and so damage images and other binary
// files. Only the body of a failed status is read as text, for its error message.
ApiTask<std::string> api_get_bytes(ApiClient client, std::string path, std::uint64_t max_bytes) {
  auto sent = co_await api_send_authorized(std::move(client), "GET", std::move(path), std::nullopt, std::nullopt,
                                           Download{max_bytes, {}});
  if (!sent) co_return tl::unexpected(std::move(sent.error()));
  const HttpAnswer& a = *sent;
  if (a.status == 429) co_return tl::unexpected(ServiceError::rate_limited(retry_after_seconds(a)));
  if (a.body_error) co_return tl::unexpected(api_network_error(*a.body_error, a.request));
  if (a.status < 200 || a.status > 299) {
    co_return tl::unexpected(ServiceError::server(api_status_error(a.status, body_text(a.body)), a.status));
  }
  co_return a.body;
}

ApiTask<std::vector<records::Message>> fetch_channel_messages(ApiClient client, Uuid channel, std::uint32_t limit,
                                                             std::optional<std::uint64_t> before) {
  return api_request<std::vector<records::Message>>(std::move(client), "GET",
                                                    messages_history_path(channel, limit, before));
}

ApiTask<records::Message> send_message(ApiClient client, Uuid channel, std::string content,
                                       std::optional<std::uint64_t> reply_to, Uuid key) {
  // The reply target stays optional up to the body writer, and the last member of the request is
  // left empty.
  json::Value body = write_message_send_body(MessageSendRequest{std::move(content), reply_to, {}});
  return api_request_keyed<records::Message>(std::move(client), "POST",
                                             path_of({"/api/channels/", text(channel), "/messages"}), std::move(body),
                                             key.to_string());
}

// Not a coroutine: the trimmed name is copied into the body before the task is returned, so the
// view has to last only for the call itself.
ApiTask<records::Channel> create_channel(ApiClient client, Uuid server, std::string_view name,
                                         records::ChannelType type, std::optional<Uuid> parent) {
  // Unicode white space at both ends goes; the name is otherwise unchanged.
  json::Value body =
      write_channel_create_body(ChannelCreateRequest{std::string(models::trim_white_space(name)), type, parent});
  return api_request<records::Channel>(std::move(client), "POST", path_of({"/api/guilds/", text(server), "/channels"}),
                                       std::move(body));
}

ApiTask<std::vector<records::Role>> fetch_guild_roles(ApiClient client, Uuid server) {
  return api_request<std::vector<records::Role>>(std::move(client), "GET",
                                                 path_of({"/api/guilds/", text(server), "/roles"}));
}

ApiTask<std::vector<records::Member>> fetch_guild_members(ApiClient client, Uuid server) {
  // Asks for a single page of 200; no further page is requested here.
  return api_request<std::vector<records::Member>>(std::move(client), "GET",
                                                   path_of({"/api/guilds/", text(server), "/members?limit=200"}));
}

// The picture is passed on as a view under a fixed content type, so the caller must supply JPEG
// data and keep it alive while the upload runs.
ApiTask<records::Guild> upload_guild_icon(ApiClient client, Uuid server, std::string_view jpeg) {
  return api_upload<records::Guild>(std::move(client), path_of({"/api/guilds/", text(server), "/icon"}), jpeg,
                                    "image/jpeg");
}

ApiTask<records::Channel> open_direct_conversation(ApiClient client, Uuid user) {
  return api_request<records::Channel>(std::move(client), "POST", "/api/users/@me/channels",
                                       write_direct_conversation_body(DirectConversationRequest{user}));
}

ApiTask<Empty> remove_group_member(ApiClient client, Uuid group, Uuid user, bool silent) {
  std::string path = path_of({"/api/channels/", text(group), "/recipients/", text(user)});
  // A removal that is not silent leaves the parameter out instead of sending "silent=false".
  if (silent) path += "?silent=true";
  return api_request_empty(std::move(client), "DELETE", std::move(path));
}

ApiTask<Empty> block_user(ApiClient client, Uuid user) {
  return api_request_empty(std::move(client), "PUT", path_of({"/api/users/@me/blocks/", text(user)}));
}

ApiTask<records::SelfProfile> update_privacy(ApiClient client, std::optional<bool> friends_only_dms,
                                             std::optional<bool> read_receipts) {
  return api_request<records::SelfProfile>(std::move(client), "PUT", "/api/users/@me/privacy",
                                           write_privacy_body(PrivacyRequest{friends_only_dms, read_receipts}));
}

ApiTask<std::vector<records::SessionInfo>> fetch_sessions(ApiClient client) {
  return api_request<std::vector<records::SessionInfo>>(std::move(client), "GET", "/api/users/@me/sessions");
}

namespace {
// Takes the answer as a plain JSON value first and decodes the profile from it in a second step. A
// failed request passes its error through unchanged, while a value that does not decode becomes
// the same invalid-answer error that api_decode gives. The request task is held by value, so it
// lives in this coroutine until awaited.
Task<ApiResult<ProfileWithBanner>> banner_answer(Task<ApiResult<json::Value>> request) {
  auto value = co_await std::move(request);
  if (!value) co_return tl::unexpected(std::move(value.error()));
  auto answer = records::decode_self_profile(std::move(*value));
  if (!answer) co_return tl::unexpected(api_invalid_answer(answer.error().text()));
  co_return std::move(*answer);
}
}  // namespace

ApiTask<ProfileWithBanner> set_banner_color(ApiClient client, std::optional<std::string> color) {
  json::Value body = payloads::body_value(payloads::BannerColorRequest{std::move(color)});
  return banner_answer(api_request<json::Value>(std::move(client), "PUT", "/api/users/@me/banner/color", std::move(body)));
}

// Only the content type is owned by the task; the bytes stay a view, which the caller keeps alive
// until the upload is done.
ApiTask<ProfileWithBanner> upload_profile_banner(ApiClient client, std::string_view bytes, std::string content_type) {
  return banner_answer(api_upload<json::Value>(std::move(client), "/api/users/@me/banner", bytes, std::move(content_type)));
}

ApiTask<ProfileWithBanner> delete_profile_banner(ApiClient client) {
  return banner_answer(api_request<json::Value>(std::move(client), "DELETE", "/api/users/@me/banner"));
}

ApiTask<records::Mute> put_mute(ApiClient client, std::string path, payloads::MuteRequest mute) {
  return api_request<records::Mute>(std::move(client), "PUT", std::move(path), payloads::body_value(mute));
}

// In this encoding letters, digits and the four listed characters stay as they are and a space
// becomes a plus sign: "a b&c" gives "?username=a+b%26c".
std::string username_check_query(std::string_view username) {
  return "?username=" + percent_encode(username, "*-._", true);
}

ApiTask<records::UsernameCheck> check_username(ApiClient client, std::string_view username) {
  // The user name is read only while this request is built, so the view is no longer needed once
  // the exchange is awaited.
  HttpRequest r{"GET", *client.base + "/api/auth/username-check" + username_check_query(username), {}, std::nullopt};
  // Taken before the request is moved away, since a network error still needs it afterwards.
  std::string label = request_label(r);
  auto answer = co_await client.http->exchange(std::move(r));
  if (!answer) co_return tl::unexpected(api_network_error(answer.error(), label));
  co_return api_decode<records::UsernameCheck>(*answer);
}

plat::rt::Task<tl::expected<records::Index, std::string>> fetch_plugin_catalogue(ApiClient client,
                                                                                 CatalogueAccept accept) {
  const auto start = std::chrono::steady_clock::now();
  // The cap works out at 6 * 263,168 + 4,096 = 1,583,104 bytes.
  auto sent = co_await api_send_authorized(client, "GET", "/api/plugins/index", std::nullopt, std::nullopt,
                                           Download{plugin_catalogue_max_bytes, {}});
  ApiResult<records::CatalogResponse> catalogue =
      sent ? api_decode<records::CatalogResponse>(*sent)
           : ApiResult<records::CatalogResponse>(tl::unexpected(std::move(sent.error())));
  // Recorded before the early return, so failures are measured too. The time covers the download
  // and the decoding, but not the work of accept.
  rest_request_record("GET", "/api/plugins/index", std::chrono::steady_clock::now() - start, catalogue.has_value());
  if (!catalogue) co_return tl::unexpected(plugin_catalogue_error_text(catalogue.error()));
  // Reached only with a decoded catalogue; accept must hold a callable, as calling an empty
  // std::function throws. Its refusal text goes to the caller unchanged.
  co_return accept(std::move(*catalogue));
}

// A failed status such as 404 or 500 arrives as a Server error, so its own message is replaced
// here by one about the catalogue.
std::string plugin_catalogue_error_text(const ServiceError& error) {
  if (error.is(ServiceError::Kind::Server)) return i18n::tr("O catálogo de plugins não está disponível no servidor.");
  return api_error_text(error);
}

}  // namespace tegul::net
