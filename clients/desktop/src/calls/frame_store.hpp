#pragma once
// Where decoded video waits between the tasks that read video tracks and
// the call snapshot: the newest unconverted frame of every track, and the
// converted picture of every track, sized for the call views. Shared by the
// call task and its video readers; the pending map is always locked before
// the frames map.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "calls/media_room.hpp"
#include "calls/records.hpp"

namespace tegul::calls {

struct FrameMeta {
  std::string key;  // the track id
  std::string identity;
  std::string name;
  bool is_screen = false;
  bool is_local = false;
};

inline constexpr std::size_t frame_store_max_tracks = 8;

class FrameStore {
 public:
  explicit FrameStore(bool mirror);
  // The pool stops counting the store's tracks as its users, so once no
  // stream is shown it keeps no buffer.
  ~FrameStore();
  FrameStore(const FrameStore&) = delete;
  FrameStore& operator=(const FrameStore&) = delete;

  // The newest frame of a track waits here; an older one still waiting is dropped.
  void store_pending(VideoFrame frame, const FrameMeta& meta);
  // Whether any frame waits for conversion.
  bool has_pending() const;
  // Converts the waiting frames and gives the picture of every track, by key.
  std::vector<VideoFrameEntry> collect();
  void remove_track(const std::string& key);
  // Hiding turns the own screen share's picture into the placeholder at once.
  void set_own_share_hidden(bool hidden);
  void set_mirror(bool mirror) { mirror_.store(mirror); }
  // The box each track is shown in, in pixels, by key: its frames are
  // fitted to it rather than to the tile size of a camera or a screen.
  void set_shown_sizes(std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> sizes);

 private:
  struct Pending {
    VideoFrame frame;
    FrameMeta meta;
  };
  void insert(const FrameMeta& meta, tk::Image image, std::optional<tk::Image> mirrored);

  mutable std::mutex pending_lock_;
  std::map<std::string, Pending> pending_;
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> shown_sizes_;  // under the pending lock
  I420Frame scaled_;  // under the pending lock: where frames are scaled before conversion
  std::mutex frames_lock_;
  std::map<std::string, VideoFrameEntry> frames_;
  std::atomic<bool> own_share_hidden_{false};
  std::atomic<bool> mirror_;
};

// Mirrors whole RGBA rows of `width` pixels in place; a trailing partial row
// and pictures narrower than 2 pixels are left alone.
void mirror_frame(std::uint8_t* pixels, std::size_t length, std::uint32_t width);

}  // namespace tegul::calls
