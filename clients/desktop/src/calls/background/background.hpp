#pragma once
// The camera background effect: the user's own camera picture is changed
// before it leaves the device, the surroundings blurred or replaced by a
// colour backdrop, the person kept where the segmentation network finds
// them. The network runs on a worker thread, "tegul-fundo", at most every
// 90 ms; every camera frame is composed with the newest mask. When an effect
// is chosen but cannot work, the frame is refused, so the real background is
// never sent.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "calls/background/segmenter.hpp"
#include "calls/capture.hpp"
#include "runtime/clock.hpp"

namespace tegul::calls {

// Scratch buffers reused from frame to frame.
struct BackgroundScratch {
  std::vector<std::uint8_t> small;
  std::vector<std::uint8_t> temp;
};

// Applies `effect` (0-7 backdrops, 8 off, 9 light blur, 10 strong blur; any
// other value is off) to the frame in place, with the mask when there is one.
void compose_background_frame(BackgroundScratch& scratch, std::span<std::uint8_t> frame, std::uint32_t width,
                              std::uint32_t height, const Mask* mask, std::uint8_t effect);
void blur_background_frame(BackgroundScratch& scratch, std::span<std::uint8_t> frame, std::uint32_t width,
                           std::uint32_t height, const Mask* mask, std::uint32_t factor, std::uint32_t radius);

using SegmenterFactory = std::function<tl::expected<std::unique_ptr<Segmenter>, std::string>()>;

// One run of the camera's background effect, owned by the camera capture.
class BackgroundPipeline {
 public:
  BackgroundPipeline(std::shared_ptr<BackgroundControl> control, SegmenterFactory segmenters = segmenter_load,
                     plat::rt::Clock* clock = nullptr);
  ~BackgroundPipeline();
  BackgroundPipeline(const BackgroundPipeline&) = delete;
  BackgroundPipeline& operator=(const BackgroundPipeline&) = delete;

  // Changes the frame (RGBA, exactly width x height x 4 bytes) in place; a
  // failure text means the camera must stop.
  tl::expected<void, std::string> frame(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

  // For tests: whether a worker runs and the newest mask.
  bool worker_running() const;
  std::shared_ptr<const Mask> newest_mask() const;

  struct Worker;

 private:
  std::shared_ptr<BackgroundControl> control_;
  SegmenterFactory segmenters_;
  plat::rt::Clock* clock_;
  std::shared_ptr<Worker> worker_;
  BackgroundScratch scratch_;
  std::optional<plat::rt::Instant> last_submit_;
};

}  // namespace tegul::calls
