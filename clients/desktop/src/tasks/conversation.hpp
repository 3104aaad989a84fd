#pragma once
// The chat's own data to and from the service: a server's member list, the
// sending of the outbox's next message, and older pages of a conversation.
// Every result keeps the ServiceError, so the core can tell an expired
// session from the rest.

#include <cstdint>
#include <vector>

#include "net/api/client.hpp"
#include "net/records/guild.hpp"
#include "net/records/message.hpp"
#include "screens/chat/feed/outbox.hpp"
#include "tasks/frame.hpp"
#include "tk/event.hpp"

namespace tegul::tasks {

using MembersLoaded = IdResult<ApiResult<std::vector<records::Member>>>;  // members_loaded: the server

struct SendFinished {  // send_finished
  ApiResult<records::Message> result;
  tk::Instant started;        // when the send was started, for the echo measure
  std::uint64_t sequence = 0;  // the outbox entry's local number
};

struct OlderLoaded {  // older_loaded
  ApiResult<std::vector<records::Message>> result;
  json::Uuid channel;
  std::uint64_t before = 0;
};

inline constexpr std::uint32_t older_page_size = 100;

// GET "/api/guilds/{server}/members?limit=200".
AppTask members_fetch_task(net::ApiClient client, json::Uuid server);
// POST "/api/channels/{channel}/messages" with the entry's nonce as the
// idempotency key of every attempt, so a retry never posts twice.
AppTask outbox_send_task(net::ApiClient client, chat::OutboxSend entry, tk::Instant started);
// The 100 messages before `before`.
AppTask older_messages_task(net::ApiClient client, json::Uuid channel, std::uint64_t before);

}  // namespace tegul::tasks
