/*
 * Holds the interface's process-wide resources: encoded built-in pictures, caches of decoded art,
 * small generated images, and a one-receiver queue of desktop events. Built-in pictures are found
 * by slot number: the backdrop at 0, then the mascots, the logos of each collection and the icons
 * of each collection, so the size tables must follow the same order as the embedded pictures. Most
 * shared state is created on first use and never freed, which keeps the returned references valid
 * until the process ends.
 */
#include "themes/resources.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "config/preview_frames.hpp"
#include "themes/art/sizes.hpp"
#include "themes/stamped_cache.hpp"

namespace tegul::themes {

// The pictures built into the program (drawn at build time).
std::string_view embedded_picture(std::uint8_t slot);

namespace {

constexpr std::uint8_t first_mascot_slot = 1;
constexpr std::uint8_t first_logo_slot = first_mascot_slot + art::mascot_pictures.size();

// Takes a new id on each call, so callers keep the result: encoding the same slot again would look
// like another picture.
EncodedImage encoded(std::uint8_t slot, std::uint32_t width, std::uint32_t height) {
  return {embedded_picture(slot), width, height, next_image_id()};
}

struct ArtRow {
  StampedCache<ArtId, ArtPictures> cache;
  std::uint64_t entry_bytes;
  std::uint64_t budget;
};

// Row 1 is for stickers, row 0 for the other kinds. The numbers are the bytes counted per entry
// and the row's budget: 6 MiB holds 812 entries of 7,744 bytes, and 16 MiB holds 141 of 118,784.
std::array<ArtRow, 2>& art_rows() {
  static auto* rows = new std::array<ArtRow, 2>{{{{}, 7'744, 6 * 1024 * 1024}, {{}, 118'784, 16 * 1024 * 1024}}};
  return *rows;
}

ArtRow& art_row(ArtKind kind) { return art_rows()[kind == ArtKind::sticker ? 1 : 0]; }

}  // namespace

// Appends one list per requested pose, empty if no picture matches. The slot follows the position
// in the table, not the pose: the picture at index 3 has slot 4.
void mascot_handles_build(std::span<const std::uint8_t> poses, std::vector<std::vector<EncodedImage>>& out) {
  for (std::uint8_t pose : poses) {
    std::vector<EncodedImage> pictures;
    for (std::size_t i = 0; i < art::mascot_pictures.size(); ++i) {
      const art::MascotPicture& m = art::mascot_pictures[i];
      if (m.pose == pose)
        pictures.push_back(encoded(static_cast<std::uint8_t>(first_mascot_slot + i), m.width, m.height));
    }
    out.push_back(std::move(pictures));
  }
}

const std::vector<std::vector<EncodedImage>>& mascot_handles() {
  static const auto* handles = [] {
    auto* all = new std::vector<std::vector<EncodedImage>>();
    all->reserve(art::mascot_poses);
    // In ascending order from 0, so a pose number is also its index in the result.
    const std::uint8_t poses[] = {0, 1, 2, 3, 4, 5, 6, 7};
    mascot_handles_build(poses, *all);
    return all;
  }();
  return *handles;
}

namespace {

struct HandleSlot {
  std::once_flag once;
  std::vector<EncodedImage> handles;
};

// The handles of one collection's pictures, made once: `first` is the slot of
// the collection's first picture, `sizes` their widths in order.
const std::vector<EncodedImage>& collection_handles(std::array<HandleSlot, art::logo_collections>& slots,
                                                    std::uint8_t collection, std::uint8_t first,
                                                    std::span<const std::uint32_t> sizes) {
  HandleSlot& s = slots[collection];
  // Threads that arrive during the first build wait for it; afterwards the list is only read, so
  // the reference can be shared without a lock.
  std::call_once(s.once, [&] {
    std::uint8_t slot = first;
    for (std::uint32_t width : sizes) s.handles.push_back(encoded(slot++, width, width));
  });
  return s.handles;
}

// Adds up the picture counts of the collections before this one: if the first two have 3 widths
// each, collection 2 starts 6 slots after first_logo_slot. Passing logo_collections gives the slot
// after the last logo, where icon_handles starts.
std::uint8_t logo_slot(std::uint8_t collection) {
  std::uint8_t slot = first_logo_slot;
  for (int c = 0; c < collection; ++c) slot += static_cast<std::uint8_t>(art::logo_widths(c).size());
  return slot;
}

}  // namespace

const std::vector<EncodedImage>& logo_handles(std::uint8_t collection) {
  static auto* slots = new std::array<HandleSlot, art::logo_collections>();
  // An unknown collection falls back to the first, before the number is used as an index.
  if (collection >= art::logo_collections) collection = 0;
  return collection_handles(*slots, collection, logo_slot(collection), art::logo_widths(collection));
}

const std::vector<EncodedImage>& icon_handles(std::uint8_t collection) {
  static auto* slots = new std::array<HandleSlot, art::logo_collections>();
  if (collection >= art::logo_collections) collection = 0;
  const auto first = static_cast<std::uint8_t>(logo_slot(art::logo_collections) + collection * art::icon_sizes.size());
  return collection_handles(*slots, collection, first, art::icon_sizes);
}

std::string_view login_backdrop_encoded() { return embedded_picture(0); }

// Decodes afresh and takes a new id on each call, so a caller should keep the picture. None when
// decoding fails.
std::optional<RgbaImage> login_backdrop_picture() {
  const std::string_view bytes = login_backdrop_encoded();
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  // The built-in backdrop is a JPEG: named so, only the JPEG reader is loaded.
  QImageReader reader(&buffer, "jpeg");
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  image.convertTo(QImage::Format_RGBA8888);  // in place: both are 4 bytes a pixel
  RgbaImage rgba{
      static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()), {}, next_image_id()};
  rgba.pixels.resize(std::size_t(rgba.width) * rgba.height * 4);
  // Copies by row because QImage may pad its rows, while RgbaImage is packed: at width 100, row 2
  // starts at byte 800.
  for (std::uint32_t y = 0; y < rgba.height; ++y) {
    const uchar* row = image.constScanLine(static_cast<int>(y));
    std::copy(row, row + rgba.width * 4, rgba.pixels.data() + std::size_t(y) * rgba.width * 4);
  }
  return rgba;
}

// Both frames are made on the first call, at that call's size; later sizes have no effect.
const PreviewTestFrames& preview_test_frames(std::uint32_t width, std::uint32_t height) {
  static const auto* frames = new PreviewTestFrames{
      make_image_handle(width, height, config::preview_pattern({width, height}, 230)),
      make_image_handle(width, height, config::preview_pattern({width, height}, 200)),
  };
  return *frames;
}

ImageHandle frame_placeholder() {
  static const auto* placeholder =
      new ImageHandle(make_image_handle(2, 2, {10, 12, 14, 255, 10, 12, 14, 255, 10, 12, 14, 255, 10, 12, 14, 255}));
  return *placeholder;
}

std::optional<ArtPictures> art_cache_get(ArtKind kind, const ArtId& id) { return art_row(kind).cache.get(id); }
bool art_cache_contains(ArtKind kind, const ArtId& id) { return art_row(kind).cache.contains(id); }
void art_cache_put(ArtKind kind, const ArtId& id, ArtPictures pictures) {
  art_row(kind).cache.put(id, std::move(pictures));
}
void art_cache_evict(ArtKind kind, const ArtId& id) { art_row(kind).cache.evict(id); }
std::size_t art_cache_size(ArtKind kind) { return art_row(kind).cache.size(); }

void art_cache_touch_and_trim(ArtKind kind, const std::set<ArtId>& visible) {
  ArtRow& row = art_row(kind);
  row.cache.touch_and_trim(visible, row.entry_bytes, row.budget);
}

void art_cache_clear() {
  for (ArtRow& row : art_rows()) row.cache.clear();
}

// Remembers only the last name. `draw` runs under the lock, so other callers wait for it, and it
// must not call qr_code_memo itself or it would deadlock.
ImageHandle qr_code_memo(std::string_view name, const std::function<ImageHandle(std::string_view)>& draw) {
  struct Memo {
    std::mutex lock;
    std::optional<std::pair<std::string, ImageHandle>> last;
  };
  static auto* memo = new Memo();
  std::lock_guard hold(memo->lock);
  if (memo->last && memo->last->first == name) return memo->last->second;
  ImageHandle picture = draw(name);
  memo->last.emplace(std::string(name), picture);
  return picture;
}

// `lock` guards both the queue and the flag. The flag starts true, so events sent before the
// receiver is taken wait in the queue.
struct DesktopEventReceiver::Shared {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<std::uint8_t> events;
  bool receiver_alive = true;
};

namespace {

struct DesktopChannel {
  std::shared_ptr<DesktopEventReceiver::Shared> shared = std::make_shared<DesktopEventReceiver::Shared>();
  std::mutex take_lock;
  bool taken = false;
};

DesktopChannel& desktop_channel() {
  static auto* channel = new DesktopChannel();
  return *channel;
}

}  // namespace

DesktopEventReceiver::DesktopEventReceiver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

// A receiver whose pointer was moved away has nothing to end. Otherwise the flag and the queue
// change under one lock, so a concurrent send is either cleared here or dropped by
// desktop_event_send.
DesktopEventReceiver::~DesktopEventReceiver() {
  if (!shared_) return;
  std::lock_guard hold(shared_->lock);
  shared_->receiver_alive = false;
  shared_->events.clear();
}

std::optional<std::uint8_t> DesktopEventReceiver::try_recv() {
  std::lock_guard hold(shared_->lock);
  if (shared_->events.empty()) return std::nullopt;
  std::uint8_t event = shared_->events.front();
  shared_->events.pop_front();
  return event;
}

std::uint8_t DesktopEventReceiver::recv() {
  std::unique_lock hold(shared_->lock);
  // The condition covers events queued before the wait and wakeups without an event.
  shared_->ready.wait(hold, [&] { return !shared_->events.empty(); });
  std::uint8_t event = shared_->events.front();
  shared_->events.pop_front();
  return event;
}

void desktop_event_send(std::uint8_t event) {
  auto& shared = *desktop_channel().shared;
  {
    std::lock_guard hold(shared.lock);
    if (!shared.receiver_alive) return;  // lost, as after the interface has gone
    shared.events.push_back(event);
  }
  // Notified after the lock is released, so the woken thread can take it at once.
  shared.ready.notify_one();
}

std::optional<DesktopEventReceiver> take_desktop_event_receiver() {
  DesktopChannel& channel = desktop_channel();
  std::lock_guard hold(channel.take_lock);
  if (channel.taken) return std::nullopt;
  // Never reset, so the process gets one receiver, even after that one is destroyed.
  channel.taken = true;
  return DesktopEventReceiver(channel.shared);
}

}  // namespace tegul::themes
