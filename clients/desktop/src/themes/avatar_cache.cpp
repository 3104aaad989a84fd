/*
 * Keeps each avatar's pictures and source URL together in one process-wide cache, and publishes
 * counters about it through relaxed atomics. The published size is refreshed by trimming and
 * clearing, so puts and evictions show in it only after the next of those calls.
 */
#include "themes/avatar_cache.hpp"

#include "themes/stamped_cache.hpp"

namespace tegul::themes {
namespace {

struct AvatarEntry {
  AvatarPictures pictures;
  std::string url;
};

// Allocated on first use and never deleted, so code running during static destruction at exit can
// still reach it.
StampedCache<AvatarKey, AvatarEntry>& cache() {
  static auto* c = new StampedCache<AvatarKey, AvatarEntry>();
  return *c;
}

// The size is an entry count times a fixed estimate: 10 entries are published as 460,800 bytes,
// whatever their pictures weigh.
void publish_size(std::size_t entries) {
  avatar_cache_stats().size_bytes.store(entries * avatar_entry_estimate, std::memory_order_relaxed);
}

}  // namespace

AvatarCacheStats& avatar_cache_stats() {
  static auto* stats = new AvatarCacheStats();
  return *stats;
}

std::optional<AvatarPictures> avatar_cache_get(const AvatarKey& key) {
  auto entry = cache().get(key);
  if (!entry) return std::nullopt;
  return std::move(entry->pictures);
}

void avatar_cache_put(const AvatarKey& key, std::string url, AvatarPictures pictures) {
  cache().put(key, AvatarEntry{std::move(pictures), std::move(url)});
}

std::optional<std::string> avatar_cache_url(const AvatarKey& key) {
  auto entry = cache().get(key);
  if (!entry) return std::nullopt;
  return std::move(entry->url);
}

void avatar_cache_evict(const AvatarKey& key) { cache().evict(key); }

void avatar_cache_touch_and_trim(const std::set<AvatarKey>& visible) {
  auto [removed, left] = cache().touch_and_trim(visible, avatar_entry_estimate, avatar_cache_budget);
  avatar_cache_stats().removed.fetch_add(removed, std::memory_order_relaxed);
  publish_size(left);
}

void avatar_cache_clear() {
  cache().clear();
  publish_size(0);
}

std::size_t avatar_cache_size() { return cache().size(); }

}  // namespace tegul::themes
