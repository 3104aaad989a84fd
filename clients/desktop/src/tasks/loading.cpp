#include "tasks/loading.hpp"

#include "net/api/bodies.hpp"
#include "net/api/endpoints.hpp"
#include "net/api/request.hpp"

namespace tegul::tasks {
namespace {

using plat::rt::Task;

std::string guild_path(const json::Uuid& server, std::string_view rest) {
  return "/api/guilds/" + server.to_string() + std::string(rest);
}
std::string channel_path(const json::Uuid& channel, std::string_view rest) {
  return "/api/channels/" + channel.to_string() + std::string(rest);
}

// A GET whose answer travels whole in the kind's message.
template <class T>
Task<AppMessage> get_body(net::ApiClient client, AppMessageKind kind, std::string path) {
  co_return result_message(kind, co_await net::api_request<T>(std::move(client), "GET", std::move(path)));
}

// The same for a result that names the server or channel it was asked for.
template <class T>
Task<AppMessage> get_for_body(net::ApiClient client, AppMessageKind kind, json::Uuid id, std::string path) {
  auto got = co_await net::api_request<T>(std::move(client), "GET", std::move(path));
  co_return result_message(kind, IdResult<ApiResult<T>>{id, std::move(got)});
}

Task<AppMessage> permissions_body(net::ApiClient client, json::Uuid server) {
  auto got = co_await net::api_request<records::PermissionsResponse>(std::move(client), "GET",
                                                                     guild_path(server, "/permissions"));
  ApiResult<std::uint32_t> bits = got.map([](const records::PermissionsResponse& p) { return p.permissions; });
  co_return result_message(AppMessageKind::permissions_loaded, PermissionsLoaded{server, std::move(bits)});
}

Task<AppMessage> latest_body(net::ApiClient client, json::Uuid channel) {
  auto got = co_await net::fetch_channel_messages(std::move(client), channel, latest_page_size, std::nullopt);
  co_return result_message(AppMessageKind::messages_loaded, MessagesLoaded{channel, std::move(got)});
}

Task<AppMessage> mark_read_body(net::ApiClient client, bool seen, json::Uuid channel, std::uint64_t message) {
  json::Value body = net::write_mark_read_body(net::MarkReadRequest{message, seen});
  co_return result_message(AppMessageKind::read_marked,
                           co_await net::api_request<records::UnreadChannel>(std::move(client), "PUT",
                                                                             channel_path(channel, "/read"),
                                                                             std::move(body)));
}

Task<AppMessage> open_dm_body(net::ApiClient client, json::Uuid user) {
  co_return result_message(AppMessageKind::dm_opened, co_await net::open_direct_conversation(std::move(client), user));
}

Task<AppMessage> delete_role_body(net::ApiClient client, json::Uuid server, json::Uuid role) {
  co_return action_done(
      co_await net::api_request_empty(std::move(client), "DELETE", guild_path(server, "/roles/" + role.to_string())));
}

}  // namespace

AppTask load_server_channels_task(net::ApiClient client, json::Uuid server) {
  return launch(get_for_body<std::vector<records::Channel>>(std::move(client), AppMessageKind::channels_loaded, server,
                                                            guild_path(server, "/channels")));
}

AppTask load_permissions_task(net::ApiClient client, json::Uuid server) {
  return launch(permissions_body(std::move(client), server));
}

AppTask load_latest_messages_task(net::ApiClient client, json::Uuid channel) {
  return launch(latest_body(std::move(client), channel));
}

AppTask load_pins_task(net::ApiClient client, json::Uuid channel) {
  return launch(get_for_body<std::vector<records::Message>>(std::move(client), AppMessageKind::pins_loaded, channel,
                                                            channel_path(channel, "/pins")));
}

AppTask load_unread_task(net::ApiClient client) {
  return launch(get_body<std::vector<records::UnreadChannel>>(std::move(client), AppMessageKind::unread_loaded,
                                                              "/api/users/@me/unread"));
}

AppTask load_read_receipts_task(net::ApiClient client) {
  return launch(get_body<std::vector<records::ReadReceipt>>(std::move(client), AppMessageKind::receipts_loaded,
                                                            "/api/users/@me/read-receipts"));
}

AppTask mark_read_task(net::ApiClient client, bool seen, json::Uuid channel, std::uint64_t message) {
  return launch(mark_read_body(std::move(client), seen, channel, message));
}

AppTask open_dm_task(net::ApiClient client, json::Uuid user) { return launch(open_dm_body(std::move(client), user)); }

AppTask delete_role_task(net::ApiClient client, json::Uuid server, json::Uuid role) {
  return launch(delete_role_body(std::move(client), server, role));
}

}  // namespace tegul::tasks
