// The fake's pictures: a message in the direct conversation with two
// pictures attached, and their files, served only to a signed-in user; and
// the files a client uploads, each kept for the message that names it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fake_routes.hpp"
#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "json/value.hpp"

namespace tegul::testing {
namespace {

// Both the pixel loop and the IHDR chunk use these two sizes, so the header agrees with the data.
// Each row is a filter byte and 480 * 3 colour bytes, 1441 in all, and 320 rows make 461120 bytes
// before the zlib framing.
constexpr std::uint32_t picture_width = 480;
constexpr std::uint32_t picture_height = 320;

// The checksum each PNG chunk ends with, one table lookup per byte. The table is built once, on
// the first call; the register starts with all bits set and is inverted at the end, as PNG
// requires.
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

// Most significant byte first, the order PNG wants for lengths, sizes and checksums.
void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so the two are joined before
  // crc32 sees them.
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
      // The shore slopes: sand starts below row 213 at the left edge and below row 232 at the
      // right (479 * 20 / 480 is 19). Sea fills what is left below row 160, and only the sky
      // changes with the sunset.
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
  // A stored block gives its length in 16 bits, so it holds at most 65535 bytes. The 461120 bytes
  // of rows take seven full blocks and a last one of 2375.
  for (std::size_t at = 0; at < rows.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, rows.size() - at);
    // The lowest bit marks the last block; the zero bits above it say the block is stored.
    deflate += static_cast<char>(at + n == rows.size() ? 1 : 0);
    deflate += static_cast<char>(n & 0xFF);
    deflate += static_cast<char>(n >> 8);
    // The length is repeated with its bits inverted, low byte first like the length itself; a
    // decoder rejects the block when the two disagree.
    deflate += static_cast<char>(~n & 0xFF);
    deflate += static_cast<char>((~n >> 8) & 0xFF);
    deflate += rows.substr(at, n);
  }
  // Adler-32 of the rows before framing, which closes a zlib stream. The bytes are read unsigned,
  // since a negative char would spoil the sums.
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
  // The explicit 5 keeps the zero bytes: built from the literal alone, the string would end after
  // the second byte.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", deflate);
  chunk(png, "IEND", {});
  return png;
}

// The type the service reads from a file's first bytes, as the client is
// told it; empty when it is no picture or video the service takes.
std::string sniffed_type(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  // The size is tested first because substr throws when its start lies past the end of a short
  // file.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
  if (bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp") return bytes.substr(8, 2) == "qt" ? "video/quicktime" : "video/mp4";
  if (bytes.starts_with("\x1A\x45\xDF\xA3")) return "video/webm";
  return {};
}

}  // namespace

// Each accepted upload leaves two things behind: its record in uploads_, where uploaded() looks it
// up by id, and a GET route of its own that holds the bytes.
void FakeTegul::serve_uploads() {
  for (const records::Channel* channel : {&text_channel_, &second_channel_, &direct_}) {
    const std::string path = "/api/channels/" + channel->id.to_string() + "/attachments";
    service_.on("POST", path, [this](const FakeRequest& r) {
      FakeResponse answer = authorised(r, {});
      if (answer.status != 200) return answer;
      const std::string type = sniffed_type(r.body);
      if (type.empty()) return FakeResponse::json(415, R"({"error":"Esse arquivo não é uma imagem nem um vídeo."})");
      records::Attachment a;
      a.id.bytes[6] = 0x40;
      a.id.bytes[8] = 0x80;
      const std::uint64_t n = ++uploaded_;
      // The upload count goes into the last six bytes, highest first: upload 300 (0x012C) puts
      // 0x01 in byte 14 and 0x2C in byte 15.
      for (int i = 0; i < 6; ++i) a.id.bytes[10 + i] = static_cast<std::uint8_t>(n >> (8 * (5 - i)));
      a.id.bytes[9] = 0x01;  // apart from the pictures of the history
      a.filename = percent_decoded(r.header("X-Filename").value_or(""));
      a.content_type = type;
      a.size_bytes = r.body.size();
      a.url = "/api/attachments/" + a.id.to_string() + "/file";
      uploads_[a.id] = a;
      // The route keeps its own copy of the body, as the request is gone by the time the file is
      // asked for.
      service_.on("GET", a.url, [this, type, file = r.body](const FakeRequest& g) {
        FakeResponse got = authorised(g, file);
        if (got.status == 200) got.headers = {{"Content-Type", type}};
        return got;
      });
      return FakeResponse::json(200, json::write(a));
    });
  }
}

// The attachments a message body names, in the order it names them. Unreadable or unknown ids are
// skipped, and a body without a list of ids gives none. The uploads stay held afterwards.
std::vector<records::Attachment> FakeTegul::uploaded(std::string_view body) const {
  std::vector<records::Attachment> named;
  auto value = json::parse_value(body);
  const json::Value* ids = value && value->as_object() ? value->as_object()->find("attachment_ids") : nullptr;
  if (!ids || !ids->as_array()) return named;
  for (const json::Value& v : *ids->as_array()) {
    json::Uuid id;
    if (!v.as_string() || !json::Uuid::read(*v.as_string(), id)) continue;
    if (auto known = uploads_.find(id); known != uploads_.end()) named.push_back(known->second);
  }
  return named;
}

// The new message starts as a copy of the last one held, which gives it its conversation, so
// history_ must already have a message when this is called.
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
    // Measured from the same bytes the route serves, so the size told and the file agree.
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
