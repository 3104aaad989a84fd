// The network's output as a mask, and masks over time. Built once for the
// program and for the background module.

#include <algorithm>
#include <cmath>

#include "calls/background/segmenter.hpp"

namespace tegul::calls {

Mask mask_from_output(std::span<const float> values) {
  Mask mask(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    float v = values[i];
    if (std::isnan(v)) {
      mask[i] = 0;
      continue;
    }
    float scaled = std::clamp(std::clamp(v, 0.0f, 1.0f) * 255.0f, 0.0f, 255.0f);
    mask[i] = static_cast<std::uint8_t>(scaled);
  }
  return mask;
}

Mask smooth_masks(const Mask& previous, const Mask& fresh) {
  if (previous.empty()) return fresh;
  Mask out = fresh;
  const std::size_t n = std::min(previous.size(), fresh.size());
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(previous[i] * 96 + fresh[i] * 160) >> 8);
  }
  return out;
}

}  // namespace tegul::calls
