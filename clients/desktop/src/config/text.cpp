/*
 * Decodes UTF-8 with one strict decoder, on which the validity check, trimming and white-space
 * search are built. They treat bad bytes differently: validation and single steps report failure,
 * trimming stops there, and the search skips one byte and goes on. Trimming returns a view into
 * the caller's text, which must outlive it. The number and prefix helpers at the end work on plain
 * bytes and need no decoding.
 */
#include "config/text.hpp"

#include <cstdint>

namespace tegul::config {

namespace {

bool is_space_cp(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the scalar starting at text[i]; returns its length, 0 when the bytes
// there are not UTF-8.
std::size_t decode(std::string_view text, std::size_t i, char32_t& out) {
  // Reads are unchecked, so i must already lie inside the text.
  auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t c = b(i);
  if (c < 0x80) {
    out = c;
    return 1;
  }
  std::size_t n = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // C0 and C1 are left out because they could only start overlong forms of ASCII, and leads above
  // F4 would pass 10FFFF.
  if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; min = 0x80; }
  else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; min = 0x800; }
  else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; min = 0x10000; }
  else return 0;
  // A sequence cut off by the end is refused before its missing bytes are read.
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // The minimum refuses overlong forms: E0 80 AF decodes to 2F, which is below 800. Surrogates are
  // not scalars.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return n;
}

// Length of the white-space scalar that ends at text[end-1], or 0.
std::size_t space_before(std::string_view text, std::size_t end) {
  std::size_t start = end;
  // Steps back over continuation bytes to a possible lead byte, at most four bytes since no
  // sequence is longer.
  for (std::size_t k = 0; k < 4 && start > 0; ++k) {
    --start;
    if ((static_cast<std::uint8_t>(text[start]) & 0xC0) != 0x80) break;
  }
  char32_t cp = 0;
  std::size_t n = decode(text, start, cp);
  // The scalar must reach exactly to end. With the bytes 20 80, start lands on the space, but its
  // length of 1 leaves the stray 80 uncovered, so nothing is trimmed.
  return n != 0 && start + n == end && is_space_cp(cp) ? n : 0;
}

}  // namespace

bool next_scalar(std::string_view text, std::size_t& i, char32_t& out) {
  if (i >= text.size()) return false;
  std::size_t n = decode(text, i, out);
  if (n == 0) return false;
  i += n;
  return true;
}

bool is_space_scalar(char32_t c) { return is_space_cp(c); }

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t n = decode(text, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string_view trim_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t cp = 0;
    std::size_t n = decode(text, begin, cp);
    if (n == 0 || !is_space_cp(cp)) break;
    begin += n;
  }
  std::size_t end = text.size();
  // For a text of nothing but white space begin is already at the end, and the result is empty.
  while (end > begin) {
    std::size_t n = space_before(text, end);
    if (n == 0) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

bool has_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t n = decode(text, i, cp);
    if (n == 0) {
      // Moving a single byte lets decoding pick up again at the next valid lead.
      ++i;
      continue;
    }
    if (is_space_cp(cp)) return true;
    i += n;
  }
  return false;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so the 64-bit sum cannot wrap however long the text is; 4294967296
    // is the first value refused.
    if (n > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    char b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace tegul::config
