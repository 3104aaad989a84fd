/*
 * Builds the picture files and clips that the media tests feed to the code under test. Stills go
 * from solid or halves through Qt's writers, and animated WebP through libwebp. The GIFs and the
 * oversized PNG are written byte by byte, which gives exact control over frames, delays and
 * declared sizes. Clips come from the ffmpeg tool and are kept in a folder that belongs to this
 * process. A fixture that cannot be encoded throws, so a test does not go on with an empty file.
 */
#include "fixtures.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <stdexcept>

#include <webp/encode.h>
#include <webp/mux.h>

namespace tegul::media::test {
namespace {

// GIF stores its numbers low byte first, while PNG below wants the high byte first.
void put16(File& f, std::uint32_t v) {
  f.push_back(static_cast<std::uint8_t>(v & 0xFF));
  f.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32be(File& f, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) f.push_back(static_cast<std::uint8_t>((v >> s) & 0xFF));
}

// The checksum PNG requires for each chunk. The table is built on the first call and holds the
// effect of each byte value, so the loop takes one lookup per byte.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void png_chunk(File& f, const char* type, const File& body) {
  put32be(f, static_cast<std::uint32_t>(body.size()));
  // The checksum covers the type and the body but not the length, so the start is taken after the
  // length is written.
  const std::size_t start = f.size();
  f.insert(f.end(), type, type + 4);
  f.insert(f.end(), body.begin(), body.end());
  put32be(f, crc32(f.data() + start, f.size() - start));
}

}  // namespace

RgbaImage solid(std::uint32_t width, std::uint32_t height, Rgba c) {
  RgbaImage out = blank_rgba(width, height, 0);
  for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
    out.pixels[i] = c.r;
    out.pixels[i + 1] = c.g;
    out.pixels[i + 2] = c.b;
    out.pixels[i + 3] = c.a;
  }
  return out;
}

RgbaImage halves(std::uint32_t width, std::uint32_t height, Rgba left, Rgba right) {
  RgbaImage out = solid(width, height, left);
  for (std::uint32_t y = 0; y < height; ++y) {
    // With an odd width the right half gets the extra column: for width 5 it covers columns 2 to
    // 4.
    for (std::uint32_t x = width / 2; x < width; ++x) {
      std::uint8_t* p = &out.pixels[(std::size_t(y) * width + x) * 4];
      p[0] = right.r;
      p[1] = right.g;
      p[2] = right.b;
      p[3] = right.a;
    }
  }
  return out;
}

Rgba pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  // Keep x below the width: at() checks the index against the whole buffer only, so a larger x can
  // land in the next row.
  const std::uint8_t* p = &image.pixels.at((std::size_t(y) * image.width + x) * 4);
  return {p[0], p[1], p[2], p[3]};
}

File encode(const RgbaImage& image, const char* format, int quality) {
  // The QImage uses the caller's pixels without copying them, with rows of exactly width × 4
  // bytes. The format is not premultiplied, so colours under a low alpha reach the writer
  // unchanged.
  QImage view(image.pixels.data(), int(image.width), int(image.height), int(image.width) * 4, QImage::Format_RGBA8888);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(view)) throw std::runtime_error("fixture encoding failed");
  return File(out.begin(), out.end());
}

File png(std::uint32_t width, std::uint32_t height, Rgba colour) { return encode(solid(width, height, colour), "png"); }

File jpeg(std::uint32_t width, std::uint32_t height, Rgba colour, int quality) {
  return encode(solid(width, height, colour), "jpeg", quality);
}

File gif(std::uint32_t width, std::uint32_t height, const std::vector<GifFrame>& frames) {
  // 128 colours, one per frame; 7-bit codes plus the clear and end codes make
  // every code exactly one byte, and a clear code every 100 pixels keeps the
  // decoder's table from growing past that width.
  File f{'G', 'I', 'F', '8', '9', 'a'};
  put16(f, width);
  put16(f, height);
  // Announces a global colour table; the low bits 6 mean 2^(6 + 1) = 128 entries, which the loop
  // below must fill completely.
  f.push_back(0x80 | 0x70 | 0x06);
  f.push_back(0);
  f.push_back(0);
  for (std::size_t i = 0; i < 128; ++i) {
    const Rgba c = i < frames.size() ? frames[i].colour : Rgba{};
    f.push_back(c.r);
    f.push_back(c.g);
    f.push_back(c.b);
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    f.insert(f.end(), {0x21, 0xF9, 0x04, 0x00});
    put16(f, frames[i].delay_cs);
    f.insert(f.end(), {0x00, 0x00});
    f.push_back(0x2C);
    put16(f, 0);
    put16(f, 0);
    put16(f, width);
    put16(f, height);
    f.push_back(0x00);
    f.push_back(7);
    File codes{128};
    const std::uint64_t pixels = std::uint64_t(width) * height;
    for (std::uint64_t p = 0; p < pixels; ++p) {
      // After a clear, new table entries start at 130. A run of 100 pixels adds 99 of them, up to
      // 228, which stays below 256, where codes would grow to 9 bits.
      if (p > 0 && p % 100 == 0) codes.push_back(128);
      // The colour index repeats after 128 frames, so frame 130 shows the colour of frame 2.
      codes.push_back(static_cast<std::uint8_t>(i % 128));
    }
    codes.push_back(129);
    // GIF data comes in blocks of at most 255 bytes, each led by its length, and a zero length
    // ends them. A 20 × 20 frame has 405 codes, so blocks of 255 and 150.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
      f.push_back(static_cast<std::uint8_t>(n));
      f.insert(f.end(), codes.begin() + static_cast<long>(at), codes.begin() + static_cast<long>(at + n));
    }
    f.push_back(0x00);
  }
  f.push_back(0x3B);
  return f;
}

// Each frame takes 23 bytes. The places run along the rows and start again once the canvas is
// full: at width 10, frame 23 sits in column 3 of row 2. Neither side may be zero, because both
// are divisors.
File gif_dots(std::uint32_t width, std::uint32_t height, std::size_t frames) {
  File f{'G', 'I', 'F', '8', '9', 'a'};
  put16(f, width);
  put16(f, height);
  f.insert(f.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});  // two colours: black and white
  for (std::size_t i = 0; i < frames; ++i) {
    f.insert(f.end(), {0x21, 0xF9, 0x04, 0x00, 10, 0, 0x00, 0x00});
    f.push_back(0x2C);
    put16(f, static_cast<std::uint32_t>(i % width));
    put16(f, static_cast<std::uint32_t>(i / width % height));
    put16(f, 1);
    put16(f, 1);
    f.push_back(0x00);
    // 2-bit pixels in 3-bit codes: clear, white, end.
    f.insert(f.end(), {2, 2, 0x4C, 0x01, 0});
  }
  f.push_back(0x3B);
  return f;
}

File animated_webp(std::uint32_t width, std::uint32_t height, const std::vector<WebpFrame>& frames) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  options.allow_mixed = 0;
  options.minimize_size = 0;
  options.kmax = 1;  // every frame a key frame: no frame is merged or cut
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(int(width), int(height), &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const WebpFrame& frame : frames) {
    RgbaImage image = solid(width, height, frame.colour);
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = int(width);
    picture.height = int(height);
    // Set before the import so that the pixels are kept as ARGB, which lossless coding works on.
    picture.use_argb = 1;
    WebPPictureImportRGBA(&picture, image.pixels.data(), int(width) * 4);
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += int(frame.duration_ms);
  }
  // Each frame is added with its start time, so this last call without a picture gives the end of
  // the final frame. Durations of 100 and 50 give starts at 0 and 100 and an end at 150.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  // Starts out empty, so if assembling delivers nothing, the check on out below throws.
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  File out(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  if (out.empty()) throw std::runtime_error("fixture encoding failed");
  return out;
}

File png_bomb(std::uint32_t width, std::uint32_t height) {
  File f{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  File header;
  put32be(header, width);
  put32be(header, height);
  // Eight bits per channel with alpha, so the declared picture needs width × height × 4 bytes once
  // decoded.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  png_chunk(f, "IHDR", header);
  // A zlib stream holding one stored zero byte.
  png_chunk(f, "IDAT", {0x78, 0x01, 0x01, 0x01, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x01});
  png_chunk(f, "IEND", {});
  return f;
}

File cut(File file, std::size_t keep) {
  // The minimum keeps resize from padding a short file with zeros.
  file.resize(std::min(keep, file.size()));
  return file;
}

std::string clip(const std::string& name, const std::string& arguments) {
  static const std::filesystem::path folder = [] {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("tegul-media-clips-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // This handler is registered before folder is fully constructed, so it runs after folder is
    // destroyed. It therefore has to work out the path again instead of using the variable.
    std::atexit([] { std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                                 ("tegul-media-clips-" + std::to_string(::getpid()))); });
    return dir;
  }();
  static std::mutex lock;
  std::lock_guard guard(lock);
  const std::filesystem::path out = folder / name;
  // Clips are looked up by name alone, so different arguments need different names. The lock keeps
  // two threads from making the same clip at once.
  if (!std::filesystem::exists(out)) {
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -nostdin -y " + arguments + " '" + out.string() + "'";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(out)) {
      throw std::runtime_error("ffmpeg could not make the clip " + name);
    }
  }
  return out.string();
}

std::string joined_clip(const std::string& name, const std::vector<std::string>& parts) {
  const std::filesystem::path list = std::filesystem::path(parts.at(0)).parent_path() / (name + ".txt");
  {
    // The stream closes at the end of this block, so the list is completely written before ffmpeg
    // reads it.
    std::ofstream out(list);
    for (const auto& part : parts) out << "file '" << part << "'\n";
  }
  return clip(name, "-f concat -safe 0 -i '" + list.string() + "' -c copy");
}

Bytes bytes_of(const File& file) { return {file.data(), file.size()}; }
Bytes bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace tegul::media::test
