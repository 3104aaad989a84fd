#include "themes/avatar_cache.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace tegul::themes {
namespace {

struct Entry {
  AvatarPictures pictures;
  std::string url;
  std::uint64_t stamp = 0;
};

struct AvatarCache {
  std::shared_mutex lock;
  std::map<AvatarKey, Entry> entries;
  std::uint64_t uses = 0;
};

AvatarCache& cache() {
  static auto* c = new AvatarCache();
  return *c;
}

void publish_size(std::size_t entries) {
  avatar_cache_stats().size_bytes.store(entries * avatar_entry_estimate, std::memory_order_relaxed);
}

}  // namespace

AvatarCacheStats& avatar_cache_stats() {
  static auto* stats = new AvatarCacheStats();
  return *stats;
}

std::optional<AvatarPictures> avatar_cache_get(const AvatarKey& key) {
  std::shared_lock hold(cache().lock);
  auto it = cache().entries.find(key);
  if (it == cache().entries.end()) return std::nullopt;
  return it->second.pictures;
}

void avatar_cache_put(const AvatarKey& key, std::string url, AvatarPictures pictures) {
  std::unique_lock hold(cache().lock);
  cache().entries.insert_or_assign(key, Entry{std::move(pictures), std::move(url), cache().uses});
}

std::optional<std::string> avatar_cache_url(const AvatarKey& key) {
  std::shared_lock hold(cache().lock);
  auto it = cache().entries.find(key);
  if (it == cache().entries.end()) return std::nullopt;
  return it->second.url;
}

void avatar_cache_evict(const AvatarKey& key) {
  std::unique_lock hold(cache().lock);
  cache().entries.erase(key);
}

void avatar_cache_touch_and_trim(const std::set<AvatarKey>& visible) {
  AvatarCache& c = cache();
  std::unique_lock hold(c.lock);
  ++c.uses;
  std::vector<std::pair<std::uint64_t, AvatarKey>> others;
  for (auto& [key, entry] : c.entries) {
    if (visible.contains(key)) entry.stamp = c.uses;
    else others.emplace_back(entry.stamp, key);
  }
  std::uint64_t removed = 0;
  if (c.entries.size() * avatar_entry_estimate > avatar_cache_budget) {
    std::sort(others.begin(), others.end());  // oldest first; equal stamps by key bytes
    for (const auto& [stamp, key] : others) {
      if (c.entries.size() * avatar_entry_estimate <= avatar_cache_budget) break;
      c.entries.erase(key);
      ++removed;
    }
  }
  avatar_cache_stats().removed.fetch_add(removed, std::memory_order_relaxed);
  publish_size(c.entries.size());
}

void avatar_cache_clear() {
  std::unique_lock hold(cache().lock);
  cache().entries.clear();
  cache().uses = 0;
  publish_size(0);
}

std::size_t avatar_cache_size() {
  std::shared_lock hold(cache().lock);
  return cache().entries.size();
}

}  // namespace tegul::themes
