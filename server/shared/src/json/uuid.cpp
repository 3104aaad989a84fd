/*
 * Reads UUID text in four forms, writes it in lower case with hyphens, and makes random version 4
 * values. Uuid::read picks the form by length alone and decodes eight digits at a time through
 * decode8, without working out why a text fails. Uuid::parse calls read first, and only after a
 * failure does it have reason scan the text again to describe the problem. The word-wise decoding
 * relies on a little-endian machine.
 */
#include "json/uuid.hpp"

#include <cstring>
#include <random>

#include <fmt/format.h>

namespace tegul::json {

namespace {

// Hexadecimal digit values; 0xFF for any other byte.
constexpr auto hex_table = [] {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = 0xFF;
  for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<std::uint8_t>(c);
  for (int c = 0; c < 6; ++c) {
    t['a' + c] = static_cast<std::uint8_t>(10 + c);
    t['A' + c] = static_cast<std::uint8_t>(10 + c);
  }
  return t;
}();

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
int hex_value(char c) {
  std::uint8_t v = hex_table[static_cast<unsigned char>(c)];
  return v == 0xFF ? -1 : v;
}

// Copies with memcpy because p may be unaligned; the caller must ensure that 8 bytes are readable.
inline std::uint64_t load64(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Returns 64 bits so that the caller can shift the value left by 32 and join two groups in one
// word.
inline std::uint64_t load32(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Eight hexadecimal digits (in text order, little-endian word) to four
// bytes, eight at a time; false when any byte is no digit.
inline bool decode8(std::uint64_t w, std::uint8_t* out) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  // Has to come before at_least, whose additions stay within their bytes only when every byte is
  // below 0x80.
  if (w & high) return false;
  // Per byte, b + (0x80 - k) has its top bit set exactly when b >= k; no
  // byte below 0x80 carries into the next.
  auto at_least = [&](std::uint64_t x, unsigned k) { return (x + ones * (0x80 - k)) & high; };
  // Folds 'A'..'F' onto 'a'..'f', so one range test covers both cases.
  const std::uint64_t lower = w | ones * 0x20;
  const std::uint64_t digit = at_least(w, '0') & ~at_least(w, '9' + 1);
  const std::uint64_t letter = at_least(lower, 'a') & ~at_least(lower, 'f' + 1);
  if ((digit | letter) != high) return false;
  // Bit 6 is set in letters and clear in digits, so letters gain 9: 'a' (0x61) gives 1 + 9 = 10,
  // '7' (0x37) gives 7.
  std::uint64_t n = (w & ones * 0x0F) + ((w >> 6) & ones) * 9;
  // Joins neighbouring digits, the first as the high half: for "a7", 0x0A and 0x07 become 0xA7.
  // The next two steps close the gaps until four bytes sit together in text order.
  n = ((n << 4) | (n >> 8)) & 0x00FF00FF00FF00FFULL;
  n = (n | (n >> 8)) & 0x0000FFFF0000FFFFULL;
  n = (n | (n >> 16)) & 0xFFFFFFFFULL;
  const auto v = static_cast<std::uint32_t>(n);
  std::memcpy(out, &v, 4);
  return true;
}

bool decode_hex(std::string_view digits, Uuid& out) {
  const char* p = digits.data();
  std::uint8_t* b = out.bytes.data();
  return decode8(load64(p), b) && decode8(load64(p + 8), b + 4) && decode8(load64(p + 16), b + 8) &&
         decode8(load64(p + 24), b + 12);
}

// Groups of 8, 4, 4, 4 and 12 digits start at 0, 9, 14, 19 and 24. The four-digit groups are
// loaded in pairs to step over the hyphens, and the last group is split into 4 and 8 digits.
bool parse_hyphenated(std::string_view s, Uuid& out) {
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  const char* p = s.data();
  std::uint8_t* b = out.bytes.data();
  return decode8(load64(p), b) && decode8(load32(p + 9) | load32(p + 14) << 32, b + 4) &&
         decode8(load32(p + 19) | load32(p + 24) << 32, b + 8) && decode8(load64(p + 28), b + 12);
}

bool starts_with_urn(std::string_view s) {
  constexpr std::string_view prefix = "urn:uuid:";
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The first problem of a text that is no UUID, as the reason of the error.
std::string reason(std::string_view text) {
  // The wrapper is stripped from body, and offset adds its length back so that reported positions
  // refer to the full text.
  std::string_view body = text;
  std::size_t offset = 0;
  bool simple = false;
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
    body = text.substr(1, text.size() - 2);
    offset = 1;
  } else if (starts_with_urn(text)) {
    body = text.substr(9);
    offset = 9;
  } else {
    simple = true;
  }
  std::size_t hyphens = 0;
  std::size_t bounds[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < body.size(); ++i) {
    auto b = static_cast<unsigned char>(body[i]);
    if (b >= 0x80) {
      // Name the whole character of a multi-byte sequence.
      std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      return fmt::format("invalid character: found `{}` at {}", body.substr(i, len), i + offset);
    }
    if (b == '-') {
      // Hyphens past the fourth are counted for the error text but not stored, as bounds has four
      // slots.
      if (hyphens < 4) bounds[hyphens] = i;
      ++hyphens;
    } else if (hex_value(static_cast<char>(b)) < 0) {
      return fmt::format("invalid character: found `{}` at {}", static_cast<char>(b), i + offset);
    }
  }
  // Only bare text is judged by its total length; braced or prefixed text without hyphens is
  // reported as having one group.
  if (hyphens == 0 && simple) return fmt::format("invalid length: found {}", text.size());
  if (hyphens != 4) return fmt::format("invalid group count: expected 5, found {}", hyphens + 1);
  constexpr std::size_t starts[5] = {0, 9, 14, 19, 24};
  constexpr std::size_t lengths[5] = {8, 4, 4, 4, 12};
  for (std::size_t g = 0; g < 4; ++g) {
    // Each group is checked after the ones before it proved right, so the subtraction cannot go
    // below zero. A third hyphen at 17 instead of 18 gives group 2 a length of 17 - 14 = 3.
    if (bounds[g] != starts[g + 1] - 1) {
      return fmt::format("invalid group length in group {}: expected {}, found {}", g, lengths[g],
                         bounds[g] - starts[g]);
    }
  }
  if (body.size() != 36) {
    return fmt::format("invalid group length in group 4: expected 12, found {}", body.size() - starts[4]);
  }
  return "failed to parse a UUID";
}

}  // namespace

bool Uuid::is_nil() const {
  for (auto b : bytes) {
    if (b) return false;
  }
  return true;
}

void Uuid::append_to(std::string& out) const {
  static constexpr char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < 16; ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10, giving the 8-4-4-4-12 digit layout.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[bytes[i] >> 4]);
    out.push_back(hex[bytes[i] & 0xF]);
  }
}

std::string Uuid::to_string() const {
  std::string out;
  out.reserve(36);
  append_to(out);
  return out;
}

// The lengths are 32 bare digits, 36 with hyphens, 38 with braces and 45 with the nine-character
// prefix. On false, out may already hold some decoded bytes.
bool Uuid::read(std::string_view text, Uuid& out) {
  switch (text.size()) {
    case 32: return decode_hex(text, out);
    case 36: return parse_hyphenated(text, out);
    case 38: return text.front() == '{' && text.back() == '}' && parse_hyphenated(text.substr(1, 36), out);
    case 45: return starts_with_urn(text) && parse_hyphenated(text.substr(9), out);
    default: return false;
  }
}

tl::expected<Uuid, std::string> Uuid::parse(std::string_view text) {
  Uuid u;
  if (read(text, u)) return u;
  return tl::unexpected("UUID parsing failed: " + reason(text));
}

Uuid Uuid::random_v4() {
  // Each thread seeds its own generator once, on first use, so calls share no state between
  // threads and need no lock.
  thread_local std::mt19937_64 generator{[] {
    std::random_device rd;
    return (std::uint64_t{rd()} << 32) ^ rd();
  }()};
  Uuid id;
  const std::uint64_t a = generator(), b = generator();
  std::memcpy(id.bytes.data(), &a, 8);
  std::memcpy(id.bytes.data() + 8, &b, 8);
  // Sets the version and variant bits that mark a random UUID: 0xFF becomes 0x4F in byte 6 and
  // 0xBF in byte 8, leaving 122 random bits.
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0f) | 0x40);
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);
  return id;
}

}  // namespace tegul::json
