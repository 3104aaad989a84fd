/*
 * Builds an animated GIF in memory and puts it, with the order that switches it, into the fake's
 * service. The image is made once, when serve_profile_art runs, and its route keeps a copy. The
 * switch lives in FakeTegul: the order writes it and profile_answer reads it at each call, while
 * the image route answers a signed-in user whatever it says. Route and profile both take the path
 * from animated_banner_path, so they agree.
 */
#include "fake_profile_art.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "json/value.hpp"

namespace tegul::testing {
namespace {

constexpr std::uint16_t banner_width = 400;
constexpr std::uint16_t banner_height = 100;
constexpr std::uint16_t frame_delay_cs = 30;

// GIF numbers go low byte first: a width of 400 (0x0190) is written 0x90 0x01.
void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// A GIF of one solid frame per colour. 128 palette entries make every code
// 8 bits wide with the clear and end codes; a clear code every 100 pixels
// keeps the decoder's table from growing past that width.
std::string solid_frames_gif(std::uint16_t width, std::uint16_t height, const std::vector<std::uint32_t>& colours,
                             std::uint16_t delay_cs) {
  std::string f = "GIF89a";
  put16(f, width);
  put16(f, height);
  // Together 0xF6: a global palette follows, and its low bits, 6, give it 2^(6+1) = 128 entries.
  f += static_cast<char>(0x80 | 0x70 | 0x06);
  f += '\0';
  f += '\0';
  // The palette has to fill all 128 entries the header announced; those without a colour are
  // black.
  for (std::size_t i = 0; i < 128; ++i) {
    const std::uint32_t c = i < colours.size() ? colours[i] : 0;
    f += static_cast<char>(c >> 16);
    f += static_cast<char>((c >> 8) & 0xFF);
    f += static_cast<char>(c & 0xFF);
  }
  // Loop for ever.
  f += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // The explicit length keeps the zero byte, where a plain literal would end.
    f += std::string("\x21\xF9\x04\x00", 4);
    put16(f, delay_cs);
    f += std::string("\x00\x00", 2);
    f += '\x2C';
    put16(f, 0);
    put16(f, 0);
    put16(f, width);
    put16(f, height);
    f += '\0';
    f += '\x07';
    std::string codes(1, static_cast<char>(128));
    const std::size_t pixels = std::size_t(width) * height;
    for (std::size_t p = 0; p < pixels; ++p) {
      // A hundred codes after a clear add at most 99 table entries, 130 to 228, short of the 256
      // at which codes would need 9 bits.
      if (p > 0 && p % 100 == 0) codes += static_cast<char>(128);
      codes += static_cast<char>(i);
    }
    codes += static_cast<char>(129);
    // Image data travels in blocks of at most 255 bytes, each after its length, and a block of
    // length zero ends it.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
      f += static_cast<char>(n);
      f += codes.substr(at, n);
    }
    f += '\0';
  }
  f += '\x3B';
  return f;
}

}  // namespace

std::string animated_banner_path(const FakeTegul& fake) {
  return "/api/banners/" + fake.friend_user().id.to_string() + ".gif";
}

void serve_profile_art(FakeTegul& fake) {
  fake.service().on("POST", "/_fake/animated-art", [&fake](const FakeRequest& r) {
    if (r.body != "on" && r.body != "off") return FakeResponse::json(400, R"({"error":"on ou off"})");
    fake.set_animated_art(r.body == "on");
    return FakeResponse::json(200, "{}");
  });
  const std::string file = solid_frames_gif(banner_width, banner_height, {animated_banner_first, animated_banner_second},
                                            frame_delay_cs);
  fake.service().on("GET", animated_banner_path(fake), [&fake, file](const FakeRequest& r) {
    if (!fake.signed_in(r)) return FakeResponse::json(401, R"({"error":"Não autorizado."})");
    FakeResponse answer;
    answer.headers = {{"Content-Type", "image/gif"}};
    answer.body = file;
    return answer;
  });
}

std::string profile_answer(const FakeTegul& fake, const records::PublicProfile& profile) {
  if (!fake.animated_art() || profile.user.id != fake.friend_user().id) return json::write(profile);
  records::PublicProfile animated = profile;
  animated.banner_animated = true;
  json::Value answer = json::to_value(animated);
  json::Object* top = answer.as_object();
  json::Value* user = top ? top->find("user") : nullptr;
  // The path goes into the written tree, not the record; without a "user" object only the animated
  // mark is sent.
  if (user && user->as_object()) {
    json::Value path;
    path.make_string() = animated_banner_path(fake);
    user->as_object()->insert("banner_url", std::move(path));
  }
  return json::write(answer);
}

}  // namespace tegul::testing
