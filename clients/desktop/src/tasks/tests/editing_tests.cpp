// Channel and server editing: the requests, the trimmed names, and what the
// results carry.

#include "support.hpp"
#include "tasks/editing.hpp"

namespace tegul::tasks::testing {
namespace {

// Runs the tasks that create, rename, reorder and delete channels and servers against a scripted
// service. The first test is a table of requests: each row gives a task, the method, path and body
// it must send, the answer and the kind of the resulting message. The second scripts answers one
// by one to see what the results hold when the server changes a name, refuses, or sends a record
// that cannot be read.
class Editing : public TaskTest {};

// Names are trimmed at both ends, line breaks included, while inner spaces stay: " fotos\n" is
// sent as "fotos" and " Casa Nova " as "Casa Nova". A text channel is sent as type 0 and a voice
// channel as type 1.
TEST_F(Editing, EachTaskSendsItsRequest) {
  sign_in();
  const json::Uuid server = uuid(server_id), channel = uuid(channel_id), category = uuid(other_id);
  const std::string channels = "/api/guilds/" + server_id + "/channels";
  // A missing parent is written as null, both when creating and when reordering. In the reorder
  // row the channel goes under the category and the category itself stays at the top, in the order
  // given. An empty order still sends its request, unlike tasks that skip the server when there is
  // nothing to do.
  expect_requests({
      {[&] { return create_channel_task(client, server, " fotos\n", records::ChannelType::text, std::nullopt); },
       "POST", channels, R"({"channel_type":0,"name":"fotos","parent_id":null})", channel_json(channel_id),
       AppMessageKind::chat},
      {[&] { return create_channel_task(client, server, "Sala", records::ChannelType::voice, category); }, "POST",
       channels, R"({"channel_type":1,"name":"Sala","parent_id":")" + other_id + R"("})", channel_json(channel_id),
       AppMessageKind::chat},
      {[&] { return rename_channel_task(client, server, channel, "  avisos "); }, "PATCH",
       channels + "/" + channel_id, R"({"name":"avisos"})", channel_json(channel_id), AppMessageKind::action_done},
      {[&] { return delete_channel_task(client, server, channel); }, "DELETE", channels + "/" + channel_id, "", "null",
       AppMessageKind::action_done},
      {[&] { return reorder_channels_task(client, server, {{channel, category}, {category, std::nullopt}}); }, "PUT",
       channels + "/order",
       R"({"order":[{"id":")" + channel_id + R"(","parent_id":")" + other_id + R"("},{"id":")" + other_id +
           R"(","parent_id":null}]})",
       "[]", AppMessageKind::channels_reordered},
      {[&] { return reorder_channels_task(client, server, {}); }, "PUT", channels + "/order", R"({"order":[]})", "[]",
       AppMessageKind::channels_reordered},
      {[&] { return rename_server_task(client, server, " Casa Nova "); }, "PATCH", "/api/guilds/" + server_id,
       R"({"name":"Casa Nova"})", guild_json(server_id, "Casa Nova"), AppMessageKind::guild_renamed},
      {[&] { return delete_server_task(client, server); }, "DELETE", "/api/guilds/" + server_id, "", "",
       AppMessageKind::action_done},
  });
}

TEST_F(Editing, ResultsCarryTheAnswerOrTheErrorAndUnreadableRecordsFail) {
  sign_in();
  const json::Uuid server = uuid(server_id);
  // The answer's name differs from the one sent, so the check below can tell which of them the
  // result holds.
  service.on("PATCH", "/api/guilds/" + server_id, FakeResponse::json(200, guild_json(server_id, "Nome do servidor")));
  const auto renamed = payload<GuildRenamed>(run_one(rename_server_task(client, server, "outro")));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->name, "Nome do servidor") << "the answered record, not the name sent";

  // The refusal keeps both the server's text and its status, and still names the server whose
  // channels were being ordered.
  service.on("PUT", "/api/guilds/" + server_id + "/channels/order", FakeResponse::json(403, R"({"error":"Não."})"));
  const auto refused = payload<ChannelsReordered>(run_one(reorder_channels_task(client, server, {})));
  EXPECT_EQ(refused.id, server);
  EXPECT_EQ(refused.result.error(), net::ServiceError::server("Não.", 403));

  // An empty object is valid JSON with a successful status but lacks a channel's fields, so only
  // reading the record can fail.
  service.on("POST", "/api/guilds/" + server_id + "/channels", FakeResponse::json(201, "{}"));
  const Done created = payload<Done>(run_one(create_channel_task(client, server, "x", records::ChannelType::text, {})));
  ASSERT_FALSE(created) << "a record that does not read fails even when it would be dropped";
  // Only the start of the text is compared, since the rest depends on what the reader reports.
  EXPECT_TRUE(created.error().text.starts_with("Resposta inválida do servidor: "));
}

}  // namespace
}  // namespace tegul::tasks::testing
