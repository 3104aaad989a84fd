/*
 * Builds the texts that name a value met while reading JSON, the messages around them, and checks
 * bytes for UTF-8. The found_ functions turn a number, string or Value into a short phrase, using
 * float_text for doubles and quoted_debug for strings. invalid_type and invalid_value then set
 * that phrase beside what was expected. The functions share no state, so they can be called in any
 * order.
 */
#include "json/describe.hpp"

#include <charconv>
#include <cstring>
#include <limits>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "json/value.hpp"

namespace tegul::json::detail {

std::string float_text(double d) {
  // NaN and the infinities leave here, because the code below relies on an exponent mark that
  // to_chars writes only for finite numbers.
  if (d != d) return "NaN";
  if (d == std::numeric_limits<double>::infinity()) return "inf";
  if (d == -std::numeric_limits<double>::infinity()) return "-inf";
  // Shortest round-trip digits in scientific form, then laid out positionally.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  bool negative = !sci.empty() && sci[0] == '-';
  if (negative) sci.remove_prefix(1);
  std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exp = 0;
  // from_chars takes a minus sign but no plus, so the plus of an exponent such as e+04 is stepped
  // over first.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  // 45000 arrives as 4.5e+04: digits 45 and point 5, so three zeros and .0 follow. 0.00015 has
  // digits 15 and point -3, which puts three zeros between 0. and the digits. 1.5 has point 1 and
  // is split inside its digits.
  int point = exp + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

namespace {

bool printable(char32_t c) {
  if (c == ' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

// Decodes one UTF-8 sequence of valid text.
char32_t next_char(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  // The lead byte gives its low bits and each following byte adds six: C3 A9 starts as 3 and
  // becomes 3 * 64 + 0x29 = 0xE9.
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += static_cast<std::size_t>(len);
  return c;
}

}  // namespace

std::string quoted_debug(std::string_view s) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t at = i;
    char32_t c = next_char(s, i);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (printable(c)) out.append(s.substr(at, i - at));
    else out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
  }
  out += '"';
  return out;
}

std::string found_integer(std::uint64_t n) { return fmt::format("integer `{}`", n); }
std::string found_integer(std::int64_t n) { return fmt::format("integer `{}`", n); }
std::string found_float(double d) { return fmt::format("floating point `{}`", float_text(d)); }
std::string found_string(std::string_view s) { return "string " + quoted_debug(s); }

// kind() picks the accessor, so each dereference reads the form the value really holds.
std::string found_value(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::null: return "null";
    case Value::Kind::boolean: return *v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Value::Kind::u64: return found_integer(*v.as_u64());
    case Value::Kind::i64: return found_integer(*v.as_i64());
    case Value::Kind::f64: return found_float(*v.as_f64());
    case Value::Kind::string: return found_string(*v.as_string());
    case Value::Kind::array: return "sequence";
    case Value::Kind::object: return "map";
  }
  return "map";
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string unknown_variant(std::string_view name, const std::string_view* accepted, std::size_t count) {
  if (count == 0) return fmt::format("unknown variant `{}`, there are no variants", name);
  std::string out = fmt::format("unknown variant `{}`, expected ", name);
  if (count == 1) return out + fmt::format("`{}`", accepted[0]);
  if (count == 2) return out + fmt::format("`{}` or `{}`", accepted[0], accepted[1]);
  out += "one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += fmt::format("`{}`", accepted[i]);
  }
  return out;
}

bool valid_utf8(const char* p, std::size_t n) {
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  std::size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time.
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, s + i, 8);
      // A set top bit in any of the eight bytes means non-ASCII; the block is then left to the
      // bytewise code below, which moves on one character before a block is tried again.
      if ((w & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    // lo and hi bound the second byte only. They refuse overlong forms after E0 (below U+0800) and
    // F0 (below U+10000), surrogates after ED, and values above U+10FFFF after F4.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // Must come before the reads of s[i + 1] and beyond, which it keeps inside the n bytes.
    if (i + len > n) return false;
    if (s[i + 1] < lo || s[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace tegul::json::detail
