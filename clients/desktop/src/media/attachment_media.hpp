#pragma once
// The attachment media caches of the chat screen: previews of images and
// videos, kept by attachment.

#include <vector>

#include "net/records/message.hpp"

namespace tegul::chat {
struct ChatState;
}

namespace tegul::media {

// Drops the cached previews of the messages' attachments and queues their
// attachment ids for fetching again. The caches come with the attachment
// media loader; until then there is nothing to drop and this does nothing.
void forget_attachment_media(chat::ChatState& state, std::vector<records::Message> messages);

}  // namespace tegul::media
