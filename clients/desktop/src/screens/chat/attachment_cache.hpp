#pragma once
// The attachment preview caches of the chat screen (decoded previews, their
// thumbnails, failures and downloads under way), kept by attachment id.

#include <vector>

#include "screens/chat/state.hpp"

namespace tegul::chat {

// Drops what is cached of the messages' attachments (previews, thumbnails,
// last-seen marks and failures) and queues their ids for fetching again, so
// a reloaded or deleted message never shows a stale preview and a failed one
// is tried once more.
void forget_attachment_media(ChatState& state, std::vector<Message> messages);

}  // namespace tegul::chat
