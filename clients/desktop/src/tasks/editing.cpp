/*
 * Builds each channel or server edit as one request and hands it to launch, which makes the
 * toolkit task. Creating a channel has its own coroutine because success and failure end in
 * different messages; the other edits use the shared bodies, which end either in a plain done or
 * in an answer under its own message kind. A rename trims the name first, while a new channel's
 * name is sent as it came.
 */
#include "tasks/editing.hpp"

#include "net/api/bodies.hpp"
#include "net/api/endpoints.hpp"
#include "screens/chat/message.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

plat::rt::Task<AppMessage> create_channel_body(net::ApiClient client, json::Uuid server, std::string name,
                                               records::ChannelType kind, std::optional<json::Uuid> parent) {
  auto created = co_await net::create_channel(std::move(client), server, name, kind, parent);
  // Returning here keeps the dereference of created below valid, since past this line it holds a
  // channel.
  if (!created) co_return action_done(dropped(std::move(created)));
  co_return chat_message({chat::MessageTag::channel_created, std::make_shared<records::Channel>(std::move(*created))});
}

}  // namespace

AppTask create_channel_task(net::ApiClient client, json::Uuid server, std::string name, records::ChannelType kind,
                            std::optional<json::Uuid> parent) {
  return launch(create_channel_body(std::move(client), server, std::move(name), kind, parent));
}

AppTask rename_channel_task(net::ApiClient client, json::Uuid server, json::Uuid channel, std::string name) {
  // The second field stays empty, so the patch changes nothing but the name.
  net::ChannelEditPatch patch{trimmed(name), std::nullopt};
  return launch(done_body<records::Channel>(std::move(client), "PATCH", guild_path(server, "/channels" + id_part(channel)),
                                            net::write_channel_edit_body(patch)));
}

AppTask delete_channel_task(net::ApiClient client, json::Uuid server, json::Uuid channel) {
  return launch(done_body(std::move(client), "DELETE", guild_path(server, "/channels" + id_part(channel))));
}

AppTask reorder_channels_task(net::ApiClient client, json::Uuid server, std::vector<ChannelPlace> order) {
  net::ChannelOrderRequest request;
  request.order.reserve(order.size());
  // The order is told by position alone: places are copied in sequence, each with its id and
  // parent and no index.
  for (const ChannelPlace& place : order) request.order.push_back({place.id, place.parent});
  // The server id travels with the answer, so the receiver knows whose channels these are even if
  // another server is selected by then.
  return launch(id_answer_body<std::vector<records::Channel>>(std::move(client), AppMessageKind::channels_reordered,
                                                              server, "PUT", guild_path(server, "/channels/order"),
                                                              net::write_channel_order_body(request)));
}

AppTask rename_server_task(net::ApiClient client, json::Uuid server, std::string name) {
  return launch(answer_body<records::Guild>(std::move(client), AppMessageKind::guild_renamed, "PATCH",
                                            guild_path(server), net::write_server_name_body({trimmed(name)})));
}

AppTask delete_server_task(net::ApiClient client, json::Uuid server) {
  return launch(done_body(std::move(client), "DELETE", guild_path(server)));
}

}  // namespace tegul::tasks
