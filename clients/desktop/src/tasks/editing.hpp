#pragma once
// Channel and server editing for a server's managers: creating, renaming,
// deleting and reordering channels, renaming and deleting the server. The
// chat screen's lists change through the gateway's events, so most of these
// end in action_done and drop the record the service answers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/api/client.hpp"
#include "net/records/channel.hpp"
#include "net/records/guild.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

using ChannelsReordered = IdResult<ApiResult<std::vector<records::Channel>>>;  // channels_reordered: the server
using GuildRenamed = ApiResult<records::Guild>;                                 // guild_renamed

struct ChannelPlace {
  json::Uuid id;
  std::optional<json::Uuid> parent;  // the category; none at the top level
};

// POST "/api/guilds/{server}/channels"; "parent_id" is null outside a category.
// The answered channel goes to the chat screen (channel_created); a failure
// ends in action_done.
AppTask create_channel_task(net::ApiClient client, json::Uuid server, std::string name, records::ChannelType kind,
                            std::optional<json::Uuid> parent);
// PATCH "/api/guilds/{server}/channels/{channel}" with the name alone.
AppTask rename_channel_task(net::ApiClient client, json::Uuid server, json::Uuid channel, std::string name);
AppTask delete_channel_task(net::ApiClient client, json::Uuid server, json::Uuid channel);
// PUT "/api/guilds/{server}/channels/order" with every channel in its new order.
AppTask reorder_channels_task(net::ApiClient client, json::Uuid server, std::vector<ChannelPlace> order);
// PATCH "/api/guilds/{server}" with the new name.
AppTask rename_server_task(net::ApiClient client, json::Uuid server, std::string name);
AppTask delete_server_task(net::ApiClient client, json::Uuid server);

}  // namespace tegul::tasks
