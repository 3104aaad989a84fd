#pragma once
// The video frames on their way to the screen: each track uploads at most
// one frame at a time, the newest frame waiting is uploaded next (the ones
// between are skipped), and the tiles keep showing the last uploaded frame
// until the next one is ready. An uploaded frame is kept by its allocation,
// so the tile holds a copy without pixels; the track shown in the pop-out
// window keeps its pixels, and its previous frame, since that window draws
// on its own. Each track's feed shows what its tiles draw, so a tile built
// once draws every new frame without being built or laid out again.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calls/records.hpp"
#include "tk/image.hpp"

namespace tegul::calls {

struct FrameUploads {
  std::unordered_map<std::string, tk::Image> shown;    // what the tiles draw
  std::unordered_map<std::string, tk::Allocation> allocations;  // keeps the shown frame uploaded
  std::unordered_map<std::string, tk::Image> pending;  // the upload in flight
  std::unordered_map<std::string, tk::Image> latest;   // the newest frame reported
  std::unordered_map<std::string, tk::Image> held_for_popout;  // the pop-out track's previous frame
  std::unordered_map<std::string, std::shared_ptr<tk::ImageFeed>> feeds;  // kept while the track lasts
};

// On each snapshot: forgets the tracks that went, gives the frames to upload
// now and lets every tile draw its last uploaded frame.
std::vector<std::pair<std::string, tk::Image>> sync_frame_uploads(FrameUploads& frames,
                                                                  std::vector<VideoFrameEntry>& tiles);

// One upload finished (without an allocation when it failed): the next frame
// of that track to upload, if one waits.
std::optional<tk::Image> frame_allocated(FrameUploads& frames, const std::string& key, const tk::Image& uploaded,
                                         std::optional<tk::Allocation> allocation, bool shown_in_popout);

// Every track's feed shows the frame its tiles draw now (after the two
// above, in the rich graphics mode); the feeds of tracks that went go.
void feed_frames(FrameUploads& frames, const std::vector<VideoFrameEntry>& tiles);
// The track's feed; none before the track's first frame.
std::shared_ptr<const tk::ImageFeed> frame_feed(const FrameUploads& frames, const std::string& key);

// Whether a tile of that track shows the stream.
bool tile_shown_in_popout(const std::vector<VideoFrameEntry>& tiles, const std::string& key, const StreamKey& stream);

}  // namespace tegul::calls
