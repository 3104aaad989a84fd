// The fake's pictures: a message in the direct conversation with two
// pictures attached, and their files, served only to a signed-in user.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "fake_tegul.hpp"

namespace tegul::testing {
namespace {

constexpr std::uint32_t picture_width = 480;
constexpr std::uint32_t picture_height = 320;

std::uint32_t crc32(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  put32(png, crc32(body));
}

// A beach at noon, or at sunset, as an RGB PNG, its pixels in stored
// (uncompressed) deflate blocks: no compression library needed.
std::string beach_png(bool sunset) {
  std::string rows;
  for (std::uint32_t y = 0; y < picture_height; ++y) {
    rows += '\0';  // no filter
    for (std::uint32_t x = 0; x < picture_width; ++x) {
      const bool sand = y > picture_height * 2 / 3 + (x * 20 / picture_width);
      const bool sea = !sand && y > picture_height / 2;
      const auto shade = static_cast<unsigned char>(60 * y / picture_height);
      const unsigned char sky_red = sunset ? 250 : 120 + shade, sky_green = sunset ? 150 + shade : 180 + shade;
      rows += static_cast<char>(sand ? 230 : sea ? 20 + shade : sky_red);
      rows += static_cast<char>(sand ? 200 : sea ? 110 + shade : sky_green);
      rows += static_cast<char>(sand ? 150 : sea ? 170 : sunset ? 90 : 235);
    }
  }
  std::string deflate = "\x78\x01";
  for (std::size_t at = 0; at < rows.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, rows.size() - at);
    deflate += static_cast<char>(at + n == rows.size() ? 1 : 0);
    deflate += static_cast<char>(n & 0xFF);
    deflate += static_cast<char>(n >> 8);
    deflate += static_cast<char>(~n & 0xFF);
    deflate += static_cast<char>((~n >> 8) & 0xFF);
    deflate += rows.substr(at, n);
  }
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : rows) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put32(deflate, b << 16 | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, picture_width);
  put32(header, picture_height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", deflate);
  chunk(png, "IEND", {});
  return png;
}

}  // namespace

void FakeTegul::serve_pictures() {
  records::Message m = history_.back();
  m.id = 4;
  m.author = friend_;
  m.content = "Olha a praia de hoje!";
  for (const bool sunset : {false, true}) {
    records::Attachment picture;
    picture.id.bytes[6] = 0x40;  // version 4 ids of their own
    picture.id.bytes[8] = 0x80;
    picture.id.bytes[15] = sunset ? 91 : 90;
    picture.filename = sunset ? "por-do-sol.png" : "praia.png";
    picture.content_type = "image/png";
    picture.url = "/api/attachments/" + picture.id.to_string() + "/" + picture.filename;
    const std::string file = beach_png(sunset);
    picture.size_bytes = file.size();
    m.attachments.push_back(picture);
    service_.on("GET", picture.url, [this, file](const FakeRequest& r) {
      FakeResponse answer = authorised(r, file);
      if (answer.status == 200) answer.headers = {{"Content-Type", "image/png"}};
      return answer;
    });
  }
  history_.push_back(m);
}

}  // namespace tegul::testing
