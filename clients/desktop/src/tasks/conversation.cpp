/*
 * Fetches a server's members, sends outbox entries and loads older messages, each as one request
 * launched as a task. Every result message repeats the keys of its request, because the answer may
 * arrive after the user has moved to another server or channel.
 */
#include "tasks/conversation.hpp"

#include "net/api/endpoints.hpp"

namespace tegul::tasks {
namespace {

using plat::rt::Task;

Task<AppMessage> members_body(net::ApiClient client, json::Uuid server) {
  auto got = co_await net::fetch_guild_members(std::move(client), server);
  co_return result_message(AppMessageKind::members_loaded, MembersLoaded{server, std::move(got)});
}

// The nonce comes from the entry and is not made here, so sending the same entry again repeats the
// same nonce.
Task<AppMessage> send_body(net::ApiClient client, chat::OutboxSend entry, tk::Instant started) {
  auto sent = co_await net::send_message(std::move(client), entry.channel_id, std::move(entry.content),
                                         entry.reply_to, entry.nonce);
  // Only the content was moved out of the entry, so its local id is still valid here. The start
  // time is passed through unchanged.
  co_return result_message(AppMessageKind::send_finished, SendFinished{std::move(sent), started, entry.local_id});
}

Task<AppMessage> older_body(net::ApiClient client, json::Uuid channel, std::uint64_t before) {
  auto page = co_await net::fetch_channel_messages(std::move(client), channel, older_page_size, before);
  co_return result_message(AppMessageKind::older_loaded, OlderLoaded{std::move(page), channel, before});
}

}  // namespace

AppTask members_fetch_task(net::ApiClient client, json::Uuid server) {
  return launch(members_body(std::move(client), server));
}

AppTask outbox_send_task(net::ApiClient client, chat::OutboxSend entry, tk::Instant started) {
  return launch(send_body(std::move(client), std::move(entry), started));
}

AppTask older_messages_task(net::ApiClient client, json::Uuid channel, std::uint64_t before) {
  return launch(older_body(std::move(client), channel, before));
}

}  // namespace tegul::tasks
