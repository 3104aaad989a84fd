/*
 * Reads JSON text in one forward pass over a single cursor, cur_, either straight into typed
 * values or into a Value tree. A failed step returns false and its message and position stay in
 * error_, so a caller stops at the first false. Arrays and objects are walked by a begin call,
 * repeated next calls and a close call; begin draws on the nesting budget in depth_, and first_
 * remembers whether a comma is due. Decoded strings without a buffer of their own share scratch_.
 * skip_value checks a value without building it, by the same rules for literals, strings and
 * number forms.
 */
#include "json/reader.hpp"

#include <charconv>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/describe.hpp"
#include "json/value.hpp"

namespace tegul::json {

namespace {

inline bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// c must be a code point and not a surrogate; parse_escape sees to that. Each following byte
// carries six bits, so U+20AC becomes E2 82 AC.
void push_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// First byte in [p, end) that is '"', '\\' or a control byte; end if none.
inline const char* find_string_stop(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i slash = _mm_set1_epi8('\\');
  const __m128i below = _mm_set1_epi8(0x20);
  // Flipping the top bit turns unsigned order into signed order: 0x1F becomes -97 and 0x20 becomes
  // -96, while 0xC3 becomes 67. Without it, bytes from 0x80 up would count as negative and stop
  // the scan inside UTF-8 text.
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Unsigned v < 0x20 as a signed compare after flipping the top bit.
    __m128i ctl = _mm_cmplt_epi8(_mm_xor_si128(v, flip), _mm_xor_si128(below, flip));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, slash)), ctl);
    // One bit per byte, the first byte lowest, so the count of trailing zeros is the offset of the
    // first stop: a mask of 0x20 means p + 5.
    int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end) {
    auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20) return p;
    ++p;
  }
  return p;
}

}  // namespace

// Packs up to 16 bytes of the key into two words for key_at, with masks that blank out the bytes
// after the key. For the key id the first word is 0x6469 and its mask 0xFFFF; the second mask
// stays 0, so the second word matches whatever the text holds there.
ExpectedKey::ExpectedKey(std::string_view k) : key(k) {
  for (std::size_t i = 0; i < k.size() && i < 16; ++i) {
    words[i / 8] |= std::uint64_t{static_cast<unsigned char>(k[i])} << (8 * (i % 8));
    masks[i / 8] |= std::uint64_t{0xFF} << (8 * (i % 8));
  }
}

namespace {

inline std::uint64_t load64(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Whether p (with at least n + 1 readable bytes) holds the key and its closing quote.
inline bool key_at(const char* p, const char* end, const ExpectedKey& e) {
  const std::size_t n = e.key.size();
  // An empty key never matches, which lets the shorter next_key pass a blank ExpectedKey. The
  // length test has to come before the read of p[n].
  if (n == 0 || static_cast<std::size_t>(end - p) <= n || p[n] != '"') return false;
  // Both words are loaded whole, so 16 bytes must remain even for a short key. Near the end of the
  // text, and for keys over 16 bytes, memcmp compares just the key's own length.
  if (n <= 16 && end - p >= 16) {
    // Little-endian words: byte i of the text is bits 8i..8i+7.
    return ((load64(p) ^ e.words[0]) & e.masks[0]) == 0 && ((load64(p + 8) ^ e.words[1]) & e.masks[1]) == 0;
  }
  return std::memcmp(p, e.key.data(), n) == 0;
}

}  // namespace

// The document is viewed, not copied: it must outlive the reader and the views into it that
// scan_string hands out.
Reader::Reader(std::string_view document, ReadOptions options)
    : begin_(document.data()), cur_(document.data()), end_(document.data() + document.size()), options_(options) {}

// ---- errors ----

bool Reader::fail_at(std::size_t index, std::string message) {
  // The first failure is kept. Later ones return false as well without touching error_, so an
  // outer step that also fails cannot hide the cause.
  if (failed_) return false;
  failed_ = true;
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (begin_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  error_ = Error{std::move(message), line, index - line_start};
  return false;
}

// Errors found after reading a byte stand at that byte; errors found while
// looking at the next byte stand one further (so an empty document is
// column 0 and "{} x" is column 4).
bool Reader::fail_here(std::string message) { return fail_at(position(), std::move(message)); }

bool Reader::fail_peek(std::string message) {
  std::size_t size = static_cast<std::size_t>(end_ - begin_);
  return fail_at(std::min(size, position() + 1), std::move(message));
}

bool Reader::fail(std::string message) { return fail_here(std::move(message)); }

bool Reader::fail_unknown_variant(std::string_view name, const std::string_view* accepted, std::size_t count) {
  return fail_here(detail::unknown_variant(name, accepted, count));
}

// Steps over the closing brace when the cursor has reached it, so that the error stands on the
// brace. At any other byte nothing but blanks is taken.
bool Reader::fail_missing_field(std::string_view key) {
  char c;
  if (skip_blanks_peek(c) && c == '}') ++cur_;
  return fail_here("missing field `" + std::string(key) + "`");
}

bool Reader::fail_duplicate_field(std::string_view key) {
  // next_key may have taken the colon already; one step back makes the error stand on the key's
  // closing quote.
  if (colon_taken_) return fail_at(position() - 1, "duplicate field `" + std::string(key) + "`");
  char c;
  skip_blanks_peek(c);
  return fail_here("duplicate field `" + std::string(key) + "`");
}

bool Reader::fail_invalid_length(std::size_t length, std::string_view expected) {
  char c;
  if (skip_blanks_peek(c) && c == ']') ++cur_;
  return fail_here(detail::invalid_length(length, expected));
}

// Reads the value ahead so that it can be named, then reports it.
bool Reader::fail_invalid_type(std::string_view expected) {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("expected value");
  std::string found;
  switch (c) {
    case 'n':
      ++cur_;
      if (!parse_ident("ull")) return false;
      found = options_.null_as_unit_value ? "unit value" : "null";
      break;
    case 't':
      ++cur_;
      if (!parse_ident("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      ++cur_;
      if (!parse_ident("alse")) return false;
      found = "boolean `false`";
      break;
    case '"': {
      ++cur_;
      std::string_view s;
      if (!scan_string(s)) return false;
      found = detail::found_string(s);
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: {
      if (c != '-' && !is_digit(c)) return fail_peek("expected value");
      Number n;
      if (!parse_number(n)) return false;
      found = found_number(n);
      break;
    }
  }
  return fail_here(detail::invalid_type(found, expected));
}

// ---- basics ----

bool Reader::skip_blanks_peek(char& c) {
  while (cur_ < end_ && is_blank(*cur_)) ++cur_;
  if (cur_ == end_) return false;
  c = *cur_;
  return true;
}

bool Reader::finish() {
  if (failed_) return false;
  char c;
  if (skip_blanks_peek(c)) return fail_peek("trailing characters");
  return true;
}

bool Reader::enter() {
  // Called before the bracket is taken, so fail_peek points at the bracket itself. A budget of n
  // allows n - 1 open levels, because the step that reaches 0 already fails.
  if (--depth_ == 0) return fail_peek("recursion limit exceeded");
  return true;
}

// rest is the literal without its first letter, which the caller has taken. What follows the
// literal is not looked at: in nullx the x is left for the next step to refuse.
bool Reader::parse_ident(const char* rest) {
  for (; *rest; ++rest) {
    if (cur_ == end_) return fail_here("EOF while parsing a value");
    if (*cur_++ != *rest) return fail_here("expected ident");
  }
  return true;
}

// ---- strings ----

bool Reader::parse_escape(std::string& buf) {
  if (cur_ == end_) return fail_here("EOF while parsing a string");
  char c = *cur_++;
  switch (c) {
    case '"': buf.push_back('"'); return true;
    case '\\': buf.push_back('\\'); return true;
    case '/': buf.push_back('/'); return true;
    case 'b': buf.push_back('\b'); return true;
    case 'f': buf.push_back('\f'); return true;
    case 'n': buf.push_back('\n'); return true;
    case 'r': buf.push_back('\r'); return true;
    case 't': buf.push_back('\t'); return true;
    case 'u': break;
    default: return fail_here("invalid escape");
  }
  // All four digits are taken before a bad one is reported, so the error stands on the last of
  // them even when the second was wrong. A group cut short moves the cursor to the end of the
  // text.
  auto hex4 = [this](std::uint32_t& n) {
    if (end_ - cur_ < 4) {
      cur_ = end_;
      return fail_here("EOF while parsing a string");
    }
    n = 0;
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
      int h = hex_digit(cur_[k]);
      if (h < 0) ok = false;
      n = (n << 4) | static_cast<std::uint32_t>(h < 0 ? 0 : h);
    }
    cur_ += 4;
    return ok || fail_here("invalid escape");
  };
  std::uint32_t n = 0;
  if (!hex4(n)) return false;
  if (n >= 0xDC00 && n <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
  if (n < 0xD800 || n > 0xDBFF) {
    push_utf8(buf, n);
    return true;
  }
  // A leading surrogate: the trailing one must follow as another \u escape.
  if (cur_ == end_) return fail_here("EOF while parsing a string");
  if (*cur_++ != '\\') return fail_here("unexpected end of hex escape");
  if (cur_ == end_) return fail_here("EOF while parsing a string");
  if (*cur_++ != 'u') return fail_here("unexpected end of hex escape");
  std::uint32_t n2 = 0;
  if (!hex4(n2)) return false;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
  // Each half gives ten bits: D83D and DE00 leave 0x3D and 0x200, which join to 0xF600, and adding
  // 0x10000 gives U+1F600.
  push_utf8(buf, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
  return true;
}

// Reads a string whose opening quote was taken. Without escapes the view
// points into the document; with escapes into dest (when given) or the
// scratch buffer.
bool Reader::scan_string(std::string_view& out, std::string* dest) {
  // start is the first byte not yet copied to buf; each escape appends the plain run before it and
  // moves start past itself.
  const char* start = cur_;
  // A view into scratch_ lasts only until the next escaped string without a dest is read, so
  // callers that go on reading must copy it first. A string without escapes leaves buf untouched.
  std::string& buf = dest ? *dest : scratch_;
  bool escaped = false;
  for (;;) {
    cur_ = find_string_stop(cur_, end_);
    if (cur_ == end_) return fail_here("EOF while parsing a string");
    char c = *cur_;
    if (c == '"') {
      if (escaped) {
        buf.append(start, cur_);
        out = buf;
      } else {
        out = std::string_view(start, static_cast<std::size_t>(cur_ - start));
      }
      ++cur_;
      if (options_.check_utf8 && !detail::valid_utf8(out.data(), out.size()))
        return fail_here("invalid unicode code point");
      return true;
    }
    if (c == '\\') {
      if (!escaped) {
        buf.clear();
        escaped = true;
      }
      buf.append(start, cur_);
      ++cur_;
      if (!parse_escape(buf)) return false;
      start = cur_;
      continue;
    }
    ++cur_;
    return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

// Looks ahead for a quote that stands n bytes after the opening one, taking nothing but the blanks
// before it. With both quotes that needs n + 2 bytes, so n = 10 asks for 12. The bytes between
// come back as they stand, undecoded, and an empty view stands for no match.
std::string_view Reader::peek_string_of(std::size_t n) {
  char c;
  if (!skip_blanks_peek(c) || c != '"' || static_cast<std::size_t>(end_ - cur_) < n + 2 || cur_[n + 1] != '"')
    return {};
  return std::string_view(cur_ + 1, n);
}

bool Reader::read_string_view(std::string_view& out, std::string_view expected) {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  if (c != '"') return fail_invalid_type(expected);
  ++cur_;
  return scan_string(out);
}

bool Reader::read_string(std::string& out, std::string_view expected) {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  if (c != '"') return fail_invalid_type(expected);
  ++cur_;
  std::string_view s;
  // A string with escapes is decoded straight into out.
  if (!scan_string(s, &out)) return false;
  // An unescaped string is still only a view into the document and has to be copied; an escaped
  // one already sits in out.
  if (s.data() != out.data()) out.assign(s.data(), s.size());
  return true;
}

// ---- literals and numbers ----

bool Reader::read_bool(bool& out) {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  if (c == 't') {
    ++cur_;
    out = true;
    return parse_ident("rue");
  }
  if (c == 'f') {
    ++cur_;
    out = false;
    return parse_ident("alse");
  }
  return fail_invalid_type("a boolean");
}

bool Reader::read_null(bool& was_null) {
  was_null = false;
  char c;
  // Anything else, the end of the text included, succeeds with was_null false and is left for the
  // caller's next read, which can then report what is wrong.
  if (!skip_blanks_peek(c) || c != 'n') return true;
  ++cur_;
  was_null = true;
  return parse_ident("ull");
}

namespace {

// Magnitude of a decimal number text that overflowed or underflowed: true
// when it is too large (not too small) for a double.
bool too_large(std::string_view text) {
  // power is the decimal exponent of the first nonzero digit: 2 for 123, -3 for 0.001. Added to
  // the written exponent it tells the two cases apart: 1e400 gives 400, too large, and 1e-400
  // gives -400, too small.
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  long long power = 0;
  bool found = false;
  long long int_digits = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (!found && text[i] != '0') {
      found = true;
      power = 0;
    }
    if (found) ++int_digits;
  }
  if (found) power = int_digits - 1;
  if (i < text.size() && text[i] == '.') {
    ++i;
    long long k = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      ++k;
      if (!found && text[i] != '0') {
        found = true;
        power = -k;
      }
    }
  }
  long long exp = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
    for (; i < text.size() && is_digit(text[i]); ++i) {
      // Digits stop counting once exp has reached 1'000'000'000, so an exponent of any length
      // cannot overflow it.
      if (exp < 1'000'000'000) exp = exp * 10 + (text[i] - '0');
    }
    if (neg) exp = -exp;
  }
  return power + exp > 0;
}

}  // namespace

// Checks the form of a number and gathers what its value needs: the sign,
// the integer digits (while they fit in 64 bits) and whether it is a double.
bool Reader::scan_number(bool& negative, std::uint64_t& sig, bool& is_float) {
  negative = false;
  sig = 0;
  is_float = false;
  // Reads *cur_ without looking at end_: the callers have already seen a minus or a digit there.
  if (*cur_ == '-') {
    negative = true;
    ++cur_;
  }
  if (cur_ == end_) return fail_here("EOF while parsing a value");
  char c = *cur_++;
  if (c == '0') {
    if (cur_ < end_ && is_digit(*cur_)) return fail_peek("invalid number");
  } else if (c >= '1' && c <= '9') {
    sig = static_cast<std::uint64_t>(c - '0');
    while (cur_ < end_ && is_digit(*cur_)) {
      auto digit = static_cast<std::uint64_t>(*cur_ - '0');
      // An integer too large for 64 bits is read as a double.
      if (!is_float && sig > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) is_float = true;
      // For 18446744073709551615 the last step has sig 1844674407370955161 and the limit (max - 5)
      // / 10 is the same number, so it fits; with a final 6 the limit is one lower and the number
      // becomes a double. From then on sig stands still and parse_number takes the value from the
      // text.
      if (!is_float) sig = sig * 10 + digit;
      ++cur_;
    }
  } else {
    return fail_here("invalid number");
  }
  if (cur_ < end_ && *cur_ == '.') {
    ++cur_;
    if (cur_ == end_) return fail_peek("EOF while parsing a value");
    if (!is_digit(*cur_)) return fail_peek("invalid number");
    while (cur_ < end_ && is_digit(*cur_)) ++cur_;
    is_float = true;
  }
  if (cur_ < end_ && (*cur_ == 'e' || *cur_ == 'E')) {
    ++cur_;
    if (cur_ < end_ && (*cur_ == '+' || *cur_ == '-')) ++cur_;
    if (cur_ == end_) return fail_here("EOF while parsing a value");
    if (!is_digit(*cur_++)) return fail_here("invalid number");
    while (cur_ < end_ && is_digit(*cur_)) ++cur_;
    is_float = true;
  }
  return true;
}

bool Reader::parse_number(Number& n) {
  const char* start = cur_;
  bool negative = false;
  std::uint64_t sig = 0;
  bool is_float = false;
  if (!scan_number(negative, sig, is_float)) return false;
  if (!is_float) {
    if (!negative) {
      n.kind = Number::unsigned_integer;
      n.u = sig;
    } else if (sig == 0) {
      // "-0" has no integer form: it is the double -0.0.
      n.kind = Number::floating;
      n.d = -0.0;
    } else if (sig <= (std::uint64_t{1} << 63)) {
      n.kind = Number::negative_integer;
      // 2^63 has no positive int64 form, so casting and negating it would not work; the lowest
      // value is named outright instead.
      n.i = sig == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(sig);
    } else {
      n.kind = Number::floating;
      n.d = -static_cast<double>(sig);
    }
    return true;
  }
  n.kind = Number::floating;
  auto res = std::from_chars(start, cur_, n.d);
  // from_chars reports overflow and underflow alike and leaves n.d unset. Too large is an error;
  // too small becomes a zero that keeps its sign.
  if (res.ec == std::errc::result_out_of_range) {
    if (too_large(std::string_view(start, static_cast<std::size_t>(cur_ - start))))
      return fail_here("number out of range");
    n.d = negative ? -0.0 : 0.0;
  } else if (res.ec != std::errc()) {
    return fail_here("invalid number");
  }
  return true;
}

std::string Reader::found_number(const Number& n) {
  switch (n.kind) {
    case Number::unsigned_integer: return detail::found_integer(n.u);
    case Number::negative_integer: return detail::found_integer(n.i);
    case Number::floating: break;
  }
  return detail::found_float(n.d);
}

bool Reader::read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expected) {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  if (c != '-' && !is_digit(c)) return fail_invalid_type(expected);
  Number n;
  if (!parse_number(n)) return false;
  // Only the integer form passes. 1e2 and -0 are doubles and give an invalid type; 300 with a max
  // of 255 gives an invalid value.
  if (n.kind == Number::unsigned_integer && n.u <= max) {
    out = n.u;
    return true;
  }
  return fail_number(n, expected);
}

bool Reader::read_signed(std::int64_t& out, std::int64_t min, std::int64_t max, std::string_view expected) {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  if (c != '-' && !is_digit(c)) return fail_invalid_type(expected);
  Number n;
  if (!parse_number(n)) return false;
  // max must not be negative, or the cast would turn it into a huge unsigned limit. Positive and
  // negative integers arrive as different kinds, hence the two tests.
  if (n.kind == Number::unsigned_integer && n.u <= static_cast<std::uint64_t>(max)) {
    out = static_cast<std::int64_t>(n.u);
    return true;
  }
  if (n.kind == Number::negative_integer && n.i >= min && n.i <= max) {
    out = n.i;
    return true;
  }
  return fail_number(n, expected);
}

// A double where an integer was wanted is of the wrong type; an integer
// outside the wanted range is a wrong value.
bool Reader::fail_number(const Number& n, std::string_view expected) {
  if (n.kind == Number::floating) return fail_here(detail::invalid_type(found_number(n), expected));
  return fail_here(detail::invalid_value(found_number(n), expected));
}

bool Reader::read_double(double& out, std::string_view expected) {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  if (c != '-' && !is_digit(c)) return fail_invalid_type(expected);
  Number n;
  if (!parse_number(n)) return false;
  out = n.kind == Number::unsigned_integer   ? static_cast<double>(n.u)
        : n.kind == Number::negative_integer ? static_cast<double>(n.i)
                                             : n.d;
  return true;
}

// ---- arrays and objects ----

bool Reader::begin_array(std::string_view expected) {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  if (c != '[') return fail_invalid_type(expected);
  if (!enter()) return false;
  ++cur_;
  first_ = true;
  return true;
}

bool Reader::next_element(bool& has_element) {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a list");
  // The bracket stays unread: close_array must follow to take it and to give back the nesting
  // level.
  if (c == ']') {
    has_element = false;
    return true;
  }
  if (first_) {
    first_ = false;
    has_element = true;
    return true;
  }
  if (c != ',') return fail_peek("expected `,` or `]`");
  ++cur_;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  if (c == ']') return fail_peek("trailing comma");
  has_element = true;
  return true;
}

void Reader::close_array() {
  ++cur_;
  leave();
  // The enclosing array or object has just had a value, so a comma is due next. In [[],1] the
  // empty inner array leaves first_ true, and without this line the outer one would take the comma
  // for the start of an element.
  first_ = false;
}

// Ends an array of known length after its last wanted element: only the closing bracket is
// accepted, and one more element is reported as trailing characters.
bool Reader::end_fixed_array() {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a list");
  if (c == ']') {
    close_array();
    return true;
  }
  if (c != ',') return fail_peek("expected `,` or `]`");
  ++cur_;
  if (skip_blanks_peek(c) && c == ']') return fail_peek("trailing comma");
  return fail_peek("trailing characters");
}

bool Reader::begin_object(std::string_view expected) {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  if (c != '{') return fail_invalid_type(expected);
  if (!enter()) return false;
  ++cur_;
  first_ = true;
  return true;
}

bool Reader::next_key(std::string_view& key, bool& has_key) {
  static const ExpectedKey none;
  return next_key(key, has_key, none);
}

bool Reader::next_key(std::string_view& key, bool& has_key, const ExpectedKey& expected) {
  // Compact text with the expected key next: `,"key":` (or `"key":` first).
  const char* p = cur_ + (first_ ? 0 : 1);
  // cur_ moves only if the whole pattern matches; otherwise the general path below starts from the
  // same place. cur_ is tested against end_ first, since p may lie past the end.
  if (cur_ < end_ && (first_ || *cur_ == ',') && p < end_ && *p == '"' && key_at(p + 1, end_, expected)) {
    first_ = false;
    has_key = true;
    key = expected.key;
    // For ,"id":1 p is at the opening quote, and key.size() + 2 = 4 steps past both quotes to the
    // colon.
    cur_ = p + key.size() + 2;
    if (cur_ < end_ && *cur_ == ':') {
      ++cur_;
      colon_taken_ = true;
    }
    return true;
  }
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing an object");
  if (c == '}') {
    has_key = false;
    return true;
  }
  if (first_) {
    first_ = false;
  } else {
    if (c != ',') return fail_peek("expected `,` or `}`");
    ++cur_;
    if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  }
  if (c == '"') {
    ++cur_;
    has_key = true;
    // The key the caller expects, written plainly, is taken without a scan.
    if (key_at(cur_, end_, expected)) {
      key = expected.key;
      cur_ += key.size() + 1;
      if (cur_ < end_ && *cur_ == ':') {
        ++cur_;
        colon_taken_ = true;
      }
      return true;
    }
    // An escaped key is decoded into scratch_, so the caller has to copy it before reading on if
    // it is still needed.
    if (!scan_string(key)) return false;
    // The usual colon right after the key is taken here; colon() then has
    // nothing left to do.
    if (cur_ < end_ && *cur_ == ':') {
      ++cur_;
      colon_taken_ = true;
    }
    return true;
  }
  if (c == '}') return fail_peek("trailing comma");
  return fail_peek("key must be a string");
}

bool Reader::read_colon() {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing an object");
  if (c != ':') return fail_peek("expected `:`");
  ++cur_;
  return true;
}

void Reader::close_object() {
  ++cur_;
  leave();
  first_ = false;
}

// A record is accepted as an object or as an array; shape tells the caller whether to go on with
// next_key or with next_element.
bool Reader::begin_record(std::string_view expected, Shape& shape) {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  if (c != '{' && c != '[') return fail_invalid_type(expected);
  if (!enter()) return false;
  ++cur_;
  first_ = true;
  shape = c == '{' ? Shape::object : Shape::array;
  return true;
}

// ---- enumerations ----

bool Reader::begin_variant(std::string_view& name, bool& object_form) {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  if (c == '"') {
    ++cur_;
    object_form = false;
    return scan_string(name);
  }
  if (c != '{') return fail_peek("expected value");
  if (!enter()) return false;
  ++cur_;
  // Tells the caller that the colon and then end_variant must still follow; after the plain text
  // form nothing is left open.
  object_form = true;
  // The one key is the name: "}" in its place names no value, anything but
  // a string is no key.
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing an object");
  if (c == '}') return fail_peek("expected value");
  if (c != '"') return fail_peek("key must be a string");
  ++cur_;
  return scan_string(name);
}

bool Reader::end_variant() {
  char c;
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  // The colon must be taken by now: the value of the one key has to be null.
  if (c != 'n') return fail_invalid_type("unit");
  ++cur_;
  if (!parse_ident("ull")) return false;
  leave();
  if (!skip_blanks_peek(c)) return fail_here("EOF while parsing an object");
  if (c != '}') return fail_here("expected value");
  ++cur_;
  first_ = false;
  return true;
}

// ---- skipping and values ----

bool Reader::skip_string() {
  // start stays at the first byte across all escapes, so the UTF-8 check covers the raw text in
  // one go; escapes are plain ASCII and do not disturb it.
  const char* start = cur_;
  for (;;) {
    cur_ = find_string_stop(cur_, end_);
    if (cur_ == end_) return fail_here("EOF while parsing a string");
    char c = *cur_;
    if (c == '"') {
      bool ok = !options_.check_utf8 || detail::valid_utf8(start, static_cast<std::size_t>(cur_ - start));
      ++cur_;
      return ok || fail_here("invalid unicode code point");
    }
    ++cur_;
    if (c != '\\') return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    // The same escape rules as a string that is kept, surrogate pairs
    // included; the decoded bytes (at most four) are dropped.
    std::string sink;
    if (!parse_escape(sink)) return false;
  }
}

// Checks one value of any kind without recursion, so that no nesting depth
// can exhaust the stack.
bool Reader::skip_value() {
  // Holds one bracket per open array or object. For {"a":[1]} it grows to two brackets, the
  // closing ones each remove one, and the call returns when it is empty again.
  std::string& stack = skip_stack_;
  stack.clear();
  const bool counts = options_.skipped_values_count_depth;
  for (;;) {
    char c;
    if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
    bool opened = false;
    switch (c) {
      case 'n': ++cur_; if (!parse_ident("ull")) return false; break;
      case 't': ++cur_; if (!parse_ident("rue")) return false; break;
      case 'f': ++cur_; if (!parse_ident("alse")) return false; break;
      case '"': ++cur_; if (!skip_string()) return false; break;
      case '[':
      case '{':
        // Skipped levels draw on the same budget as kept ones when counts is set; each enter() is
        // matched by the leave() at the closing bracket.
        if (counts && !enter()) return false;
        ++cur_;
        stack.push_back(c);
        opened = true;
        break;
      default: {
        if (c != '-' && !is_digit(c)) return fail_peek("expected value");
        // Only the form counts: a skipped number may be any size.
        bool negative = false, is_float = false;
        std::uint64_t sig = 0;
        if (!scan_number(negative, sig, is_float)) return false;
        break;
      }
    }
    if (!opened && stack.empty()) return true;
    // Right after an opening bracket a comma is wrong but the closing bracket is fine; after a
    // value or a nested close both are allowed.
    bool accept_comma = !opened;
    for (;;) {
      char top = stack.back();
      if (!skip_blanks_peek(c))
        return fail_peek(top == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
      if (c == ',' && accept_comma) {
        ++cur_;
        break;
      }
      if ((c == ']' && top == '[') || (c == '}' && top == '{')) {
        ++cur_;
        stack.pop_back();
        if (counts) leave();
        if (stack.empty()) return true;
        accept_comma = true;
        continue;
      }
      if (accept_comma) return fail_peek(top == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
      break;
    }
    // Inside an object a key and its colon come before the next value, on the first round as after
    // each comma.
    if (stack.back() == '{') {
      if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing an object");
      if (c != '"') return fail_peek("key must be a string");
      ++cur_;
      if (!skip_string()) return false;
      if (!colon()) return false;
    }
  }
}

bool Reader::read_value(Value& out) {
  char c;
  // Calls itself for each nested value; enter() bounds how deep that goes.
  if (!skip_blanks_peek(c)) return fail_peek("EOF while parsing a value");
  switch (c) {
    case 'n': ++cur_; out = Value(); return parse_ident("ull");
    case 't': ++cur_; out = Value(true); return parse_ident("rue");
    case 'f': ++cur_; out = Value(false); return parse_ident("alse");
    case '"': {
      ++cur_;
      std::string& s = out.make_string();
      std::string_view view;
      if (!scan_string(view, &s)) return false;
      if (view.data() != s.data()) s.assign(view.data(), view.size());
      return true;
    }
    case '[': {
      if (!enter()) return false;
      ++cur_;
      first_ = true;
      Array& items = out.make_array();
      for (;;) {
        bool more = false;
        if (!next_element(more)) return false;
        if (!more) break;
        // The reference stays valid, because items does not grow again until the nested call has
        // returned.
        if (!read_value(items.emplace_back())) return false;
      }
      close_array();
      return true;
    }
    case '{': {
      if (!enter()) return false;
      ++cur_;
      first_ = true;
      std::vector<Member> members;
      for (;;) {
        std::string_view k;
        bool more = false;
        if (!next_key(k, more)) return false;
        if (!more) break;
        // The key is copied before the value is read, since k may point into scratch_, which an
        // escaped key of a nested object can overwrite.
        Member& m = members.emplace_back(std::string(k), Value());
        if (!colon() || !read_value(m.second)) return false;
      }
      close_object();
      // out becomes an object only after all members are read; until then they wait in text order,
      // repeated keys included.
      out.make_object().assign_unsorted(std::move(members));
      return true;
    }
    default: {
      if (c != '-' && !is_digit(c)) return fail_peek("expected value");
      Number n;
      if (!parse_number(n)) return false;
      out = n.kind == Number::unsigned_integer   ? Value(n.u)
            : n.kind == Number::negative_integer ? Value(n.i)
                                                 : Value(n.d);
      return true;
    }
  }
}

}  // namespace tegul::json
