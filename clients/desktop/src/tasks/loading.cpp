/*
 * Turns each chat-screen load into one launched coroutine that makes a request and ends in one
 * AppMessage. Plain requests use the shared answer bodies, while those that reshape the answer or
 * call an endpoint helper have their own body here. Results about one server or channel carry its
 * id, so an answer arriving after the user has moved on can still be placed.
 */
#include "tasks/loading.hpp"

#include "net/api/bodies.hpp"
#include "net/api/endpoints.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

using plat::rt::Task;

Task<AppMessage> permissions_body(net::ApiClient client, json::Uuid server) {
  auto got = co_await net::api_request<records::PermissionsResponse>(std::move(client), "GET",
                                                                     guild_path(server, "/permissions"));
  // Unwraps the permission number from its record; an error passes through the map untouched, and
  // the server id accompanies either.
  ApiResult<std::uint32_t> bits = got.map([](const records::PermissionsResponse& p) { return p.permissions; });
  co_return result_message(AppMessageKind::permissions_loaded, PermissionsLoaded{server, std::move(bits)});
}

// No cursor is passed, which makes this the newest page, of at most latest_page_size messages.
Task<AppMessage> latest_body(net::ApiClient client, json::Uuid channel) {
  auto got = co_await net::fetch_channel_messages(std::move(client), channel, latest_page_size, std::nullopt);
  co_return result_message(AppMessageKind::messages_loaded, MessagesLoaded{channel, std::move(got)});
}

// The user's id is not part of the message, so a failure does not say whose conversation was
// wanted.
Task<AppMessage> open_dm_body(net::ApiClient client, json::Uuid user) {
  co_return result_message(AppMessageKind::dm_opened, co_await net::open_direct_conversation(std::move(client), user));
}

}  // namespace

// The server is given twice: once to be echoed in the result and once inside the path. Both must
// be the same id.
AppTask load_server_channels_task(net::ApiClient client, json::Uuid server) {
  return launch(id_answer_body<std::vector<records::Channel>>(std::move(client), AppMessageKind::channels_loaded,
                                                              server, "GET", guild_path(server, "/channels")));
}

AppTask load_permissions_task(net::ApiClient client, json::Uuid server) {
  return launch(permissions_body(std::move(client), server));
}

AppTask load_latest_messages_task(net::ApiClient client, json::Uuid channel) {
  return launch(latest_body(std::move(client), channel));
}

// The payload has the same type as the latest messages, so only the message kind tells pins from a
// page.
AppTask load_pins_task(net::ApiClient client, json::Uuid channel) {
  return launch(id_answer_body<std::vector<records::Message>>(std::move(client), AppMessageKind::pins_loaded, channel,
                                                              "GET", channel_path(channel, "/pins")));
}

AppTask load_unread_task(net::ApiClient client) {
  return launch(answer_body<std::vector<records::UnreadChannel>>(std::move(client), AppMessageKind::unread_loaded,
                                                                 "GET", "/api/users/@me/unread"));
}

AppTask load_read_receipts_task(net::ApiClient client) {
  return launch(answer_body<std::vector<records::ReadReceipt>>(std::move(client), AppMessageKind::receipts_loaded,
                                                               "GET", "/api/users/@me/read-receipts"));
}

// The channel is in the path, while the message number and the seen flag go in the body. The
// answer is decoded as an UnreadChannel record.
AppTask mark_read_task(net::ApiClient client, bool seen, json::Uuid channel, std::uint64_t message) {
  return launch(answer_body<records::UnreadChannel>(std::move(client), AppMessageKind::read_marked, "PUT",
                                                    channel_path(channel, "/read"),
                                                    net::write_mark_read_body(net::MarkReadRequest{message, seen})));
}

AppTask open_dm_task(net::ApiClient client, json::Uuid user) { return launch(open_dm_body(std::move(client), user)); }

// No slash is written after "/roles" because id_part supplies it along with the id.
AppTask delete_role_task(net::ApiClient client, json::Uuid server, json::Uuid role) {
  return launch(done_body(std::move(client), "DELETE", guild_path(server, "/roles" + id_part(role))));
}

}  // namespace tegul::tasks
