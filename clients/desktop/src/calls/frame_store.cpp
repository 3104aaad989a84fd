/*
 * Turns the waiting I420 frames of the video tracks into RGBA pictures fitted to where they are
 * shown. store_pending only parks a frame under its track key; the scaling, colour conversion,
 * mirroring and turning happen in collect, which then copies out the current pictures. The pending
 * lock is held through the whole conversion, the frames lock only while finished pictures are read
 * or changed. Each entry added to frames_ counts as one user of the frame pool until the entry or
 * the store goes.
 */
#include "calls/frame_store.hpp"

#include <algorithm>

#include "calls/frame_pool.hpp"
#include "calls/tile.hpp"
#include "libs/yuv.hpp"

namespace tegul::calls {

namespace {

using plat::libs::yuv;

// Pixels from the pool that go back to it when the last picture lets go.
std::shared_ptr<const std::vector<std::uint8_t>> pooled(FrameBuffer buffer) {
  // The size has to be read here, since the next line moves the buffer's contents away.
  frame_pool_note_taken(buffer.size());
  return std::shared_ptr<const std::vector<std::uint8_t>>(new FrameBuffer(std::move(buffer)), [](const FrameBuffer* b) {
    // The vector was created non-const above, so casting the const away to move its storage out is
    // allowed.
    frame_pool_return(std::move(*const_cast<FrameBuffer*>(b)));
    delete b;
  });
}

// The I420 frame scaled to tw x th (through `scaled`, whose room is kept for
// the next frame) and converted to bytes R, G, B, A.
void convert(const I420Frame& f, std::uint32_t tw, std::uint32_t th, I420Frame& scaled, std::uint8_t* out) {
  const I420Frame* src = &f;
  if (tw != f.width || th != f.height) {
    // Every pixel is written over by the scaling.
    scaled.width = tw;
    scaled.height = th;
    scaled.y.resize(std::size_t(tw) * th);
    // Chroma sides round up, so a 427 x 240 target gets 214 x 120 planes.
    scaled.u.resize(std::size_t(scaled.chroma_width()) * scaled.chroma_height());
    scaled.v.resize(scaled.u.size());
    yuv().I420Scale(f.y.data(), int(f.width), f.u.data(), int(f.chroma_width()), f.v.data(), int(f.chroma_width()),
                    int(f.width), int(f.height), scaled.y.data(), int(tw), scaled.u.data(), int(scaled.chroma_width()),
                    scaled.v.data(), int(scaled.chroma_width()), int(tw), int(th), libyuv::kFilterBox);
    src = &scaled;
  }
  // libyuv's "ABGR" stores the bytes R, G, B, A.
  yuv().I420ToABGR(src->y.data(), int(src->width), src->u.data(), int(src->chroma_width()), src->v.data(),
                   int(src->chroma_width()), out, int(tw * 4), int(tw), int(th));
}

}  // namespace

// Gives a black picture: luma 16 with both chroma planes at the neutral 128 is black in
// limited-range YUV. Odd sides round up, so a 5 x 3 picture gets 3 x 2 chroma planes.
I420Frame I420Frame::blank(std::uint32_t width, std::uint32_t height) {
  I420Frame f;
  f.width = width;
  f.height = height;
  f.y.assign(std::size_t(width) * height, 16);
  f.u.assign(std::size_t(f.chroma_width()) * f.chroma_height(), 128);
  f.v.assign(std::size_t(f.chroma_width()) * f.chroma_height(), 128);
  return f;
}

void mirror_frame(std::uint8_t* pixels, std::size_t length, std::uint32_t width) {
  // A width of 0 would also make the row 0 bytes long, and the loop below would never advance.
  if (width < 2) return;
  const std::size_t row = std::size_t(width) * 4;
  for (std::size_t start = 0; start + row <= length; start += row) {
    auto* p = reinterpret_cast<std::uint32_t*>(pixels + start);
    // Swapping whole 32-bit pixels keeps the channel order. With width 5 the pairs are 0-4 and
    // 1-3, and pixel 2 stays in place.
    for (std::uint32_t i = 0; i < width / 2; ++i) std::swap(p[i], p[width - 1 - i]);
  }
}

FrameStore::FrameStore(bool mirror) : mirror_(mirror) {}

FrameStore::~FrameStore() {
  for (std::size_t track = 0; track < frames_.size(); ++track) frame_pool_remove_user();
}

// Waits while collect is converting, because collect holds the same lock throughout.
void FrameStore::store_pending(VideoFrame frame, const FrameMeta& meta) {
  std::lock_guard guard(pending_lock_);
  pending_[meta.key] = Pending{std::move(frame), meta};
}

bool FrameStore::has_pending() const {
  std::lock_guard guard(pending_lock_);
  return !pending_.empty();
}

// Takes the frames lock itself, so a caller must not hold it already: std::mutex is not recursive.
void FrameStore::insert(const FrameMeta& meta, tk::Image image, std::optional<tk::Image> mirrored) {
  std::lock_guard guard(frames_lock_);
  auto it = frames_.find(meta.key);
  if (it == frames_.end()) {
    // The limit stops new keys only; with eight tracks stored, those eight still get their new
    // pictures.
    if (frames_.size() >= frame_store_max_tracks) return;
    frame_pool_add_user();
  }
  frames_[meta.key] = VideoFrameEntry{std::move(image), std::move(mirrored), meta.key, meta.identity, meta.name,
                                      meta.is_screen, meta.is_local};
}

std::vector<VideoFrameEntry> FrameStore::collect() {
  {
    // Held until every waiting frame is converted. It guards scaled_ and shown_sizes_, and it
    // keeps remove_track from running halfway, after which insert would bring the removed track
    // back.
    std::lock_guard pending_guard(pending_lock_);
    auto waiting = std::move(pending_);
    // A moved-from map is valid but its contents are unspecified, so it is emptied explicitly.
    pending_.clear();
    for (auto& [key, p] : waiting) {
      const FrameMeta& meta = p.meta;
      if (meta.is_screen && meta.is_local && own_share_hidden_.load()) {
        std::lock_guard guard(frames_lock_);
        // A hidden share still gets an entry, so its track is listed, but its pixels are never
        // converted. An existing entry is left as it is.
        if (!frames_.contains(key) && frames_.size() < frame_store_max_tracks) {
          frames_[key] = VideoFrameEntry{placeholder_frame(), std::nullopt, meta.key, meta.identity, meta.name,
                                         meta.is_screen, meta.is_local};
          frame_pool_add_user();
        }
        continue;
      }
      if (!p.frame.buffer || plat::libs::yuv_library() == nullptr) continue;  // none is drawn without libyuv
      const I420Frame& f = *p.frame.buffer;
      const std::uint32_t w = f.width, h = f.height;
      const int rotation = p.frame.rotation;
      // A frame turned a quarter is fitted to its box turned too.
      const bool across = rotation == 90 || rotation == 270;
      const auto box = shown_sizes_.find(key);
      // The box is in screen orientation while w and h are from before turning. For a 1280 x 720
      // frame turned 90 degrees and shown in a 360 x 640 box, the limits passed are 640 x 360.
      auto fitted = box == shown_sizes_.end()
                        ? call_tile_size(w, h, meta.is_screen)  // none outside 1..7680 x 1..4320
                        : call_tile_size_within(w, h, across ? box->second.second : box->second.first,
                                                across ? box->second.first : box->second.second);
      // The frame is dropped, and a picture the track already has stays in place.
      if (!fitted) continue;
      const auto [tw, th] = *fitted;
      FrameBuffer buffer = frame_pool_take(std::size_t(tw) * 4 * th);
      convert(f, tw, th, scaled_, buffer.data());
      // The own camera is shown mirrored only: its one picture is both.
      std::optional<tk::Image> mirrored;
      if (rotation == 0 && !meta.is_screen && meta.is_local && mirror_.load()) {
        mirror_frame(buffer.data(), buffer.size(), tw);
        mirrored = tk::Image::from_opaque_rgba(tw, th, pooled(std::move(buffer)));
      }
      std::optional<tk::Image> image;
      if (mirrored) {
        image = *mirrored;
      } else if (rotation != 0) {
        const bool quarter = rotation == 90 || rotation == 270;
        // A quarter turn swaps the sides: 640 x 360 becomes 360 x 640, and the output stride goes
        // from 2560 to 1440 bytes. The byte count stays the same, so `turned` can take the size of
        // `buffer`.
        const std::uint32_t dw = quarter ? th : tw, dh = quarter ? tw : th;
        std::vector<std::uint8_t> turned(buffer.size());
        libyuv::RotationMode mode = rotation == 90    ? libyuv::kRotate90
                                    : rotation == 180 ? libyuv::kRotate180
                                                      : libyuv::kRotate270;
        yuv().ARGBRotate(buffer.data(), int(tw * 4), turned.data(), int(dw * 4), int(tw), int(th), mode);
        image = tk::Image::from_rgba(dw, dh, std::move(turned));
      } else {
        image = tk::Image::from_opaque_rgba(tw, th, pooled(std::move(buffer)));
      }
      insert(meta, std::move(*image), std::move(mirrored));
    }
  }
  // The pending lock is already released here, so new frames can be parked while the entries are
  // copied.
  std::lock_guard guard(frames_lock_);
  std::vector<VideoFrameEntry> out;
  out.reserve(frames_.size());
  for (auto& [key, entry] : frames_) out.push_back(entry);
  return out;
}

// Replaces the whole map: a track left out goes back to call_tile_size. Only frames converted
// afterwards use the new boxes; finished pictures are not resized.
void FrameStore::set_shown_sizes(std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> sizes) {
  std::lock_guard guard(pending_lock_);
  shown_sizes_ = std::move(sizes);
}

// Drops the waiting frame as well as the picture, otherwise the next collect would add the track
// again.
void FrameStore::remove_track(const std::string& key) {
  bool removed = false;
  std::optional<VideoFrameEntry> entry;
  {
    std::lock_guard pending_guard(pending_lock_);
    pending_.erase(key);
    std::lock_guard guard(frames_lock_);
    auto it = frames_.find(key);
    if (it != frames_.end()) {
      // Moved out so that the picture is let go at the end of the function, after both locks are
      // released; letting go of the last handle may run the pool's deleter.
      entry = std::move(it->second);
      frames_.erase(it);
      removed = true;
    }
  }
  // Only a stored track was counted as a pool user, so removing an unknown key must not lower the
  // count.
  if (removed) frame_pool_remove_user();
}

void FrameStore::set_own_share_hidden(bool hidden) {
  own_share_hidden_.store(hidden);
  // Showing the share again needs no work here, since its next converted frame replaces the
  // placeholder.
  if (!hidden) return;
  std::lock_guard guard(frames_lock_);
  for (auto& [key, entry] : frames_) {
    if (entry.is_screen && entry.is_local) entry.image = placeholder_frame();
  }
}

}  // namespace tegul::calls
