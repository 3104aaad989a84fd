#pragma once
// Cameras: listing them, opening one in the format closest to a wanted size,
// reading frames in the camera's own pixel format, and turning a frame into
// RGBA. The system form speaks Video4Linux2; tests use fakes of their own
// through the same interface.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace plat::camera {

enum class PixelFormat : std::uint8_t { mjpeg, yuyv, nv12, rgb, bgr, grey };

struct CameraInfo {
    std::string name;
    std::string id; // the device's identifying text, may be empty
    std::uint32_t index = 0;
    friend bool operator==(const CameraInfo &, const CameraInfo &) = default;
};

struct Mode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelFormat format = PixelFormat::yuyv;
    friend bool operator==(const Mode &, const Mode &) = default;
};

// One frame as the camera gave it; valid until the next read.
struct RawFrame {
    const std::uint8_t *data = nullptr;
    std::size_t length = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelFormat format = PixelFormat::yuyv;
};

enum class Error : std::uint8_t { list, unavailable, stream, read, decode };

class Camera {
public:
    virtual ~Camera() = default;
    virtual Mode mode() const = 0;
    virtual tl::expected<void, Error> start() = 0;
    // Waits for the next frame.
    virtual tl::expected<RawFrame, Error> read() = 0;
    virtual void stop() = 0;
};

class CameraSystem {
public:
    virtual ~CameraSystem() = default;
    virtual tl::expected<std::vector<CameraInfo>, Error> list() = 0;
    // The camera named by its id text or its index, in the mode closest to
    // `wanted` (by the sum of the squared width and height differences) among
    // the formats it offers.
    virtual tl::expected<std::unique_ptr<Camera>, Error> open(const std::string &camera, std::uint32_t wanted_width,
                                                              std::uint32_t wanted_height, std::uint32_t fps) = 0;
};

// The mode closest to the wanted size among `modes` (the first of equals).
std::optional<Mode> closest_mode(const std::vector<Mode> &modes, std::uint32_t width, std::uint32_t height);

// The frame as RGBA (width x height x 4 bytes). An MJPEG buffer over
// `max_jpeg_bytes`, a picture over the size limit, or data that does not
// decode is refused.
tl::expected<std::vector<std::uint8_t>, Error> to_rgba(const RawFrame &frame, std::size_t max_jpeg_bytes,
                                                       std::uint32_t max_width, std::uint32_t max_height);

// The buffers one camera's frames are turned into, kept from frame to frame
// so a running camera stops allocating: `rgba` holds the picture after each
// successful to_rgba, the others are its working space.
struct RgbaBuffers {
    std::vector<std::uint8_t> bgra;
    std::vector<std::uint8_t> planes;
    std::vector<std::uint8_t> rgba;
};
// As above, into `into.rgba`, reusing what the buffers hold.
tl::expected<void, Error> to_rgba(const RawFrame &frame, std::size_t max_jpeg_bytes, std::uint32_t max_width,
                                  std::uint32_t max_height, RgbaBuffers &into);

// The system's cameras.
std::shared_ptr<CameraSystem> system_cameras();
// One camera of moving bars, for runs of the whole program where no camera
// is plugged in (call tests and benchmarks).
std::shared_ptr<CameraSystem> test_pattern_cameras();

// Calls `changed` on a thread of its own whenever a video device node
// ("video" followed by its number) appears in or leaves the folder, until
// the watch is dropped (the call under way, if any, is waited for). None
// when the folder cannot be watched.
class CameraWatch {
public:
    virtual ~CameraWatch() = default;
};
std::unique_ptr<CameraWatch> watch_cameras(std::function<void()> changed, const std::string &folder = "/dev");

} // namespace plat::camera
