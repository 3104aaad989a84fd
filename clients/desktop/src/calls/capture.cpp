/*
 * Turns background effects into bytes, guards the shared effect and its status with one lock, and
 * sizes new video sources.
 */
#include "calls/capture.hpp"

#include <algorithm>

namespace tegul::calls {

std::uint8_t effect_value(const settings::Effect& effect) {
  switch (effect.kind) {
    case settings::Effect::Kind::off: return effect_off;
    case settings::Effect::Kind::blur_light: return 9;
    case settings::Effect::Kind::blur_strong: return 10;
    case settings::Effect::Kind::backdrop: return static_cast<std::uint8_t>(effect.backdrop);
  }
  return effect_off;
}

std::uint8_t background_effect_get(BackgroundControl& control) {
  std::lock_guard guard(control.lock);
  return control.effect;
}

void background_effect_set(BackgroundControl& control, std::uint8_t effect) {
  std::lock_guard guard(control.lock);
  control.effect = effect;
  // Effect and status change under the same lock, so no reader sees a new effect with the old
  // status.
  control.status = BackgroundStatus{effect == effect_off ? BackgroundStatus::Kind::idle : BackgroundStatus::Kind::starting, {}};
}

void background_status_set(BackgroundControl& control, BackgroundStatus status) {
  std::lock_guard guard(control.lock);
  control.status = std::move(status);
}

BackgroundStatus background_worker_status(BackgroundControl& control) {
  std::lock_guard guard(control.lock);
  return control.status;
}

// Scales 1920 x 1080 by the height limit and never enlarges: 540 gives 960 x 540.
std::pair<std::uint32_t, std::uint32_t> video_source_size(const CaptureTarget& target, std::uint32_t height_limit) {
  if (target.kind == CaptureTarget::Kind::camera) return {640, 480};
  double p = std::min(std::min<std::uint32_t>(height_limit, 1080) / 1080.0, 1.0);
  auto side = [](double v) {
    // Clears the lowest bit so sides are even, with a floor of 2: 135 becomes 134, and a limit of
    // 0 gives 2 x 2.
    auto n = static_cast<std::uint32_t>(v) & ~1u;
    return n < 3 ? 2u : n;
  };
  return {side(1920 * p), side(1080 * p)};
}

}  // namespace tegul::calls
