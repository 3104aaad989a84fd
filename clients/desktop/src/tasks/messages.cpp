/*
 * Turns actions on single messages into API requests and their answers into app messages. Editing,
 * deleting and pinning are plain requests handed to the shared bodies, while reactions and seen
 * counts have coroutines here. A reaction first has to pass reaction_segment, which decides
 * whether the emoji can stand in a path at all. Seen counts end in a chat message that names its
 * channel on success and on failure.
 */
#include "tasks/messages.hpp"

#include "config/server.hpp"
#include "net/api/bodies.hpp"
#include "screens/chat/message.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

// The id is written in decimal; the rest follows unchanged and must start with its own slash.
std::string message_path(const json::Uuid& channel, std::uint64_t message, std::string_view rest = {}) {
  return channel_path(channel, "/messages/" + std::to_string(message) + std::string(rest));
}

plat::rt::Task<AppMessage> reaction_body(net::ApiClient client, bool add, json::Uuid channel, std::uint64_t message,
                                         std::string emoji) {
  const auto segment = reaction_segment(emoji);
  if (!segment) {
    // A refusal made here is dressed as a server error, so it takes the same action_done route as
    // a real one, and no request is sent.
    Done refused = tl::unexpected(net::ServiceError::server(i18n::tr("Essa reação não pode ser enviada.")));
    co_return action_done(std::move(refused));
  }
  // Built before the wait: g++ 12 destroys temporaries inside a co_await twice.
  std::string path = message_path(channel, message, "/reactions/" + *segment);
  auto done = co_await net::api_request_empty(std::move(client), add ? "PUT" : "DELETE", std::move(path));
  co_return action_done(std::move(done));
}

plat::rt::Task<AppMessage> seen_counts_body(net::ApiClient client, json::Uuid channel,
                                            std::vector<std::uint64_t> messages) {
  json::Value body = net::write_seen_counts_body({std::move(messages)});
  auto counts = co_await net::api_request<records::SeenCounts>(std::move(client), "POST",
                                                               channel_path(channel, "/seen-counts"), std::move(body));
  // Starts with neither error nor counts, and just one of the two is then filled in; the counts
  // stay empty when an error text is set.
  chat::SeenCountsResult result{channel, std::nullopt, {}};
  if (counts) {
    result.counts = std::move(*counts);
  } else {
    result.error = net::api_error_text(counts.error());
  }
  co_return chat_message({chat::MessageTag::seen_counts, std::move(result)});
}

}  // namespace

std::optional<std::string> reaction_segment(std::string_view emoji) {
  // Nothing, or dots alone, would name another path: the address layer
  // resolves dot segments even when they are percent-encoded.
  if (emoji.find_first_not_of('.') == std::string_view::npos) return std::nullopt;
  // Encoding a slash keeps the emoji to one segment: "a/b" becomes "a%2Fb". Dots pass unencoded,
  // so ".a" stays as it is.
  return config::percent_encode(emoji, "-._~");
}

AppTask edit_message_task(net::ApiClient client, json::Uuid channel, std::uint64_t message, std::string text) {
  return launch(answer_body<records::Message>(std::move(client), AppMessageKind::message_edited, "PATCH",
                                              message_path(channel, message),
                                              net::write_message_edit_body({std::move(text)})));
}

AppTask delete_message_task(net::ApiClient client, json::Uuid channel, std::uint64_t message) {
  return launch(done_body(std::move(client), "DELETE", message_path(channel, message)));
}

AppTask set_reaction_task(net::ApiClient client, bool add, json::Uuid channel, std::uint64_t message,
                          std::string emoji) {
  return launch(reaction_body(std::move(client), add, channel, message, std::move(emoji)));
}

AppTask set_pin_task(net::ApiClient client, bool pin, json::Uuid channel, std::uint64_t message) {
  // Pins have a path of their own under the channel, so message_path isn't used.
  return launch(done_body(std::move(client), pin ? "PUT" : "DELETE",
                          channel_path(channel, "/pins/" + std::to_string(message))));
}

AppTask load_seen_counts_task(net::ApiClient client, json::Uuid channel, std::vector<std::uint64_t> messages) {
  return launch(seen_counts_body(std::move(client), channel, std::move(messages)));
}

}  // namespace tegul::tasks
