/*
 * Checks mode choice, frame conversion, the system's camera listing and the folder watch without
 * needing a camera. Conversion tests feed hand-written bytes, or a JPEG made with Qt, through
 * to_rgba and compare the pixels that come out. The watch test creates and removes plain files in
 * a temporary folder, which the watch judges by name alone, and counts the calls made from its
 * thread.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "camera/camera.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace plat::camera {
namespace {

// For 640 x 480, the 1280 x 720 mode is 640² + 240² = 467200 away and the 640 x 360 mode 0² + 120²
// = 14400, so the second wins although it is listed later.
TEST(Camera, TheClosestModeIsTheNearestBySquaredDistance) {
    std::vector<Mode> modes{{1280, 720, PixelFormat::mjpeg}, {640, 360, PixelFormat::yuyv}};
    EXPECT_EQ(closest_mode(modes, 640, 480), (Mode{640, 360, PixelFormat::yuyv}));
    EXPECT_FALSE(closest_mode({}, 640, 480).has_value());
}

// A refused frame comes back as an empty vector, which no successful conversion gives, so callers
// can test for refusal with empty().
std::vector<std::uint8_t> rgba_of(PixelFormat format, std::vector<std::uint8_t> data, std::uint32_t w, std::uint32_t h) {
    auto out = to_rgba(RawFrame{data.data(), data.size(), w, h, format}, 8 << 20, 3840, 2160);
    return out ? *out : std::vector<std::uint8_t>{};
}

TEST(Camera, EachFormatBecomesRgbaInTheRightOrder) {
    using V = std::vector<std::uint8_t>;
    EXPECT_EQ(rgba_of(PixelFormat::rgb, {200, 100, 50, 1, 2, 3}, 2, 1), (V{200, 100, 50, 255, 1, 2, 3, 255}));
    EXPECT_EQ(rgba_of(PixelFormat::bgr, {50, 100, 200}, 1, 1), (V{200, 100, 50, 255}));
    EXPECT_EQ(rgba_of(PixelFormat::grey, {0, 255}, 2, 1), (V{0, 0, 0, 255, 255, 255, 255, 255}));
    auto yuyv = rgba_of(PixelFormat::yuyv, {235, 128, 235, 128}, 2, 1);  // white in video range
    ASSERT_EQ(yuyv.size(), 8u);
    EXPECT_GE(yuyv[0], 250);
    // Four luma bytes and one chroma pair make up the 2 x 2 picture: 2 * 2 * 3 / 2 = 6 bytes.
    auto nv12 = rgba_of(PixelFormat::nv12, {16, 16, 16, 16, 128, 128}, 2, 2);  // black
    ASSERT_EQ(nv12.size(), 16u);
    EXPECT_LE(nv12[0], 3);
    EXPECT_TRUE(rgba_of(PixelFormat::yuyv, {1, 2}, 2, 1).empty()) << "a short frame is refused";
}

// One camera's buffers, used for frame after frame of changing sizes and
// formats, give each frame the picture a fresh conversion gives, and a
// frame no larger than the last is turned in the room already there.
TEST(Camera, KeptBuffersGiveEachFrameItsOwnPicture) {
    struct Case {
        PixelFormat format;
        std::vector<std::uint8_t> data;
        std::uint32_t w, h;
    };
    // The RGBA sizes run 16, 8, 32, 32 and 4 bytes, so the kept buffers both shrink and grow, and
    // bytes left from an earlier frame would show up in the comparison.
    const std::vector<Case> frames{
        {PixelFormat::rgb, {200, 100, 50, 1, 2, 3, 9, 8, 7, 4, 5, 6}, 2, 2},
        {PixelFormat::grey, {0, 255}, 2, 1},
        {PixelFormat::yuyv, {235, 128, 16, 128, 81, 90, 81, 240, 16, 128, 235, 128, 41, 240, 41, 110}, 4, 2},
        {PixelFormat::nv12, {16, 16, 16, 16, 235, 235, 235, 235, 128, 128, 90, 240}, 2, 4},
        {PixelFormat::bgr, {50, 100, 200}, 1, 1},
    };
    RgbaBuffers kept;
    const std::uint8_t *room = nullptr;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Case &c = frames[i];
        ASSERT_TRUE(to_rgba(RawFrame{c.data.data(), c.data.size(), c.w, c.h, c.format}, 8 << 20, 3840, 2160, kept))
            << i;
        EXPECT_EQ(kept.rgba, rgba_of(c.format, c.data, c.w, c.h)) << "frame " << i;
        // The address is noted after the 16-byte picture; the 8-byte one that follows must land at
        // the same place.
        if (i == 0) room = kept.rgba.data();
        if (i == 1) EXPECT_EQ(kept.rgba.data(), room) << "a smaller frame reuses the buffer";
    }
    const std::vector<std::uint8_t> short_frame{1, 2};
    EXPECT_FALSE(to_rgba(RawFrame{short_frame.data(), short_frame.size(), 2, 1, PixelFormat::yuyv}, 8 << 20, 3840, 2160,
                         kept));
}

TEST(Camera, MjpegIsDecodedWithinItsLimits) {
    QImage red(32, 16, QImage::Format_RGB32);
    red.fill(QColor(220, 20, 20));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "JPEG", 95));
    RawFrame frame{reinterpret_cast<const std::uint8_t *>(jpeg.constData()), std::size_t(jpeg.size()), 32, 16,
                   PixelFormat::mjpeg};
    auto decoded = to_rgba(frame, 8 << 20, 3840, 2160);
    ASSERT_TRUE(decoded.has_value());
    // JPEG is lossy, so colours are compared with a margin of 6; alpha is not stored in it and
    // must be exactly 255.
    EXPECT_NEAR((*decoded)[0], 220, 6);
    EXPECT_NEAR((*decoded)[1], 20, 6);
    EXPECT_EQ((*decoded)[3], 255);
    // One byte, and below one pixel, under what the frame needs: both limits are tested right at
    // their edge.
    EXPECT_FALSE(to_rgba(frame, std::size_t(jpeg.size()) - 1, 3840, 2160).has_value()) << "over the byte limit";
    EXPECT_FALSE(to_rgba(frame, 8 << 20, 31, 2160).has_value()) << "over the picture limit";
    std::vector<std::uint8_t> junk(64, 7);
    EXPECT_FALSE(to_rgba({junk.data(), junk.size(), 32, 16, PixelFormat::mjpeg}, 8 << 20, 3840, 2160).has_value());
}

TEST(Camera, TheSystemListingAnswersWithoutCameras) {
    auto listed = system_cameras()->list();
    ASSERT_TRUE(listed.has_value());
    // The path does not begin with /dev/video, so open refuses it before touching the file.
    EXPECT_FALSE(system_cameras()->open("/etc/passwd", 640, 480, 30).has_value()) << "only camera nodes";
}

// A camera plugged in or out shows as its node in the device folder; other
// nodes say nothing.
TEST(Camera, TheWatchHearsVideoNodesComeAndGo) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/tegul-cameras-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    std::atomic<int> changes{0};
    auto watch = watch_cameras([&] { ++changes; }, folder);
    ASSERT_TRUE(watch);
    const auto touch = [&](const char* name) { std::ofstream(std::string(folder) + "/" + name) << ""; };
    // Waits up to 200 * 10 ms = 2 s for the count to reach `wanted`, returning as soon as it does,
    // so a slow machine passes and a quick one does not wait.
    const auto settle = [&](int wanted) {
        for (int i = 0; i < 200 && changes.load() < wanted; ++i) std::this_thread::sleep_for(10ms);  // another thread answers
        return changes.load();
    };
    touch("ttyS0");
    // The prefix without a number is not a camera node; of these three files only video2 may
    // count.
    touch("video");
    touch("video2");
    EXPECT_EQ(settle(1), 1);
    std::filesystem::remove(std::string(folder) + "/video2");
    EXPECT_EQ(settle(2), 2);
    // Dropping the watch joins its thread, so the count cannot change after this line.
    watch.reset();
    touch("video3");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(changes.load(), 2) << "nothing once the watch is dropped";
    std::filesystem::remove_all(folder);
    // The folder has been removed, so there is nothing to watch and the result is null.
    EXPECT_FALSE(watch_cameras([] {}, std::string(folder) + "/nada"));
}

} // namespace
} // namespace plat::camera
