#pragma once
// The finished login backdrop kept in the cache folder between starts, so
// that a start reads the picture in place of decoding, scaling and blurring
// the illustration again. One file, holding the picture of the last size
// made; it is used only for the same illustration, size and way of making,
// and only when its length and digest show it whole. Anything else is left
// for the caller to make again, and the next write replaces it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "screens/login/backdrop.hpp"
#include "themes/pictures.hpp"

namespace tegul::login {

// Raised whenever backdrop_picture changes what it makes, so that pictures
// kept by an earlier build are made again.
inline constexpr std::uint32_t backdrop_recipe = 1;

inline constexpr std::string_view backdrop_store_file = "login-backdrop.rgba";

// What a kept picture was made from.
struct BackdropKey {
  std::uint64_t source = 0;  // digest of the built-in illustration's bytes
  BackdropSize size;         // the rounded window size
  friend bool operator==(const BackdropKey&, const BackdropKey&) = default;
};

BackdropKey backdrop_key(std::string_view source_bytes, BackdropSize size);

// The picture kept in `folder` for `key`; none when there is none, when it
// was made for another key, or when it is damaged.
std::optional<themes::RgbaImage> backdrop_store_read(const std::filesystem::path& folder, const BackdropKey& key);

// Keeps the picture for `key` in `folder` (made when missing, this user's
// alone): written to a part file beside it and renamed over the one kept
// before. False when it could not be written; nothing half-written stays.
bool backdrop_store_write(const std::filesystem::path& folder, const BackdropKey& key, std::uint32_t width,
                          std::uint32_t height, std::span<const std::uint8_t> pixels);

}  // namespace tegul::login
