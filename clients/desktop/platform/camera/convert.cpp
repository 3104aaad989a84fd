// Camera pixel formats to RGBA through libyuv. libyuv names formats by their
// 32-bit words: its "ARGB" is bytes B, G, R, A and its "ABGR" bytes R, G, B, A.
#include "libs/yuv.hpp"

#include "camera/camera.hpp"

namespace plat::camera {

// Turns raw camera frames into RGBA and picks the offered mode nearest to a wanted size. Both
// to_rgba forms share one path: check the frame and its byte count, convert its format to BGRA in
// `into.bgra`, then swap red and blue into `into.rgba`. The mode search takes signed 64-bit
// differences, so a mode smaller than the wanted size does not wrap around, and its strict
// comparison keeps the first of equals; an empty list gives nothing.
std::optional<Mode> closest_mode(const std::vector<Mode> &modes, std::uint32_t width, std::uint32_t height) {
    std::optional<Mode> best;
    std::uint64_t best_distance = ~0ull;
    for (const auto &m : modes) {
        std::int64_t dw = std::int64_t(m.width) - width, dh = std::int64_t(m.height) - height;
        std::uint64_t distance = std::uint64_t(dw * dw + dh * dh);
        if (distance < best_distance) {
            best_distance = distance;
            best = m;
        }
    }
    return best;
}

tl::expected<std::vector<std::uint8_t>, Error> to_rgba(const RawFrame &f, std::size_t max_jpeg_bytes,
                                                       std::uint32_t max_width, std::uint32_t max_height) {
    RgbaBuffers buffers;
    if (auto done = to_rgba(f, max_jpeg_bytes, max_width, max_height, buffers); !done) {
        return tl::unexpected(done.error());
    }
    // The member is moved out explicitly, since returning part of a local object would otherwise
    // copy the whole picture.
    return std::move(buffers.rgba);
}

tl::expected<void, Error> to_rgba(const RawFrame &f, std::size_t max_jpeg_bytes, std::uint32_t max_width,
                                  std::uint32_t max_height, RgbaBuffers &into) {
    const int w = static_cast<int>(f.width), h = static_cast<int>(f.height);
    // A side above the int range comes out negative from the casts and is refused here together
    // with zero, before it can reach a buffer size.
    if (f.data == nullptr || w <= 0 || h <= 0 || libs::yuv_library() == nullptr) {
        return tl::unexpected(Error::decode);
    }
    std::vector<std::uint8_t> &bgra = into.bgra;
    bgra.resize(std::size_t(w) * h * 4); // every pixel is written over below
    int rc = -1;
    switch (f.format) {
    case PixelFormat::mjpeg: {
        if (f.length > max_jpeg_bytes) {
            return tl::unexpected(Error::decode);
        }
        int jw = 0, jh = 0;
        // The size read from the JPEG itself must equal the frame's, because the planes and the
        // output are sized from w and h alone.
        if (libs::yuv().MJPGSize(f.data, f.length, &jw, &jh) != 0 || jw != w || jh != h ||
            std::uint32_t(jw) > max_width || std::uint32_t(jh) > max_height) {
            return tl::unexpected(Error::decode);
        }
        // JPEG keeps full-range YCbCr: decode to planes, then convert as such.
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        std::vector<std::uint8_t> &planes = into.planes;
        // Chroma sides round up so that an odd edge keeps its samples: 5 x 3 gives two 3 x 2
        // chroma planes, so 15 + 2 * 6 = 27 bytes.
        planes.resize(std::size_t(w) * h + 2 * std::size_t(cw) * ch);
        std::uint8_t *y = planes.data(), *u = y + std::size_t(w) * h, *v = u + std::size_t(cw) * ch;
        rc = libs::yuv().MJPGToI420(f.data, f.length, y, w, u, cw, v, cw, w, h, w, h);
        if (rc == 0) {
            rc = libs::yuv().J420ToARGB(y, w, u, cw, v, cw, bgra.data(), w * 4, w, h);
        }
        break;
    }
    case PixelFormat::yuyv:
        if (f.length < std::size_t(w) * h * 2) {
            return tl::unexpected(Error::decode);
        }
        rc = libs::yuv().YUY2ToARGB(f.data, w * 2, bgra.data(), w * 4, w, h);
        break;
    case PixelFormat::nv12:
        // A full plane of luma and half as much interleaved chroma: 4 x 2 needs 8 + 4 = 12 bytes.
        if (f.length < std::size_t(w) * h * 3 / 2) {
            return tl::unexpected(Error::decode);
        }
        rc = libs::yuv().NV12ToARGB(f.data, w, f.data + std::size_t(w) * h, w, bgra.data(), w * 4, w, h);
        break;
    case PixelFormat::rgb:
    case PixelFormat::bgr:
        if (f.length < std::size_t(w) * h * 3) {
            return tl::unexpected(Error::decode);
        }
        // libyuv's "RAW" is bytes R, G, B and its "RGB24" bytes B, G, R.
        rc = f.format == PixelFormat::rgb ? libs::yuv().RAWToARGB(f.data, w * 3, bgra.data(), w * 4, w, h)
                                          : libs::yuv().RGB24ToARGB(f.data, w * 3, bgra.data(), w * 4, w, h);
        break;
    case PixelFormat::grey:
        if (f.length < std::size_t(w) * h) {
            return tl::unexpected(Error::decode);
        }
        rc = libs::yuv().J400ToARGB(f.data, w, bgra.data(), w * 4, w, h);
        break;
    }
    // Every refusal returns before `rgba` is touched, so after a bad frame it still holds the last
    // good picture.
    if (rc != 0) {
        return tl::unexpected(Error::decode);
    }
    std::vector<std::uint8_t> &rgba = into.rgba;
    rgba.resize(bgra.size());
    libs::yuv().ARGBToABGR(bgra.data(), w * 4, rgba.data(), w * 4, w, h);
    return {};
}

} // namespace plat::camera
