#pragma once
// Image handles. Every handle takes a fresh id from one process-wide counter;
// renderers cache decoded pixels and textures by that id.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tk/geometry.hpp"

namespace tk {

// Draws the next id from the process-wide image id counter. Programs that
// make their own handles draw from the same counter.
std::uint64_t next_image_id();

class Image {
 public:
  enum class Kind : std::uint8_t { Rgba, Encoded, Path };

  // Pixels in RGBA order, 4 bytes each, rows packed. A buffer of the wrong
  // length gives an empty image of that size.
  static Image from_rgba(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels);
  // The same over pixels shared with their owner, who learns through the
  // pointer's deleter when the last image lets go of them (a pool of buffers).
  static Image from_shared_rgba(std::uint32_t width, std::uint32_t height,
                                std::shared_ptr<const std::vector<std::uint8_t>> pixels);
  // The same for pixels that already have an id, drawn by their owner from
  // next_image_id(): every handle made for them is the same picture to a
  // renderer, so it is uploaded once however often a view wraps it again.
  static Image from_shared_rgba(std::uint32_t width, std::uint32_t height,
                                std::shared_ptr<const std::vector<std::uint8_t>> pixels, std::uint64_t id);
  // The same for pixels opaque throughout by how they were made (decoded
  // video): their fourth bytes are never read, and a renderer draws them
  // without looking at each pixel first.
  static Image from_opaque_rgba(std::uint32_t width, std::uint32_t height,
                                std::shared_ptr<const std::vector<std::uint8_t>> pixels);
  // Encoded bytes (PNG, JPEG, GIF, WebP, BMP); decoded on first draw.
  static Image from_bytes(std::vector<std::uint8_t> bytes);
  // Bytes that live for the whole process, such as embedded files; not copied.
  static Image from_static(std::span<const std::uint8_t> bytes);
  static Image from_path(std::string path);

  std::uint64_t id() const;
  Kind kind() const;
  // The size in pixels when known: always for RGBA, from the header for
  // encoded data and files (nothing when the header cannot be read).
  std::optional<Size> dimensions() const;
  // A handle with the same id and size but no pixels: it draws what the
  // renderer already holds for the id.
  Image light_copy() const;
  bool is_light() const;
  // Made by from_opaque_rgba.
  bool known_opaque() const;
  // Whether nothing but this handle keeps its pixels: no copy of it, no
  // other handle over the same shared pixels and no owner of them.
  bool sole_holder() const;

  // Raw access for renderers.
  std::span<const std::uint8_t> bytes() const;
  const std::string& path() const;

  friend bool operator==(const Image& a, const Image& b) { return a.id() == b.id(); }

  struct Data;
  explicit Image(std::shared_ptr<const Data> d) : data_(std::move(d)) {}

 private:
  std::shared_ptr<const Data> data_;
};

// A picture its owner replaces while views show it, as the frames of a
// video do: an element built once with the feed draws the newest picture at
// every frame without being built or laid out again. Read and replaced on
// the interface thread only.
class ImageFeed {
 public:
  explicit ImageFeed(Image first) : image_(std::move(first)) {}
  void show(Image image) { image_ = std::move(image); }
  const Image& image() const { return image_; }

 private:
  Image image_;
};

enum class FilterMethod : std::uint8_t { Linear, Nearest };
enum class ContentFit : std::uint8_t { Contain, Cover, Fill, None, ScaleDown };

// An image kept decoded (and uploaded, in the rich renderer) while held.
class Allocation {
 public:
  explicit Allocation(std::shared_ptr<const void> pin, std::uint64_t id, Size size)
      : pin_(std::move(pin)), id_(id), size_(size) {}
  std::uint64_t id() const { return id_; }
  Size size() const { return size_; }

 private:
  std::shared_ptr<const void> pin_;
  std::uint64_t id_;
  Size size_;
};

enum class AllocationError : std::uint8_t { Undecodable, NoRenderer };

namespace detail {
// Reads the size of encoded data or a file from its header; installed by the
// platform shell.
using ImageProbe = std::optional<Size> (*)(Image::Kind kind, std::span<const std::uint8_t> bytes,
                                           const std::string& path);
void install_image_probe(ImageProbe probe);
}  // namespace detail

}  // namespace tk
