#pragma once
// Capturing screens and windows of the desktop. A capturer is made for one
// kind of source, lists what it can capture, captures the selected source
// one frame at a time on request and hands each frame (or a failed attempt)
// to its callback on the calling thread. The system form reads the X server;
// tests use fakes of their own through the same interface.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat::capture {

enum class SourceKind : std::uint8_t { screen, window };

struct Source {
    std::uint64_t id = 0;
    std::string title;
    friend bool operator==(const Source &, const Source &) = default;
};

// Pixels of 4 bytes in the order blue, green, red, alpha; rows `stride` bytes apart.
struct Frame {
    const std::uint8_t *data = nullptr;
    std::size_t length = 0;
    std::uint32_t stride = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class DesktopCapturer {
public:
    virtual ~DesktopCapturer() = default;
    virtual std::vector<Source> sources() = 0;
    // False when no source has that id.
    virtual bool select(std::uint64_t id) = 0;
    // `on_frame` gets each frame, or nullptr for an attempt that failed.
    virtual void start(std::function<void(const Frame *)> on_frame) = 0;
    virtual void capture_frame() = 0;
};

// A capturer of the kind; none when the desktop offers no capture (no X
// server). `share` asks for what a share needs (windows followed even when
// covered) rather than what a quick preview needs.
using CapturerFactory = std::function<std::unique_ptr<DesktopCapturer>(SourceKind kind, bool share)>;
std::unique_ptr<DesktopCapturer> make_desktop_capturer(SourceKind kind, bool share);

// The process that owns a window (its _NET_WM_PID); none when the window is
// gone or does not say.
std::optional<std::int64_t> window_process(std::uint64_t window);

} // namespace plat::capture
