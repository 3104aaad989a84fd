#pragma once
// The voice mixer: a short buffer per remote voice that absorbs its jitter,
// summed once per 10 ms cycle with the volume the user chose for that person.
// Used by the audio engine's thread alone.

#include <compare>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>

#include "runtime/clock.hpp"

namespace tegul::calls {

// A remote voice: the participant and whether it is the sound of a screen share.
struct SourceKey {
  std::string identity;
  bool screen = false;
  friend auto operator<=>(const SourceKey&, const SourceKey&) = default;
  friend bool operator==(const SourceKey&, const SourceKey&) = default;
};

using VolumeMap = std::map<SourceKey, std::uint16_t>;  // percent

inline constexpr std::size_t mixer_max_sources = 16;
inline constexpr std::size_t mixer_buffer_samples = 3840;  // 80 ms at 48 kHz

class VoiceMixer {
 public:
  // Adds one received frame to its voice. A 17th voice is dropped; a buffer
  // that would pass 80 ms is emptied first and counted.
  void push(const SourceKey& key, std::span<const std::int16_t> samples, plat::rt::Instant now);
  // Zeroes `frame` and adds one frame of every voice. Voices silent for 2 s
  // are forgotten.
  void mix(std::span<std::int32_t> frame, plat::rt::Instant now);
  void set_volumes(VolumeMap volumes) { volumes_ = std::move(volumes); }

  std::uint64_t overflow_resets() const { return overflow_resets_; }
  std::size_t source_count() const { return sources_.size(); }
  // Samples waiting for a voice (0 for an unknown one).
  std::size_t buffered(const SourceKey& key) const;

 private:
  struct VoiceBuffer {
    std::deque<std::int16_t> samples;
    plat::rt::Instant last_push;
  };
  std::map<SourceKey, VoiceBuffer> sources_;
  VolumeMap volumes_;
  std::uint64_t overflow_resets_ = 0;
};

}  // namespace tegul::calls
