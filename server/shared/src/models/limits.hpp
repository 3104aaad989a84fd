#pragma once
// Named limits of an account, as the service describes them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tegul::models {

// The length of an account password the service takes, in characters
// (Unicode scalar values); a longer one is refused, never cut.
inline constexpr std::size_t password_min_chars = 10;
inline constexpr std::size_t password_max_chars = 128;

// Key to value; a value below zero means the limit is not set.
using NamedLimits = std::map<std::string, std::int64_t, std::less<>>;

namespace limit_keys {
inline constexpr std::string_view image_max_bytes = "uploads.image_max_bytes";
inline constexpr std::string_view video_max_bytes = "uploads.video_max_bytes";
inline constexpr std::string_view screen_max_fps = "stream.screen_max_fps";
}  // namespace limit_keys

// The value under `key` (exact match) when present and not negative.
std::optional<std::uint64_t> limit_value(const NamedLimits& limits, std::string_view key);

}  // namespace tegul::models
