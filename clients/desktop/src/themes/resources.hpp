#pragma once
// Process-wide values built by their first user and kept until the process
// ends: the built-in pictures (mascot, logos; the login backdrop is decoded
// when asked for and not kept), the stream preview's test frames, the video
// frame placeholder, the custom art picture cache, the memo of the own QR
// code and the channel of desktop events.
// Concurrent first users wait for the one that builds; later reads take no lock.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "themes/pictures.hpp"

namespace tegul::themes {

// A picture left encoded where it lies in the program; the renderer decodes
// it when first drawn. Copies carry the same id.
struct EncodedImage {
  std::string_view bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t id = 0;
};

// For each pose (0 to 7) in order, one handle per stored picture of the pose
// in ascending width, each with a fresh id, appended to `out`.
void mascot_handles_build(std::span<const std::uint8_t> poses, std::vector<std::vector<EncodedImage>>& out);
// The eight poses' pictures.
const std::vector<std::vector<EncodedImage>>& mascot_handles();
// A logo collection's pictures in ascending width; a value above 6 counts as 0.
const std::vector<EncodedImage>& logo_handles(std::uint8_t collection);
// A collection's small icons (16 to 48 pixels) in ascending size; a value
// above 6 counts as 0.
const std::vector<EncodedImage>& icon_handles(std::uint8_t collection);
// The login backdrop decoded to RGBA, or none when it cannot be decoded.
// Decoded at each call and not kept: the login screen makes its picture for
// the window from it and needs it again only when the window's size changes.
std::optional<RgbaImage> login_backdrop_picture();
// The login backdrop as it is built into the program (JPEG bytes), for
// telling pictures made from it apart from those of another build.
std::string_view login_backdrop_encoded();

// The stream preview's two test frames (grey 230, then grey 200), at the size
// of the first call.
struct PreviewTestFrames {
  ImageHandle first;
  ImageHandle second;
};
const PreviewTestFrames& preview_test_frames(std::uint32_t width, std::uint32_t height);

// A dark 2 × 2 picture shown while video frames are switched off.
ImageHandle frame_placeholder();

// Custom emoji and sticker pictures.
enum class ArtKind : std::uint8_t { emoji = 0, sticker = 1 };
using ArtId = std::array<std::uint8_t, 16>;
struct ArtPictures {
  ImageHandle small;
  ImageHandle large;
};
std::optional<ArtPictures> art_cache_get(ArtKind kind, const ArtId& id);
bool art_cache_contains(ArtKind kind, const ArtId& id);
void art_cache_put(ArtKind kind, const ArtId& id, ArtPictures pictures);
void art_cache_evict(ArtKind kind, const ArtId& id);
// Stamps the art on screen and trims the row to its budget: 6 MiB at 7,744
// bytes an emoji, 16 MiB at 118,784 bytes a sticker.
void art_cache_touch_and_trim(ArtKind kind, const std::set<ArtId>& visible);
std::size_t art_cache_size(ArtKind kind);
void art_cache_clear();

// The own QR code's picture for a user name: the stored one for the same
// name, else `draw` makes it and it replaces the stored pair.
ImageHandle qr_code_memo(std::string_view name, const std::function<ImageHandle(std::string_view)>& draw);

// Desktop events (wake, tray clicks and menu entries) carried to the
// interface in order from any thread.
class DesktopEventReceiver {
 public:
  struct Shared;
  explicit DesktopEventReceiver(std::shared_ptr<Shared> shared);
  DesktopEventReceiver(DesktopEventReceiver&&) = default;
  ~DesktopEventReceiver();
  std::optional<std::uint8_t> try_recv();
  // Waits for the next event.
  std::uint8_t recv();

 private:
  std::shared_ptr<Shared> shared_;
};
void desktop_event_send(std::uint8_t event);
// The receiving end, once; none afterwards.
std::optional<DesktopEventReceiver> take_desktop_event_receiver();

}  // namespace tegul::themes
