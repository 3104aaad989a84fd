#include "images.hpp"

namespace tegul::themes::testing {
namespace {

void be32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}
void le16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

}  // namespace

std::string png_header(std::uint32_t width, std::uint32_t height) {
  std::string s("\x89PNG\r\n\x1a\n", 8);
  be32(s, 13);
  s += "IHDR";
  be32(s, width);
  be32(s, height);
  s += std::string("\x08\x06\x00\x00\x00", 5);
  be32(s, 0);  // CRC, not checked by header reading
  return s;
}

// Frame pixels in LZW without compression: a clear code before every two
// pixels keeps the codes 3 bits wide, which every decoder reads alike.
std::string gif_pixels(std::size_t count, std::uint8_t index) {
  std::string bytes;
  std::uint32_t bits = 0;
  int filled = 0;
  auto put = [&](std::uint32_t code) {
    bits |= code << filled;
    filled += 3;
    while (filled >= 8) {
      bytes += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      filled -= 8;
    }
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (i % 2 == 0) put(4);
    put(index);
  }
  put(5);
  if (filled > 0) bytes += static_cast<char>(bits & 0xFF);
  std::string blocks(1, '\x02');
  for (std::size_t at = 0; at < bytes.size(); at += 255) {
    std::string chunk = bytes.substr(at, 255);
    blocks += static_cast<char>(chunk.size());
    blocks += chunk;
  }
  blocks += '\0';
  return blocks;
}

std::string gif_frames(std::uint16_t width, std::uint16_t height, const std::vector<std::uint16_t>& delays_cs) {
  std::string s = "GIF89a";
  le16(s, width);
  le16(s, height);
  s += std::string("\x81\x00\x00", 3);  // a four-colour global table
  s += std::string("\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00\xff", 12);
  for (std::size_t k = 0; k < delays_cs.size(); ++k) {
    s += std::string("\x21\xf9\x04\x00", 4);
    le16(s, delays_cs[k]);
    s += std::string("\x00\x00", 2);
    s += '\x2c';
    le16(s, 0), le16(s, 0), le16(s, width), le16(s, height);
    s += '\x00';
    s += gif_pixels(std::size_t(width) * height, static_cast<std::uint8_t>(1 + k % 3));
  }
  s += '\x3b';
  return s;
}

std::string jpeg_header(std::uint16_t width, std::uint16_t height) {
  std::string s("\xff\xd8\xff\xe0\x00\x04\x00\x00", 8);  // SOI, a short APP0
  s += std::string("\xff\xc0\x00\x11\x08", 5);
  s += static_cast<char>(height >> 8), s += static_cast<char>(height & 0xFF);
  s += static_cast<char>(width >> 8), s += static_cast<char>(width & 0xFF);
  s += std::string(10, '\x01');
  return s;
}

std::string webp_animation(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& durations_ms) {
  auto le24 = [](std::string& out, std::uint32_t v) {
    for (int i = 0; i < 3; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto chunk = [](std::string_view tag, const std::string& data) {
    std::string out(tag);
    std::uint32_t n = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
    out += data;
    if (n % 2) out += '\0';
    return out;
  };
  std::string vp8x(4, '\0');
  vp8x[0] = 0x02;  // animation
  le24(vp8x, width - 1);
  le24(vp8x, height - 1);
  std::string body = "WEBP" + chunk("VP8X", vp8x) + chunk("ANIM", std::string(6, '\0'));
  for (std::uint32_t ms : durations_ms) {
    std::string frame(12, '\0');
    le24(frame, ms);
    frame += '\0';
    body += chunk("ANMF", frame);
  }
  std::string out = "RIFF";
  std::uint32_t n = static_cast<std::uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  return out + body;
}

}  // namespace tegul::themes::testing
