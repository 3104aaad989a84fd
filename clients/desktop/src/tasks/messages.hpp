#pragma once
// Single messages of a conversation: editing, deleting, reactions, pins, and
// how many people have seen the newest messages of a server text channel.

#include <cstdint>
#include <string>
#include <vector>

#include "net/api/client.hpp"
#include "net/records/message.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

using MessageEdited = ApiResult<records::Message>;  // message_edited

// PATCH "/api/channels/{channel}/messages/{message}" with the text as given.
AppTask edit_message_task(net::ApiClient client, json::Uuid channel, std::uint64_t message, std::string text);
// DELETE "/api/channels/{channel}/messages/{message}".
AppTask delete_message_task(net::ApiClient client, json::Uuid channel, std::uint64_t message);
// PUT (add) or DELETE (take back) ".../messages/{message}/reactions/{emoji}",
// the emoji one percent-encoded path segment.
AppTask set_reaction_task(net::ApiClient client, bool add, json::Uuid channel, std::uint64_t message,
                          std::string emoji);
// PUT (pin) or DELETE (unpin) "/api/channels/{channel}/pins/{message}".
AppTask set_pin_task(net::ApiClient client, bool pin, json::Uuid channel, std::uint64_t message);
// POST "/api/channels/{channel}/seen-counts"; ends in the chat screen's
// seen-counts message for that channel, the error as its text.
AppTask load_seen_counts_task(net::ApiClient client, json::Uuid channel, std::vector<std::uint64_t> messages);

// An emoji as one path segment: every byte but A-Z, a-z, 0-9, "-", ".", "_"
// and "~" as "%XX"; none when empty or only dots.
std::optional<std::string> reaction_segment(std::string_view emoji);

}  // namespace tegul::tasks
