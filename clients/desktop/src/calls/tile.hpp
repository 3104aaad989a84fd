#pragma once
// A video tile of a call: the record made for each track the client shows,
// and the size its picture is fitted to.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "calls/records.hpp"

namespace tegul::calls {

// The call engine's description of one video track.
struct TrackInfo {
  std::string track_id;  // also the key of the track's tile
  std::string identity;  // of the participant who publishes it
  std::string name;      // shown for that participant ("Você" for the own tracks)
  bool screen = false;   // a screen share rather than a camera
  bool own = false;      // published by this client
  friend bool operator==(const TrackInfo&, const TrackInfo&) = default;
};

// A tile showing `image` for the track, with an empty mirrored slot.
VideoFrameEntry call_tile_new(const TrackInfo& info, tk::Image image);

// The picture size of a frame of that size: fitted into 1920 × 1080 for a
// screen share or 640 × 360 for a camera, never enlarged, each side even
// and at least 2. None for a frame outside 1..7680 × 1..4320.
std::optional<std::pair<std::uint32_t, std::uint32_t>> call_tile_size(std::uint32_t width, std::uint32_t height,
                                                                      bool screen);
// The picture size of a frame fitted whole into the box a tile shows it in
// (at most 3840 × 2160), larger or smaller, each side even and at least 2:
// the light renderer then draws it as it is. None for a frame outside
// 1..7680 × 1..4320 or a box under 2 × 2.
std::optional<std::pair<std::uint32_t, std::uint32_t>> call_tile_size_within(std::uint32_t width, std::uint32_t height,
                                                                             std::uint32_t box_width,
                                                                             std::uint32_t box_height);

}  // namespace tegul::calls
