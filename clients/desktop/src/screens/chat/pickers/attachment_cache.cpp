/*
 * Decides which attachment previews to download, stores what comes back, and holds decoded
 * pictures to a memory budget. Each pass of plan_media_prefetch marks the attachments in view and
 * reserves a slot in in_flight for every download it returns; attachment_media_loaded later frees
 * that slot and records a picture or a failure. Both work on s.attachment_media, keyed by
 * attachment id, so a result must be reported even when it failed. forget_attachment_media clears
 * the records that would otherwise stop an id from being planned again.
 */
#include "screens/chat/pickers/attachment_cache.hpp"

#include <algorithm>
#include <string_view>

#include "media/icon.hpp"
#include "perf/counters.hpp"
#include "screens/chat/pickers/attachments.hpp"
#include "screens/chat/navigation.hpp"

namespace tegul::chat {

namespace {

// Decoded size at four bytes per pixel, so 1920 × 1080 costs 8,294,400 bytes. The first factor is
// widened to 64 bits to keep large pictures from overflowing.
std::uint64_t image_cost(const themes::ImageHandle& image) {
  return image ? std::uint64_t{image->width} * image->height * 4 : 0;
}

// "image/png" gives "image"; a type without a slash comes back whole, because substr accepts npos
// as a length.
std::string_view major_type(std::string_view content_type) {
  return content_type.substr(0, content_type.find('/'));
}

// The previews of the messages in view, in message and attachment order.
std::vector<const records::Attachment*> attachments_in_view(const ChatState& s) {
  // The pointers lead into s.messages, so they hold only while that conversation's messages stay
  // unchanged.
  std::vector<const records::Attachment*> out;
  if (!s.open_conversation) return out;
  auto tree = s.messages.find(*s.open_conversation);
  if (tree == s.messages.end()) return out;
  for (MessageId id : visible_message_window(s)) {
    auto m = tree->second.find(id);
    if (m == tree->second.end()) continue;
    for (const records::Attachment& a : m->second.attachments) out.push_back(&a);
  }
  return out;
}

bool in_open_conversation(const ChatState& s, const Id& attachment) {
  if (!s.open_conversation) return false;
  auto tree = s.messages.find(*s.open_conversation);
  if (tree == s.messages.end()) return false;
  // Searches every loaded message, not just the window in view, so a preview that was scrolled
  // past during its download is still kept.
  for (const auto& [id, message] : tree->second) {
    for (const records::Attachment& a : message.attachments) {
      if (a.id == attachment) return true;
    }
  }
  return false;
}

}  // namespace

// Leaves in_flight alone: a running download keeps its slot until attachment_media_loaded reports
// it.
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

std::vector<MediaFetch> plan_media_prefetch(ChatState& s, bool rich) {
  AttachmentMedia& cache = s.attachment_media;
  auto& stats = perf::cache_stats()[perf::Cache::miniatura];
  // One stamp serves the whole pass, so everything seen together ties and a higher stamp means
  // seen more recently.
  const std::uint64_t stamp = ++cache.update_count;
  const std::uint64_t image_limit = upload_limits(s).image_max_bytes;

  std::vector<MediaFetch> out;
  IdSet visible;
  for (const records::Attachment* a : attachments_in_view(s)) {
    const std::string_view major = major_type(a->content_type);
    // Images follow the account's upload limit, videos a fixed 12 MiB. Whatever doesn't fit is
    // neither marked as visible nor downloaded.
    const bool fits = (major == "image" && a->size_bytes <= image_limit) ||
                      (major == "video" && a->size_bytes <= video_preview_max_bytes);
    if (!fits) continue;
    visible.insert(a->id);
    cache.last_seen[a->id] = stamp;
    if (cache.images.contains(a->id)) {
      stats.hits.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    // A failed id is skipped on every pass until forget_attachment_media removes it.
    if (cache.failed.contains(a->id) || cache.in_flight.contains(a->id)) continue;
    // Must be continue and not break: later attachments still need their visible entry and stamp,
    // or the eviction below could drop previews that are on screen.
    if (cache.in_flight.size() >= media_downloads_at_once) continue;
    cache.in_flight.insert(a->id);
    out.push_back({a->url, a->content_type, a->id, a->size_bytes});
  }

  // Thumbnails all have the same side, so each counts as 78 × 78 × 4 = 24,336 bytes.
  std::uint64_t total = thumbnail_cost * cache.thumbnails.size();
  for (const auto& [id, image] : cache.images) total += image_cost(image);
  const std::uint64_t budget = rich ? media_budget_rich : media_budget_light;
  if (total > budget) {
    // Out of view longest first; equal stamps by the id's bytes.
    std::vector<std::pair<std::uint64_t, Id>> order;
    for (const auto& [id, image] : cache.images) {
      // Previews in view are never evicted, so the total can stay above the budget when they alone
      // exceed it.
      if (visible.contains(id)) continue;
      auto seen = cache.last_seen.find(id);
      order.emplace_back(seen == cache.last_seen.end() ? 0 : seen->second, id);
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second.bytes < b.second.bytes;
    });
    for (const auto& [seen, id] : order) {
      // With the light budget of 25,165,824 bytes, four 1920 × 1080 previews and their thumbnails
      // take 33,274,944. Evicting one pair frees 8,318,736, leaving 24,956,208, and the loop
      // stops.
      if (total <= budget) break;
      total -= image_cost(cache.images[id]);
      cache.images.erase(id);
      stats.evictions.fetch_add(1, std::memory_order_relaxed);
      if (cache.thumbnails.erase(id) > 0) total -= thumbnail_cost;
    }
  }
  // Marks are kept only for cached or visible ids; otherwise the map would grow with every
  // attachment ever scrolled past.
  std::erase_if(cache.last_seen,
                [&](const auto& entry) { return !cache.images.contains(entry.first) && !visible.contains(entry.first); });
  stats.bytes.store(total, std::memory_order_relaxed);
  return out;
}

void attachment_media_loaded(ChatState& s, const Id& attachment, tl::expected<themes::ImageHandle, std::string> result) {
  AttachmentMedia& cache = s.attachment_media;
  // Comes before every return, so a failed or unwanted download also gives its slot back.
  cache.in_flight.erase(attachment);
  if (!in_open_conversation(s, attachment)) return;
  // A result that succeeded but holds no picture counts as a failure too.
  if (!result || !*result) {
    cache.failed.insert(attachment);
    return;
  }
  // Built before the move below empties the result. When no thumbnail can be made, the full
  // preview is still stored.
  if (themes::ImageHandle thumbnail = square_thumbnail(*result, thumbnail_side)) {
    cache.thumbnails[attachment] = std::move(thumbnail);
  }
  cache.images[attachment] = std::move(*result);
}

themes::ImageHandle square_thumbnail(const themes::ImageHandle& image, std::uint32_t side) {
  if (!image || side == 0 || image->width == 0 || image->height == 0) return nullptr;
  // Rejects a buffer shorter than width × height × 4 before cover_rgba gets to read the pixels.
  if (image->pixels.size() < std::size_t{image->width} * image->height * 4) return nullptr;
  themes::RgbaImage square = media::cover_rgba(*image, side, side);
  // The radius scales with the side: at 78 pixels it is about 11.
  media::round_image_corners(square, media::CornerRadius::fraction_of_side(0.14f));
  return themes::make_image_handle(square.width, square.height, std::move(square.pixels));
}

}  // namespace tegul::chat
