#pragma once
// What the chat screen loads as the user moves around it: a server's channels
// and the user's permissions there, a conversation's newest page and pinned
// messages, the unread counts, the read receipts, the read marker, a direct
// conversation with someone; and the deletion of a role. One request each;
// every result keeps the ServiceError.

#include <cstdint>
#include <vector>

#include "net/api/client.hpp"
#include "net/records/account.hpp"
#include "net/records/channel.hpp"
#include "net/records/message.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

using ChannelsLoaded = IdResult<ApiResult<std::vector<records::Channel>>>;  // channels_loaded: the server
using PermissionsLoaded = IdResult<ApiResult<std::uint32_t>>;             // permissions_loaded: the server
using MessagesLoaded = IdResult<ApiResult<std::vector<records::Message>>>;  // messages_loaded, pins_loaded: the channel
using UnreadLoaded = ApiResult<std::vector<records::UnreadChannel>>;        // unread_loaded
using ReceiptsLoaded = ApiResult<std::vector<records::ReadReceipt>>;        // receipts_loaded
using ReadMarked = ApiResult<records::UnreadChannel>;                       // read_marked
using DmOpened = ApiResult<records::Channel>;                               // dm_opened

inline constexpr std::uint32_t latest_page_size = 50;

// GET "/api/guilds/{server}/channels".
AppTask load_server_channels_task(net::ApiClient client, json::Uuid server);
// GET "/api/guilds/{server}/permissions": the user's permission bits there.
AppTask load_permissions_task(net::ApiClient client, json::Uuid server);
// The newest 50 messages, without a cursor.
AppTask load_latest_messages_task(net::ApiClient client, json::Uuid channel);
// GET "/api/channels/{channel}/pins".
AppTask load_pins_task(net::ApiClient client, json::Uuid channel);
// GET "/api/users/@me/unread".
AppTask load_unread_task(net::ApiClient client);
// GET "/api/users/@me/read-receipts".
AppTask load_read_receipts_task(net::ApiClient client);
// PUT "/api/channels/{channel}/read" with {"message_id", "seen"}.
AppTask mark_read_task(net::ApiClient client, bool seen, json::Uuid channel, std::uint64_t message);
// POST "/api/users/@me/channels" with {"recipient_id"}: the conversation, old or new.
AppTask open_dm_task(net::ApiClient client, json::Uuid user);
// DELETE "/api/guilds/{server}/roles/{role}"; ends in action_done.
AppTask delete_role_task(net::ApiClient client, json::Uuid server, json::Uuid role);

}  // namespace tegul::tasks
