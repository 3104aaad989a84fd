#pragma once
// The process-wide pool of RGBA frame buffers of the shown video streams:
// buffers are kept after their frames are dropped and handed out again for
// frames of the same size, so steady streams stop allocating, each stream
// at its own size. Up to sixteen buffers (two for each of eight streams)
// and at most two full-HD frames' worth of bytes are kept; past either, the
// buffers kept longest go first, so a size no longer shown makes way for
// the ones that are. While no stream is shown nothing is kept. The pool also
// counts the bytes held by frames in use.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tegul::calls {

using FrameBuffer = std::vector<std::uint8_t>;

inline constexpr std::size_t frame_pool_max_parked = 16;
inline constexpr std::size_t frame_pool_max_bytes = 16'588'800;  // two 1920 x 1080 RGBA frames

void frame_pool_add_user();
// Never below 0; when no user is left the parked buffers are freed.
void frame_pool_remove_user();

// A buffer of exactly `length` bytes: a parked one of that length (stale
// contents) while the pool has users, else a new zeroed one. The caller adds
// the length to the in-frames count with frame_pool_note_taken.
FrameBuffer frame_pool_take(std::size_t length);
void frame_pool_note_taken(std::size_t length);
// The last holder of a frame's picture gives its buffer back; it is kept
// while the pool has users, unless it alone is over the byte limit.
void frame_pool_return(FrameBuffer buffer);

struct FramePoolStats {
  std::uint64_t in_frames = 0;  // bytes held by frames in use
  std::uint64_t parked = 0;     // bytes of the parked buffers
};
FramePoolStats frame_pool_stats();

}  // namespace tegul::calls
