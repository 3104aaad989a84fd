/*
 * Reads the pixel size and the frame delays of PNG, JPEG, GIF and WebP images from their headers
 * and block structure, without decoding a pixel. image_animation_info picks the size reader for
 * the claimed kind, applies the limits for still pictures, and then collects delays for GIF and
 * WebP. With two or more frames the stricter questions follow: the limits for animations, the
 * frame count and the total time. The walkers stop at the first block they cannot follow and keep
 * the frames found so far.
 */
#include "themes/image_info.hpp"

#include <algorithm>
#include <cstring>

namespace tegul::themes {
namespace {

using Code = theme::ThemePackageCode;
namespace lim = theme::package_limits;

// One more than max_frames, so that an animation of exactly 300 frames can be told from a longer
// one without walking all of it.
constexpr std::size_t max_frames_read = 301;
constexpr std::size_t max_frames = 300;
constexpr std::uint64_t max_animation_ms = 10'000;

// These readers do not check the bounds; the caller must have made sure that the bytes exist.
// tag_at checks for itself.
std::uint32_t le16(Bytes b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t le24(Bytes b, std::size_t at) { return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16); }
std::uint32_t le32(Bytes b, std::size_t at) { return le24(b, at) | (std::uint32_t(b[at + 3]) << 24); }
std::uint32_t be16(Bytes b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }
std::uint32_t be32(Bytes b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
bool tag_at(Bytes b, std::size_t at, const char* tag) {
  return at + 4 <= b.size() && std::memcmp(b.data() + at, tag, 4) == 0;
}

struct FrameCollector {
  std::vector<std::uint32_t> delays;
  std::size_t max_frames;
  std::optional<std::uint64_t> max_total;
  std::uint64_t total = 0;
  // Asked before a frame is read, so the total can pass max_total by the last delay: with a limit
  // of 70'000, a total of 69'990 still admits a frame of 10'000.
  bool more() const { return delays.size() < max_frames && (!max_total || total < *max_total); }
  void add(std::uint32_t ms) {
    delays.push_back(ms);
    total += ms;
  }
  std::optional<std::vector<std::uint32_t>> done() {
    // No frames gives none instead of an empty list, which lets callers treat that case on its
    // own.
    if (delays.empty()) return std::nullopt;
    return std::move(delays);
  }
};

// Skips GIF data sub-blocks; false when the data ends first.
bool skip_sub_blocks(Bytes b, std::size_t& at) {
  while (at < b.size()) {
    std::size_t n = b[at++];
    if (n == 0) return true;
    // May step past the end; the loop condition then stops the walk and the data counts as cut
    // off.
    at += n;
  }
  return false;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(Bytes b) {
  if (b.size() < 24 || !tag_at(b, 12, "IHDR")) return std::nullopt;
  // The 8-byte signature, the chunk length and the tag come first, which puts the width at 16 and
  // the height at 20.
  return std::pair{be32(b, 16), be32(b, 20)};
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> jpeg_size(Bytes b) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return std::nullopt;
    std::uint8_t marker = b[at + 1];
    // Extra 0xFF bytes may pad the space before a marker, so the walk moves on one byte at a time.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // These markers stand alone, with no length field to skip.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame header
    std::size_t length = be16(b, at + 2);
    // The frame headers lie in 0xC0 to 0xCF, but 0xC4, 0xC8 and 0xCC in that range are other
    // segments.
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > b.size()) return std::nullopt;
      // JPEG stores the height before the width, hence the swapped offsets.
      return std::pair{be16(b, at + 7), be16(b, at + 5)};
    }
    // The length counts its own two bytes but not the marker: a length of 16 moves on by 18.
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> gif_size(Bytes b) {
  if (b.size() < 13) return std::nullopt;
  return std::pair{le16(b, 6), le16(b, 8)};
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> webp_size(Bytes b) {
  if (b.size() < 30 || !tag_at(b, 0, "RIFF") || !tag_at(b, 8, "WEBP")) return std::nullopt;
  // The first chunk's data follows the 12-byte file header and the 8-byte chunk header. The 30
  // bytes required above cover the furthest read of the three layouts, at offset 29.
  std::size_t data = 20;
  // Sizes are stored less one in this layout and the next: 639 means 640 pixels.
  if (tag_at(b, 12, "VP8X")) return std::pair{le24(b, data + 4) + 1, le24(b, data + 7) + 1};
  if (tag_at(b, 12, "VP8L")) {
    if (b[data] != 0x2F) return std::nullopt;
    std::uint32_t bits = le32(b, data + 1);
    return std::pair{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
  }
  if (tag_at(b, 12, "VP8 ")) {
    if (b[data + 3] != 0x9D || b[data + 4] != 0x01 || b[data + 5] != 0x2A) return std::nullopt;
    // The low 14 bits hold the size; the upper two are a scaling hint and are masked off.
    return std::pair{le16(b, data + 6) & 0x3FFF, le16(b, data + 8) & 0x3FFF};
  }
  return std::nullopt;
}

}  // namespace

// Inside this function max_frames is the parameter, which hides the constant of 300.
std::optional<std::vector<std::uint32_t>> gif_frame_delays(Bytes b, std::size_t max_frames,
                                                           std::optional<std::uint64_t> max_total_ms) {
  FrameCollector frames{{}, max_frames, max_total_ms};
  if (b.size() < 13) return std::nullopt;
  std::size_t at = 13;
  // A colour table has 2^(n+1) entries of three bytes: n = 7 gives 3 << 8 = 768 bytes.
  if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
  std::uint32_t delay = 0;
  while (at < b.size() && frames.more()) {
    std::uint8_t block = b[at++];
    if (block == 0x3B) break;
    if (block == 0x21) {
      if (at >= b.size()) break;
      std::uint8_t label = b[at++];
      // `at` stays on the sub-block's size byte, since skip_sub_blocks starts from there; the
      // delay sits two bytes further on.
      if (label == 0xF9 && at + 5 <= b.size() && b[at] >= 4) delay = le16(b, at + 2);
      if (!skip_sub_blocks(b, at)) break;
    } else if (block == 0x2C) {
      if (at + 9 > b.size()) break;
      std::uint8_t packed = b[at + 8];
      at += 9;
      if (packed & 0x80) at += 3u << ((packed & 7) + 1);
      at += 1;  // LZW minimum code size
      // A frame counts only once its data is complete, so a truncated last frame is left out.
      if (at > b.size() || !skip_sub_blocks(b, at)) break;
      // GIF delays are in hundredths of a second: 5 becomes 50 ms, 0 and 1 become 100 ms, and 1000
      // or more is held at 10'000 ms.
      frames.add(delay < 2 ? 100 : delay < 1000 ? delay * 10 : 10'000);
      // A delay belongs to the next image alone; without a new control block the following one
      // falls back to 100 ms.
      delay = 0;
    } else {
      break;
    }
  }
  return frames.done();
}

std::optional<std::vector<std::uint32_t>> webp_frame_delays(Bytes b, std::size_t max_frames,
                                                            std::optional<std::uint64_t> max_total_ms) {
  FrameCollector frames{{}, max_frames, max_total_ms};
  if (b.size() < 12 || !tag_at(b, 0, "RIFF") || !tag_at(b, 8, "WEBP")) return std::nullopt;
  std::size_t at = 12;
  while (at + 8 <= b.size() && frames.more()) {
    std::size_t size = le32(b, at + 4);
    if (tag_at(b, at, "ANMF")) {
      if (at + 8 + 16 > b.size()) break;
      std::uint32_t ms = le24(b, at + 8 + 12);
      // Already in milliseconds, as the last field before the flags of the 16-byte frame header.
      frames.add(ms < 20 ? 100 : std::min<std::uint32_t>(ms, 10'000));
    }
    // Chunks are padded to an even length: a size of 17 moves on by 8 + 17 + 1 = 26.
    at += 8 + size + (size & 1);
  }
  return frames.done();
}

tl::expected<ImageAnimationInfo, ThemePackageError> image_animation_info(std::string_view name, Bytes bytes,
                                                                         ImageKind kind) {
  auto fail = [&](Code code) { return tl::unexpected(ThemePackageError::entry(code, name)); };
  if (!theme::check_theme_entry_bytes(name, bytes.size(), false)) return fail(Code::entry_too_large);
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  switch (kind) {
    case ImageKind::png: size = png_size(bytes); break;
    case ImageKind::jpeg: size = jpeg_size(bytes); break;
    case ImageKind::gif: size = gif_size(bytes); break;
    case ImageKind::webp: size = webp_size(bytes); break;
  }
  if (!size) return fail(Code::image_unreadable);
  ImageAnimationInfo info{size->first, size->second, {}};
  if (auto ok = theme::check_theme_image_size(name, info.width, info.height, false); !ok) return tl::unexpected(ok.error());
  if (kind == ImageKind::gif) {
    auto delays = gif_frame_delays(bytes, max_frames_read);
    if (!delays) return fail(Code::image_unreadable);
    info.delays_ms = std::move(*delays);
  } else if (kind == ImageKind::webp) {
    // A WebP without animation frames is a still picture.
    info.delays_ms = webp_frame_delays(bytes, max_frames_read).value_or(std::vector<std::uint32_t>{});
  }
  // The frame count decides what is an animation, so its limits can be applied only now, after the
  // delays were read.
  if (info.delays_ms.size() >= 2) {
    if (!theme::check_theme_entry_bytes(name, bytes.size(), true)) return fail(Code::entry_too_large);
    if (auto ok = theme::check_theme_image_size(name, info.width, info.height, true); !ok) return tl::unexpected(ok.error());
    if (info.delays_ms.size() > max_frames) return tl::unexpected(ThemePackageError::plain(Code::animation_too_many_frames));
    std::uint64_t total = 0;
    for (std::uint32_t d : info.delays_ms) total += d;
    // A total of exactly 10'000 ms still passes.
    if (total > max_animation_ms) return tl::unexpected(ThemePackageError::plain(Code::animation_too_long));
  } else if (info.delays_ms.size() == 1) {
    // One frame is a still picture, so for callers an empty delay list means there is no
    // animation.
    info.delays_ms.clear();
  }
  return info;
}

}  // namespace tegul::themes
