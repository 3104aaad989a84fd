// The chat loading tasks: the request each sends, the message it ends in with
// the id it was asked for, and the answers that do not read.

#include <functional>

#include "support.hpp"
#include "tasks/loading.hpp"

namespace tegul::tasks::testing {
namespace {

// Runs the chat loading tasks against a scripted service and checks both ends of the exchange: the
// HTTP request that goes out and the AppMessage that comes back. A test registers an answer with
// service.on, runs one task to its message and unpacks that with payload. The first test walks the
// tasks as a table, the next two look inside the results on success and on failure, and the last
// leaves out sign_in to see what a task does without a session.
class Loading : public TaskTest {};

TEST_F(Loading, EachTaskSendsItsRequestAndEndsInItsMessage) {
  sign_in();
  const json::Uuid server = uuid(server_id), channel = uuid(channel_id), other = uuid(other_id);
  // A row reads: task to build, method, target, request body, answer body, message kind. The tasks
  // sit in lambdas, so building one is left to whoever calls the row. Two rows use the largest
  // values of their types, 4294967295 for 32 bits and 18446744073709551615 for 64. The second must
  // appear digit for digit in the request body, which a detour through a double would break.
  expect_requests({
      {[&] { return load_server_channels_task(client, server); }, "GET", "/api/guilds/" + server_id + "/channels", "",
       "[" + channel_json(channel_id) + "]", AppMessageKind::channels_loaded},
      {[&] { return load_permissions_task(client, server); }, "GET", "/api/guilds/" + server_id + "/permissions", "",
       R"({"permissions":4294967295})", AppMessageKind::permissions_loaded},
      {[&] { return load_latest_messages_task(client, channel); }, "GET",
       "/api/channels/" + channel_id + "/messages?limit=50", "", "[" + message_json(7, channel_id) + "]",
       AppMessageKind::messages_loaded},
      {[&] { return load_pins_task(client, channel); }, "GET", "/api/channels/" + channel_id + "/pins", "", "[]",
       AppMessageKind::pins_loaded},
      {[&] { return load_unread_task(client); }, "GET", "/api/users/@me/unread", "",
       R"([{"channel_id":")" + channel_id + R"(","unread":3}])", AppMessageKind::unread_loaded},
      {[&] { return load_read_receipts_task(client); }, "GET", "/api/users/@me/read-receipts", "",
       R"([{"channel_id":")" + channel_id + R"(","user_id":")" + other_id + R"(","last_read_id":9}])",
       AppMessageKind::receipts_loaded},
      {[&] { return mark_read_task(client, false, channel, 18446744073709551615ull); }, "PUT",
       "/api/channels/" + channel_id + "/read", R"({"message_id":18446744073709551615,"seen":false})",
       R"({"channel_id":")" + channel_id + R"(","unread":0})", AppMessageKind::read_marked},
      {[&] { return open_dm_task(client, other); }, "POST", "/api/users/@me/channels",
       R"({"recipient_id":")" + other_id + R"("})", channel_json(channel_id, "ana"), AppMessageKind::dm_opened},
      {[&] { return delete_role_task(client, server, other); }, "DELETE",
       "/api/guilds/" + server_id + "/roles/" + other_id, "", "", AppMessageKind::action_done},
  });
}

TEST_F(Loading, AnswersCarryTheIdsTheyWereAskedForAndReadWhole) {
  sign_in();
  service.on("GET", "/api/guilds/" + server_id + "/permissions", FakeResponse::json(200, R"({"permissions":6})"));
  const auto permissions = payload<PermissionsLoaded>(run_one(load_permissions_task(client, uuid(server_id))));
  EXPECT_EQ(permissions.id, uuid(server_id));
  EXPECT_EQ(permissions.result, ApiResult<std::uint32_t>(6u));

  // Registered without the ?limit=50 that the task adds to its target, so the answer is matched on
  // the path alone.
  service.on("GET", "/api/channels/" + channel_id + "/messages",
             FakeResponse::json(200, "[" + message_json(7, channel_id) + "," + message_json(8, channel_id) + "]"));
  const auto latest = payload<MessagesLoaded>(run_one(load_latest_messages_task(client, uuid(channel_id))));
  EXPECT_EQ(latest.id, uuid(channel_id));
  ASSERT_TRUE(latest.result);
  ASSERT_EQ(latest.result->size(), 2u);
  EXPECT_EQ(latest.result->at(1).id, 8u);

  // Pins arrive in the same payload type as the latest messages, so only the message kind tells
  // the two apart. An empty array is a successful, empty list and not an error.
  service.on("GET", "/api/channels/" + channel_id + "/pins", FakeResponse::json(200, "[]"));
  const auto pins = payload<MessagesLoaded>(run_one(load_pins_task(client, uuid(channel_id))));
  EXPECT_EQ(pins.result, ApiResult<std::vector<records::Message>>(std::vector<records::Message>{}));
}

TEST_F(Loading, EmptyOrUnreadableAnswersAndRefusalsArriveAsTheError) {
  sign_in();
  // A 200 with no body cannot be read as a channel list, so it counts as a failure. The server id
  // still comes back beside the error, which lets the receiver tell whose channels failed.
  service.on("GET", "/api/guilds/" + server_id + "/channels", FakeResponse::json(200, ""));
  const auto channels = payload<ChannelsLoaded>(run_one(load_server_channels_task(client, uuid(server_id))));
  EXPECT_EQ(channels.id, uuid(server_id));
  ASSERT_FALSE(channels.result);
  EXPECT_TRUE(channels.result.error().text.starts_with("Resposta inválida do servidor: ")) << channels.result.error().text;

  // Marking as read expects an unread count in the answer, so even a success status fails here
  // when the body is empty. Deleting a role, in contrast, accepts an empty body.
  service.on("PUT", "/api/channels/" + channel_id + "/read", FakeResponse::json(204, ""));
  EXPECT_FALSE(payload<ReadMarked>(run_one(mark_read_task(client, true, uuid(channel_id), 1))));

  service.on("DELETE", "/api/guilds/" + server_id + "/roles/" + other_id,
             FakeResponse::json(403, R"({"error":"Sem permissão."})"));
  const Done refused = payload<Done>(run_one(delete_role_task(client, uuid(server_id), uuid(other_id))));
  ASSERT_FALSE(refused);
  // The service's own text and its status both survive in the error.
  EXPECT_EQ(refused.error(), net::ServiceError::server("Sem permissão.", 403));
}

// There is no sign_in here. The tasks still end in their usual message, with SessionExpired
// inside, so a caller waiting for it is not left hanging.
TEST_F(Loading, SignedOutNothingIsSentAndTheSessionHasExpired) {
  EXPECT_EQ(payload<UnreadLoaded>(run_one(load_unread_task(client))).error().kind, Kind::SessionExpired);
  EXPECT_EQ(payload<DmOpened>(run_one(open_dm_task(client, uuid(other_id)))).error().kind, Kind::SessionExpired);
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace
}  // namespace tegul::tasks::testing
