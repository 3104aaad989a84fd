#pragma once
// The avatar pictures of users and servers shared by every view, kept under
// a memory budget counted per entry.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "themes/pictures.hpp"

namespace tegul::themes {

// The id of a user or server, or one derived from a server's and a member's.
using AvatarKey = std::array<std::uint8_t, 16>;

struct AvatarPictures {
  ImageHandle small;  // shown at sizes up to 56 px
  ImageHandle large;
};

inline constexpr std::uint64_t avatar_cache_budget = 12'582'912;
inline constexpr std::uint64_t avatar_entry_estimate = 46'080;

// What the performance log reads for the "foto" cache.
struct AvatarCacheStats {
  std::atomic<std::uint64_t> removed{0};
  std::atomic<std::uint64_t> size_bytes{0};
};
AvatarCacheStats& avatar_cache_stats();

std::optional<AvatarPictures> avatar_cache_get(const AvatarKey& key);
void avatar_cache_put(const AvatarKey& key, std::string url, AvatarPictures pictures);
std::optional<std::string> avatar_cache_url(const AvatarKey& key);
void avatar_cache_evict(const AvatarKey& key);
// Marks the avatars on screen as just used, then removes the least recently
// used others while the cache is over its budget.
void avatar_cache_touch_and_trim(const std::set<AvatarKey>& visible);
void avatar_cache_clear();
std::size_t avatar_cache_size();

}  // namespace tegul::themes
