// Cameras through Video4Linux2: the capture devices under /dev, memory-mapped
// streaming, and the formats MJPEG, YUYV, NV12, RGB and BGR.
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <map>

#include "camera/camera.hpp"

namespace plat::camera {

namespace {

// Lists, opens and streams V4L2 capture devices. V4l2Cameras::open settles a format on a
// descriptor and hands both to a V4l2Camera, which owns the descriptor from then on. start maps
// the driver's buffers, queues them and turns streaming on; each read gives back the buffer lent
// out last time, waits, and lends out the next without copying, so a frame's bytes stay valid only
// until the next read or stop. Device requests go through xioctl, which repeats a call interrupted
// by a signal, so a failure seen by the callers is a real one.
int xioctl(int fd, unsigned long request, void *arg) {
    int rc;
    do {
        rc = ioctl(fd, request, arg);
    } while (rc == -1 && errno == EINTR);
    return rc;
}

// Doubles as the filter on what a device offers: open skips a format that gives nothing here, and
// refuses a device that settles on one.
std::optional<PixelFormat> format_of(std::uint32_t fourcc) {
    switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG: return PixelFormat::mjpeg;
    case V4L2_PIX_FMT_YUYV: return PixelFormat::yuyv;
    case V4L2_PIX_FMT_NV12: return PixelFormat::nv12;
    case V4L2_PIX_FMT_RGB24: return PixelFormat::rgb;
    case V4L2_PIX_FMT_BGR24: return PixelFormat::bgr;
    default: return std::nullopt; // grey and the others are not offered
    }
}

std::uint32_t fourcc_of(PixelFormat f) {
    switch (f) {
    case PixelFormat::mjpeg: return V4L2_PIX_FMT_MJPEG;
    case PixelFormat::yuyv: return V4L2_PIX_FMT_YUYV;
    case PixelFormat::nv12: return V4L2_PIX_FMT_NV12;
    case PixelFormat::rgb: return V4L2_PIX_FMT_RGB24;
    case PixelFormat::bgr: return V4L2_PIX_FMT_BGR24;
    case PixelFormat::grey: return V4L2_PIX_FMT_GREY;
    }
    return 0;
}

// Closes the descriptor at the end of the scope, so list can skip a node with `continue` at any
// point without leaking it.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

class V4l2Camera final : public Camera {
public:
    V4l2Camera(int fd, Mode mode) : fd_(fd), mode_(mode) {}
    ~V4l2Camera() override {
        // Streaming ends before the buffers are unmapped and the descriptor closed, so the driver
        // is no longer filling them. Buffers mapped by a start that failed halfway are released
        // here too.
        stop();
        for (auto &b : buffers_) {
            munmap(b.first, b.second);
        }
        close(fd_);
    }

    Mode mode() const override { return mode_; }

    tl::expected<void, Error> start() override {
        v4l2_requestbuffers req{};
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        // The driver may grant another number of buffers than the 4 asked for and writes it back
        // to `count`, which the loop below follows.
        if (xioctl(fd_, VIDIOC_REQBUFS, &req) != 0 || req.count == 0) {
            return tl::unexpected(Error::stream);
        }
        for (std::uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (xioctl(fd_, VIDIOC_QUERYBUF, &b) != 0) {
                return tl::unexpected(Error::stream);
            }
            void *p = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
            if (p == MAP_FAILED) {
                return tl::unexpected(Error::stream);
            }
            // Recorded before queueing, so that the destructor unmaps it even if the next call
            // fails. The position in the vector equals the driver's buffer index, which read
            // relies on.
            buffers_.emplace_back(p, b.length);
            if (xioctl(fd_, VIDIOC_QBUF, &b) != 0) {
                return tl::unexpected(Error::stream);
            }
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
            return tl::unexpected(Error::stream);
        }
        streaming_ = true;
        return {};
    }

    tl::expected<RawFrame, Error> read() override {
        // The buffer lent out by the last read returns to the driver first; otherwise each frame
        // would take one out of the queue until none was left to fill.
        requeue();
        pollfd p{fd_, POLLIN, 0};
        // The descriptor is non-blocking, so the waiting happens here, for at most 2 seconds; a
        // timeout and a failed poll both end as a read error.
        if (poll(&p, 1, 2000) <= 0) {
            return tl::unexpected(Error::read);
        }
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_DQBUF, &b) != 0 || b.index >= buffers_.size()) {
            return tl::unexpected(Error::read);
        }
        // Remembers which buffer the caller is now looking at, so it is not queued for overwriting
        // until the next read.
        held_ = b;
        return RawFrame{static_cast<const std::uint8_t *>(buffers_[b.index].first), b.bytesused, mode_.width,
                        mode_.height, mode_.format};
    }

    void stop() override {
        if (!streaming_) {
            return;
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(fd_, VIDIOC_STREAMOFF, &type);
        streaming_ = false;
        // Turning the stream off takes all buffers out of the driver's queues, so the held one is
        // forgotten and not queued again.
        held_.reset();
    }

private:
    void requeue() {
        if (held_) {
            xioctl(fd_, VIDIOC_QBUF, &*held_);
            held_.reset();
        }
    }

    int fd_;
    Mode mode_;
    std::vector<std::pair<void *, std::size_t>> buffers_;
    std::optional<v4l2_buffer> held_;
    bool streaming_ = false;
};

class V4l2Cameras final : public CameraSystem {
public:
    tl::expected<std::vector<CameraInfo>, Error> list() override {
        std::vector<CameraInfo> out;
        std::error_code ec;
        // Ordered by number, not by name, so video2 is listed before video10, whatever order the
        // folder gives.
        std::map<std::uint32_t, std::string> nodes;
        for (const auto &entry : std::filesystem::directory_iterator("/dev", ec)) {
            std::string name = entry.path().filename().string();
            if (name.rfind("video", 0) == 0 && name.size() > 5 && name.find_first_not_of("0123456789", 5) == std::string::npos) {
                nodes[static_cast<std::uint32_t>(std::stoul(name.substr(5)))] = entry.path().string();
            }
        }
        if (ec) {
            return tl::unexpected(Error::list);
        }
        for (const auto &[index, path] : nodes) {
            Fd fd{::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)};
            v4l2_capability caps{};
            // A node that cannot be opened or queried is left out, without failing the whole
            // listing.
            if (fd.fd < 0 || xioctl(fd.fd, VIDIOC_QUERYCAP, &caps) != 0) {
                continue;
            }
            // `capabilities` covers the whole physical device, `device_caps` just this node. One
            // camera may have several nodes, and its metadata node must not pass as a capture
            // device.
            std::uint32_t device_caps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
            if (!(device_caps & V4L2_CAP_VIDEO_CAPTURE) || !(device_caps & V4L2_CAP_STREAMING)) {
                continue;
            }
            out.push_back({reinterpret_cast<const char *>(caps.card), path, index});
        }
        return out;
    }

    tl::expected<std::unique_ptr<Camera>, Error> open(const std::string &camera, std::uint32_t wanted_width,
                                                      std::uint32_t wanted_height, std::uint32_t fps) override {
        std::string path = camera;
        // A name of digits alone is taken as an index: "2" becomes /dev/video2. Other text is used
        // as a path, as list gives it in `id`.
        if (!camera.empty() && camera.find_first_not_of("0123456789") == std::string::npos) {
            path = "/dev/video" + camera;
        }
        if (path.rfind("/dev/video", 0) != 0) {
            return tl::unexpected(Error::unavailable); // only camera nodes are ever opened
        }
        int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return tl::unexpected(Error::unavailable);
        }
        std::vector<Mode> modes;
        v4l2_fmtdesc desc{};
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        for (desc.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
            auto format = format_of(desc.pixelformat);
            if (!format) {
                continue;
            }
            v4l2_frmsizeenum size{};
            size.pixel_format = desc.pixelformat;
            for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
                if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                    modes.push_back({size.discrete.width, size.discrete.height, *format});
                } else {
                    // A device with a range of sizes, not a list, is entered once, with the wanted
                    // size pulled into its range: 4000 x 480 wanted with a maximum of 1920 x 1080
                    // gives 1920 x 480. The range is described by a single entry, hence the break.
                    modes.push_back({std::clamp(wanted_width, size.stepwise.min_width, size.stepwise.max_width),
                                     std::clamp(wanted_height, size.stepwise.min_height, size.stepwise.max_height),
                                     *format});
                    break;
                }
            }
        }
        auto mode = closest_mode(modes, wanted_width, wanted_height);
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (mode) {
            fmt.fmt.pix.width = mode->width;
            fmt.fmt.pix.height = mode->height;
            fmt.fmt.pix.pixelformat = fourcc_of(mode->format);
            fmt.fmt.pix.field = V4L2_FIELD_ANY;
        }
        // The driver may change the requested format and still report success, so the format it
        // wrote back is checked again. Until a V4l2Camera exists, the descriptor has to be closed
        // by hand.
        if (!mode || xioctl(fd, VIDIOC_S_FMT, &fmt) != 0 || !format_of(fmt.fmt.pix.pixelformat)) {
            close(fd);
            return tl::unexpected(Error::unavailable);
        }
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe = {1, fps};
        xioctl(fd, VIDIOC_S_PARM, &parm); // a camera that keeps its own rate is fine
        // Built from the driver's answer and not from the request, because read labels each frame
        // with this size and format.
        Mode chosen{fmt.fmt.pix.width, fmt.fmt.pix.height, *format_of(fmt.fmt.pix.pixelformat)};
        return std::unique_ptr<Camera>(std::make_unique<V4l2Camera>(fd, chosen));
    }
};

} // namespace

std::shared_ptr<CameraSystem> system_cameras() {
    static std::shared_ptr<CameraSystem> cameras = std::make_shared<V4l2Cameras>();
    return cameras;
}

} // namespace plat::camera
