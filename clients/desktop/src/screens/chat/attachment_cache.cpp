/*
 * Erases four records per attachment and queues every id in forgotten, even when nothing was
 * cached for it or it was queued before.
 */
#include "screens/chat/attachment_cache.hpp"

namespace tegul::chat {

void forget_attachment_media(ChatState& s, std::vector<Message> messages) {
  AttachmentMedia& cache = s.attachment_media;
  for (const auto& m : messages) {
    for (const auto& a : m.attachments) {
      cache.images.erase(a.id);
      cache.thumbnails.erase(a.id);
      cache.last_seen.erase(a.id);
      cache.failed.erase(a.id);
      cache.forgotten.push_back(a.id);
    }
  }
}

}  // namespace tegul::chat
