// A camera that shows bars moving across a grey field, in YUYV at 640 x 480
// and 30 frames a second, paced like a real one: each read waits for its
// frame's time.
#include <chrono>
#include <thread>
#include <vector>

#include "camera/camera.hpp"

namespace plat::camera {
namespace {

// Provides a camera system whose one camera draws its own frames. Opening gives a new
// PatternCamera whatever name, size or rate is asked for; start sizes the pixel store and sets the
// clock, and each read sleeps, advances the frame count and redraws that same store. Start must
// come before read, since drawing writes straight into the store.
constexpr std::uint32_t pattern_width = 640;
constexpr std::uint32_t pattern_height = 480;
constexpr auto frame_period = std::chrono::microseconds(33'333);

class PatternCamera final : public Camera {
public:
    Mode mode() const override { return {pattern_width, pattern_height, PixelFormat::yuyv}; }
    tl::expected<void, Error> start() override {
        next_ = std::chrono::steady_clock::now();
        pixels_.resize(std::size_t(pattern_width) * pattern_height * 2);
        return {};
    }
    tl::expected<RawFrame, Error> read() override {
        std::this_thread::sleep_until(next_);
        // Adding to the due time, not to the present time, keeps the pace from drifting; a late
        // reader gets overdue frames without waiting.
        next_ += frame_period;
        ++frame_;
        for (std::uint32_t y = 0; y < pattern_height; ++y) {
            std::uint8_t *row = pixels_.data() + std::size_t(y) * pattern_width * 2;
            for (std::uint32_t x = 0; x < pattern_width; ++x) {
                // Bars are 40 pixels wide and move 4 pixels left a frame: at x = 0, frame 9 gives
                // 36 / 40 = 0 and luma 60, frame 10 gives 40 / 40 = 1 and luma 200.
                row[x * 2] = ((x + frame_ * 4) / 40) % 2 != 0 ? 200 : 60; // luma
                row[x * 2 + 1] = 128;                                    // no colour
            }
        }
        return RawFrame{pixels_.data(), pixels_.size(), pattern_width, pattern_height, PixelFormat::yuyv};
    }
    void stop() override { pixels_ = {}; }

private:
    std::vector<std::uint8_t> pixels_;
    std::chrono::steady_clock::time_point next_;
    std::uint32_t frame_ = 0;
};

class PatternCameras final : public CameraSystem {
public:
    tl::expected<std::vector<CameraInfo>, Error> list() override {
        return std::vector<CameraInfo>{{"Test pattern", "test-pattern", 0}};
    }
    tl::expected<std::unique_ptr<Camera>, Error> open(const std::string &, std::uint32_t, std::uint32_t,
                                                      std::uint32_t) override {
        return std::unique_ptr<Camera>(std::make_unique<PatternCamera>());
    }
};

} // namespace

std::shared_ptr<CameraSystem> test_pattern_cameras() { return std::make_shared<PatternCameras>(); }

} // namespace plat::camera
