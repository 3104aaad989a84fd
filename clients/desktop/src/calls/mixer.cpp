/*
 * Queues received samples per voice in push and sums them into one frame in mix. Both take the
 * current time from the caller, and mix uses it to drop voices that have gone quiet.
 */
#include "calls/mixer.hpp"

#include <algorithm>
#include <chrono>

namespace tegul::calls {

void VoiceMixer::push(const SourceKey& key, std::span<const std::int16_t> samples, plat::rt::Instant now) {
  auto it = sources_.find(key);
  if (it == sources_.end()) {
    if (sources_.size() >= mixer_max_sources) return;
    it = sources_.emplace(key, VoiceBuffer{}).first;
  }
  VoiceBuffer& buffer = it->second;
  buffer.last_push = now;
  // With 3600 samples waiting, a push of 480 would make 4080, so the old ones go and 480 remain.
  if (buffer.samples.size() + samples.size() > mixer_buffer_samples) {
    buffer.samples.clear();
    ++overflow_resets_;
  }
  // Cuts only a push longer than the whole buffer, keeping its first 3840 samples.
  std::size_t take = std::min(samples.size(), mixer_buffer_samples - buffer.samples.size());
  buffer.samples.insert(buffer.samples.end(), samples.begin(), samples.begin() + take);
}

void VoiceMixer::mix(std::span<std::int32_t> frame, plat::rt::Instant now) {
  std::fill(frame.begin(), frame.end(), 0);
  std::erase_if(sources_, [now](const auto& entry) {
    const VoiceBuffer& b = entry.second;
    return b.samples.empty() && now.since_start - b.last_push.since_start >= std::chrono::seconds(2);
  });
  for (auto& [key, buffer] : sources_) {
    auto found = volumes_.find(key);
    std::int32_t volume = found == volumes_.end() ? 100 : std::min<std::int32_t>(found->second, 200);
    std::size_t n = std::min(frame.size(), buffer.samples.size());
    if (volume > 0) {
      // A sample of 1000 at volume 150 adds 1500. Sums are not clamped to 16 bits here; 16 voices
      // at 200 percent still fit in 32 bits.
      for (std::size_t i = 0; i < n; ++i) frame[i] += buffer.samples[i] * volume / 100;
    }
    // A silenced voice is still drained, so it does not fall behind.
    buffer.samples.erase(buffer.samples.begin(), buffer.samples.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

std::size_t VoiceMixer::buffered(const SourceKey& key) const {
  auto it = sources_.find(key);
  return it == sources_.end() ? 0 : it->second.samples.size();
}

}  // namespace tegul::calls
