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

std::string gif_frames(std::uint16_t width, std::uint16_t height, const std::vector<std::uint16_t>& delays_cs) {
  std::string s = "GIF89a";
  le16(s, width);
  le16(s, height);
  s += std::string("\x80\x00\x00", 3);  // a two-colour global table
  s += std::string("\x00\x00\x00\xff\xff\xff", 6);
  for (std::uint16_t delay : delays_cs) {
    s += std::string("\x21\xf9\x04\x00", 4);
    le16(s, delay);
    s += std::string("\x00\x00", 2);
    s += '\x2c';
    le16(s, 0), le16(s, 0), le16(s, width), le16(s, height);
    s += '\x00';
    s += std::string("\x02\x02\x4c\x01\x00", 5);  // minimum code size, one data block, end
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

}  // namespace tegul::themes::testing
