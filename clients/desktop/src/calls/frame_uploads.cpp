/*
 * Decides which video frame of each track is uploaded next and which one its tiles draw meanwhile.
 * sync_frame_uploads takes each snapshot's tiles, starts an upload where none is in flight and
 * puts the last uploaded picture back into the tile. frame_allocated takes each result, makes that
 * frame the shown one and may return the next to upload. feed_frames then passes on the pictures
 * left in the tiles, so it has to run after them.
 */
#include "calls/frame_uploads.hpp"

#include <algorithm>
#include <unordered_set>

#include "calls/stage.hpp"

namespace tegul::calls {

namespace {

// Compares image ids, not pixels; a key without an entry counts as different.
bool same_frame(const std::unordered_map<std::string, tk::Image>& map, const std::string& key, const tk::Image& image) {
  auto found = map.find(key);
  return found != map.end() && found->second.id() == image.id();
}

template <class Map>
void keep_only(Map& map, const std::unordered_set<std::string>& keys) {
  std::erase_if(map, [&](const auto& entry) { return !keys.contains(entry.first); });
}

}  // namespace

// The caller has to upload each returned frame and report the result to frame_allocated, even on
// failure: until then the pending entry holds back the track's later frames.
std::vector<std::pair<std::string, tk::Image>> sync_frame_uploads(FrameUploads& frames,
                                                                  std::vector<VideoFrameEntry>& tiles) {
  std::unordered_set<std::string> keys;
  for (const VideoFrameEntry& tile : tiles) keys.insert(tile.key);
  keep_only(frames.shown, keys);
  keep_only(frames.allocations, keys);
  keep_only(frames.pending, keys);
  keep_only(frames.latest, keys);
  keep_only(frames.held_for_popout, keys);
  std::vector<std::pair<std::string, tk::Image>> uploads;
  for (VideoFrameEntry& tile : tiles) {
    const bool settled = same_frame(frames.shown, tile.key, tile.image) || same_frame(frames.pending, tile.key, tile.image);
    // Recorded before the tile's image is replaced below, and also when no upload starts. If A is
    // in flight while B and then C arrive, only C remains here, and it follows A.
    frames.latest.insert_or_assign(tile.key, tile.image);
    if (!settled && !frames.pending.contains(tile.key)) {
      frames.pending.insert_or_assign(tile.key, tile.image);
      uploads.emplace_back(tile.key, tile.image);
    }
    // Before the first upload finishes there is no shown picture, and the tile keeps its own
    // image.
    if (auto shown = frames.shown.find(tile.key); shown != frames.shown.end()) tile.image = shown->second;
  }
  return uploads;
}

std::optional<tk::Image> frame_allocated(FrameUploads& frames, const std::string& key, const tk::Image& uploaded,
                                         std::optional<tk::Allocation> allocation, bool shown_in_popout) {
  // A result for a frame no longer waited for: its allocation goes with it.
  if (!same_frame(frames.pending, key, uploaded)) return std::nullopt;
  frames.pending.erase(key);
  auto shown = frames.shown.find(key);
  // The old picture is saved before it is overwritten below, and only if it still has its pixels,
  // which a light copy lacks.
  if (shown_in_popout && shown != frames.shown.end() && !shown->second.is_light()) {
    frames.held_for_popout.insert_or_assign(key, shown->second);
  } else {
    frames.held_for_popout.erase(key);
  }
  if (allocation) {
    frames.shown.insert_or_assign(key, shown_in_popout ? uploaded : uploaded.light_copy());
    frames.allocations.insert_or_assign(key, std::move(*allocation));
  } else {
    // The renderer uploads the frame itself when it draws it.
    frames.shown.insert_or_assign(key, uploaded);
    frames.allocations.erase(key);
  }
  auto latest = frames.latest.find(key);
  if (latest == frames.latest.end() || latest->second.id() == uploaded.id()) return std::nullopt;
  // Marked as in flight before it is returned, so the next sync does not start a second upload for
  // the track.
  frames.pending.insert_or_assign(key, latest->second);
  return latest->second;
}

// Changes an existing feed in place, so holders of its pointer see the new picture; show is called
// only when the id changed.
void feed_frames(FrameUploads& frames, const std::vector<VideoFrameEntry>& tiles) {
  std::unordered_set<std::string> keys;
  for (const VideoFrameEntry& tile : tiles) {
    keys.insert(tile.key);
    auto& feed = frames.feeds[tile.key];
    if (!feed) feed = std::make_shared<tk::ImageFeed>(tile.image);
    else if (feed->image().id() != tile.image.id()) feed->show(tile.image);
  }
  keep_only(frames.feeds, keys);
}

std::shared_ptr<const tk::ImageFeed> frame_feed(const FrameUploads& frames, const std::string& key) {
  auto found = frames.feeds.find(key);
  if (found == frames.feeds.end()) return nullptr;
  return found->second;
}

// Track key, identity and stream kind must all match on the same tile.
bool tile_shown_in_popout(const std::vector<VideoFrameEntry>& tiles, const std::string& key, const StreamKey& stream) {
  return std::any_of(tiles.begin(), tiles.end(), [&](const VideoFrameEntry& tile) {
    return tile.key == key && tile.identity == stream.identity &&
           (tile.is_screen ? screen_stream : camera_stream) == stream.kind;
  });
}

}  // namespace tegul::calls
