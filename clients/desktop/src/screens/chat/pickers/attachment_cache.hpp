#pragma once
// The attachment preview caches of the chat screen (decoded previews, their
// thumbnails, failures and downloads under way), kept by attachment id:
// which previews of the messages in view to download, what a finished
// download changes, and the memory they may take.

#include <cstdint>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "screens/chat/state.hpp"

namespace tegul::chat {

inline constexpr std::size_t media_downloads_at_once = 4;
inline constexpr std::uint64_t media_budget_rich = 48ull * 1024 * 1024;
inline constexpr std::uint64_t media_budget_light = 24ull * 1024 * 1024;
inline constexpr std::uint64_t video_preview_max_bytes = 12ull * 1024 * 1024;
inline constexpr std::uint32_t thumbnail_side = 78;
inline constexpr std::uint64_t thumbnail_cost = std::uint64_t{thumbnail_side} * thumbnail_side * 4;

// One preview to download.
struct MediaFetch {
  std::string url;
  std::string content_type;
  Id id;
  std::uint64_t size_bytes = 0;  // as its message declares it
  friend bool operator==(const MediaFetch&, const MediaFetch&) = default;
};

// Drops what is cached of the messages' attachments (previews, thumbnails,
// last-seen marks and failures) and queues their ids for fetching again, so
// a reloaded or deleted message never shows a stale preview and a failed one
// is tried once more.
void forget_attachment_media(ChatState& state, std::vector<Message> messages);

// One planning pass, after every update: the image and video previews of the
// messages in view that are neither cached, failed nor on their way, at most
// four downloads at a time; then the previews out of view longest are
// evicted while the cache is over its budget (`rich` picks the larger one).
std::vector<MediaFetch> plan_media_prefetch(ChatState& state, bool rich);

// A finished download: kept, with its thumbnail, only while a loaded message
// of the open conversation still carries the attachment.
void attachment_media_loaded(ChatState& state, const Id& attachment, tl::expected<themes::ImageHandle, std::string> result);

// The centred square of the picture at side × side, its corners rounded;
// none for an empty picture, a short pixel buffer or side 0.
themes::ImageHandle square_thumbnail(const themes::ImageHandle& image, std::uint32_t side);

}  // namespace tegul::chat
