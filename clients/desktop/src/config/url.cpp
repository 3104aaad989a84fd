/*
 * Splits URLs into parts, brings hosts to one normal form and writes the parts back as text. The
 * parser cuts off the scheme, user information and port in that order, and hands the remaining
 * host to the IPv6, domain and IPv4 code, so different spellings of an address end up equal. Path,
 * query and fragment stay together, undecoded, in rest. Links that users open take a separate,
 * stricter route, which checks the text but does not rewrite its host. Failure is an empty
 * optional throughout, with no reason given.
 */
#include "config/url.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include <unicode/uidna.h>

#include "config/text.hpp"
#include "models/unicode.hpp"

namespace tegul::config {

namespace {

bool host_char_ok(char32_t c) { return models::is_alphanumeric(c) || c == '-' || c == '.'; }

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  // With no default to compare against, a port written for another scheme is kept.
  return std::nullopt;
}

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // An escape that is cut short or not hexadecimal stays as it is. Decoding runs once, so
    // "%2541" becomes "%41" and not "A".
    if (s[i] == '%' && i + 2 < s.size()) {
      int h = hex_value(s[i + 1]);
      int l = hex_value(s[i + 2]);
      if (h >= 0 && l >= 0) {
        out.push_back(static_cast<char>(h * 16 + l));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// One IPv4 part: decimal, octal (leading 0) or hexadecimal (0x).
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int radix = 10;
  // A bare "0x" leaves no digits and counts as 0. A single "0" is too short for either prefix and
  // stays decimal, while "08" fails because 8 is no octal digit.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  std::uint64_t n = 0;
  for (char c : s) {
    int d = hex_value(c);
    if (d < 0 || d >= radix) return std::nullopt;
    n = n * radix + static_cast<std::uint64_t>(d);
    // The cap is far below what 64 bits hold, so further digits cannot wrap round to a small
    // value, and it stays above the largest limit parse_ipv4 applies.
    if (n > 0xFFFFFFFFull * 256) n = 0xFFFFFFFFull * 256;  // saturate: already too large
  }
  return n;
}

// Whether the host's last label is a number, which makes it an IPv4 host.
bool ends_in_number(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::size_t dot = host.rfind('.');
  std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  bool digits = true;
  for (char c : last) digits = digits && is_digit(c);
  // Digits alone are enough, even when they are not a valid number. "a.09" thus goes to the IPv4
  // parser and is refused, instead of passing as a name.
  if (digits) return true;
  return ipv4_number(last).has_value() && last.size() >= 2 && last[0] == '0' && lower(last[1]) == 'x';
}

std::string ipv4_text(std::uint32_t a) {
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((a >> (i * 8)) & 0xFF);
    if (i != 0) out.push_back('.');
  }
  return out;
}

// Fills pieces from the left and remembers in compress where "::" stood; the pieces after it are
// moved to the right end once the count is known.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view s) {
  std::array<std::uint16_t, 8> a{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < s.size() ? s[k] : '\0'; };
  if (at(0) == ':') {
    if (at(1) != ':') return std::nullopt;
    i = 2;
    compress = ++piece;
  }
  while (i < s.size()) {
    // Checked before anything is stored, since a ninth piece would be written past the array.
    if (piece == 8) return std::nullopt;
    if (s[i] == ':') {
      if (compress) return std::nullopt;
      ++i;
      compress = ++piece;
      continue;
    }
    std::uint32_t value = 0;
    std::size_t length = 0;
    while (length < 4 && i < s.size() && hex_value(s[i]) >= 0) {
      value = value * 16 + static_cast<std::uint32_t>(hex_value(s[i]));
      ++i;
      ++length;
    }
    if (at(i) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0 || piece > 6) return std::nullopt;
      // The digits just read as hexadecimal were really the first decimal part, so reading goes
      // back to their start.
      i -= length;
      int seen = 0;
      while (i < s.size()) {
        if (seen > 0) {
          if (s[i] != '.' || seen >= 4) return std::nullopt;
          ++i;
        }
        if (!is_digit(at(i))) return std::nullopt;
        int v = -1;
        while (is_digit(at(i))) {
          // v is -1 until a digit has been seen, so 0 here means a leading zero, which is refused.
          if (v == 0) return std::nullopt;
          v = v < 0 ? s[i] - '0' : v * 10 + (s[i] - '0');
          if (v > 255) return std::nullopt;
          ++i;
        }
        // Two decimal parts share one piece: 192.168 becomes 192 * 256 + 168, or c0a8.
        a[piece] = static_cast<std::uint16_t>(a[piece] * 0x100 + v);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    if (at(i) == ':') {
      ++i;
      // A single colon at the very end has no piece after it.
      if (i >= s.size()) return std::nullopt;
    } else if (i < s.size()) {
      return std::nullopt;
    }
    a[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // For "1::2:3" compress is 2 and piece is 4, so two swaps move 3 to piece 7 and 2 to piece 6.
    // The zeros they trade places with fill the gap.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(a[piece], a[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return a;
}

std::string ipv6_text(const std::array<std::uint16_t, 8>& a) {
  // The first longest run of two or more zero pieces is written as "::".
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && a[static_cast<std::size_t>(j)] == 0) ++j;
    // best_len starts at 1, so a lone zero piece is not shortened, and the strict comparison keeps
    // the first of two equal runs.
    if (j - i > best_len) { best = i; best_len = j - i; }
    i = j == i ? i + 1 : j;
  }
  static const char* hex = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && a[static_cast<std::size_t>(i)] == 0) continue;
    ignore0 = false;
    if (i == best) {
      // The piece before the run has already written one colon, so a second completes the "::". At
      // the start there is none, and both are written.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::uint16_t v = a[static_cast<std::size_t>(i)];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      int d = (v >> shift) & 0xF;
      // Leading zeros are dropped, but the last digit is written regardless, so a zero piece still
      // shows "0".
      if (d != 0 || started || shift == 0) { out.push_back(hex[d]); started = true; }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

bool forbidden_host_byte(char c, bool domain) {
  static constexpr std::string_view forbidden = std::string_view(" #/:<>?@[\\]^|", 13);
  unsigned char u = static_cast<unsigned char>(c);
  if (u == 0 || u == '\t' || u == '\n' || u == '\r') return true;
  if (forbidden.find(c) != std::string_view::npos) return true;
  // A percent sign is refused only in domains, which have been decoded by then. Hosts of other
  // schemes are not decoded and may keep their escapes.
  if (domain && (u <= 0x1F || u == '%' || u == 0x7F)) return true;
  return false;
}

std::optional<std::string> domain_to_ascii(const std::string& domain) {
  UErrorCode status = U_ZERO_ERROR;
  // Opened on the first call and kept for the life of the process; later calls share it.
  static UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                           UIDNA_NONTRANSITIONAL_TO_UNICODE, &status);
  if (idna == nullptr) return std::nullopt;
  status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  std::string out(domain.size() * 4 + 64, '\0');
  int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                     static_cast<int32_t>(out.size()), &info, &status);
  // Hyphen places and DNS lengths are not checked by the URL rules.
  const uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                           UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  // Faults in the name itself are reported in info.errors and not in status, so both are tested. A
  // result too long for the buffer counts as a failure, so n fits in the resize below.
  if (U_FAILURE(status) || (info.errors & ~ignored) != 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    // This also refuses a lone "[", so the substr below has two brackets to remove.
    if (input.back() != ']') return std::nullopt;
    auto a = parse_ipv6(input.substr(1, input.size() - 2));
    if (!a) return std::nullopt;
    return ipv6_text(*a);
  }
  if (!special) {
    for (char c : input) {
      if (forbidden_host_byte(c, false)) return std::nullopt;
    }
    return std::string(input);
  }
  // Decoding comes first so that an escaped spelling meets the same rules: "%6Cocalhost" is
  // localhost.
  std::string decoded = percent_decode(input);
  if (!is_utf8(decoded)) return std::nullopt;
  auto ascii = domain_to_ascii(decoded);
  if (!ascii || ascii->empty()) return std::nullopt;
  // The test runs on the converted name because decoding can bring in new delimiters, such as a
  // slash from "%2F".
  for (char c : *ascii) {
    if (forbidden_host_byte(c, true)) return std::nullopt;
  }
  // A host that ends in a number must be a whole IPv4 address; it does not fall back to being a
  // name.
  if (ends_in_number(*ascii)) {
    auto v4 = parse_ipv4(*ascii);
    if (!v4) return std::nullopt;
    return ipv4_text(*v4);
  }
  return ascii;
}

}  // namespace

// Accepts one to four parts, with one trailing dot allowed. The parts before the last are one byte
// each, and the last fills the bytes that remain.
std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
  std::array<std::uint64_t, 4> parts{};
  std::size_t count = 0;
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  for (;;) {
    std::size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    if (count == 4) return std::nullopt;
    auto n = ipv4_number(part);
    if (!n) return std::nullopt;
    parts[count++] = *n;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (parts[i] > 255) return std::nullopt;
  }
  // With two parts the last has 24 bits. "127.1" gives 127 * 2^24 + 1, which is 127.0.0.1.
  const std::uint64_t last_max = 1ull << (8 * (5 - count));
  if (parts[count - 1] >= last_max) return std::nullopt;
  std::uint64_t v = parts[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) v += parts[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(v);
}

std::optional<Url> parse_url(std::string_view text) {
  // Leading and trailing C0 controls and spaces go, and so do tabs and line
  // breaks anywhere.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string input;
  input.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') input.push_back(c);
  }
  // The views below point into input, so what goes into the Url is copied out of them.
  std::string_view s = input;

  if (s.empty() || !is_alpha(s[0])) return std::nullopt;
  std::size_t colon = 1;
  while (colon < s.size() && (is_alpha(s[colon]) || is_digit(s[colon]) || s[colon] == '+' || s[colon] == '-' ||
                              s[colon] == '.')) {
    ++colon;
  }
  if (colon >= s.size() || s[colon] != ':') return std::nullopt;
  Url url;
  for (char c : s.substr(0, colon)) url.scheme.push_back(lower(c));
  s.remove_prefix(colon + 1);
  const bool special = is_special(url.scheme);

  std::string_view stops = special ? std::string_view("/\\?#") : std::string_view("/?#");
  if (special) {
    while (!s.empty() && (s[0] == '/' || s[0] == '\\')) s.remove_prefix(1);
  } else if (s.substr(0, 2) == "//") {
    s.remove_prefix(2);
  } else {
    // Without "//" there is no authority: host stays unset, which url_text tells apart from an
    // empty host.
    url.rest = std::string(s);
    return url;
  }
  std::size_t end = s.find_first_of(stops);
  std::string_view authority = s.substr(0, end);
  url.rest = end == std::string_view::npos ? std::string() : std::string(s.substr(end));

  // The last @ divides user information from host, so "a@b@c" has the user name "a@b" and the host
  // c.
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    std::size_t c = userinfo.find(':');
    url.username = std::string(userinfo.substr(0, c));
    if (c != std::string_view::npos) url.password = std::string(userinfo.substr(c + 1));
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  bool has_port = false;
  {
    // Colons inside brackets belong to the IPv6 address and do not start a port.
    bool in_brackets = false;
    for (std::size_t i = 0; i < authority.size(); ++i) {
      if (authority[i] == '[') in_brackets = true;
      if (authority[i] == ']') in_brackets = false;
      if (authority[i] == ':' && !in_brackets) {
        host = authority.substr(0, i);
        port = authority.substr(i + 1);
        has_port = true;
        break;
      }
    }
  }
  // Only file and the non-special schemes may have an empty host, and then without a port.
  if (host.empty()) {
    if (special && url.scheme != "file") return std::nullopt;
    if (has_port) return std::nullopt;
    url.host = std::string();
    return url;
  }
  auto parsed = parse_host(host, special);
  if (!parsed) return std::nullopt;
  url.host = std::move(*parsed);
  // A colon with nothing after it counts as no port.
  if (has_port && !port.empty()) {
    std::uint32_t n = 0;
    for (char c : port) {
      if (!is_digit(c)) return std::nullopt;
      n = n * 10 + static_cast<std::uint32_t>(c - '0');
      if (n > 65535) return std::nullopt;
    }
    if (default_port(url.scheme) != static_cast<std::uint16_t>(n)) url.port = static_cast<std::uint16_t>(n);
  }
  return url;
}

std::string url_text(const Url& url) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += '@';
    }
    out += *url.host;
    if (url.port) out += ":" + std::to_string(*url.port);
  }
  std::string rest = url.rest;
  if (is_special(url.scheme)) {
    // Backslashes become slashes in the path alone; in a query or fragment they are data. The
    // minimum covers a rest without either mark, where the search returns npos.
    const std::size_t path_end = std::min(rest.find_first_of("?#"), rest.size());
    std::replace(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(path_end), '\\', '/');
  }
  return out + rest;
}

std::optional<std::string> parse_link_url(std::string_view text) {
  // UTF-8 is checked before the searches below, which rely on well-formed sequences.
  if (text.empty() || text.size() > 2048 || !is_utf8(text) || has_space(text)) return std::nullopt;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  }
  // C1 controls are two bytes in UTF-8: C2 80 to C2 9F.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    // In valid UTF-8 C2 is a lead byte and the next byte is at least 80, so only the upper bound
    // needs testing.
    if (static_cast<unsigned char>(text[i]) == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return std::nullopt;
    }
  }
  std::string out;
  std::string_view rest;
  if (starts_with_ascii_nocase(text, "http://") || starts_with_ascii_nocase(text, "https://")) {
    out = std::string(text);
    rest = text.substr(text.find("//") + 2);
  } else if (starts_with_ascii_nocase(text, "www.")) {
    out = "https://";
    out += text;
    rest = text;
  } else {
    return std::nullopt;
  }
  // A backslash does not end the host here. It stays inside and fails the character check below.
  std::string_view host = rest.substr(0, rest.find_first_of("#/?"));
  if (std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    std::string_view port = host.substr(colon + 1);
    bool digits = true;
    for (char c : port) digits = digits && c >= '0' && c <= '9';
    // A colon followed by anything but digits remains in the host, which is then refused.
    if (digits) host = host.substr(0, colon);
  }
  if (host.empty() || host.find('@') != std::string_view::npos || host.front() == '.' || host.back() == '.') {
    return std::nullopt;
  }
  // The length of 9 turns the prefix comparison into full equality, so "localhostx" does not pass.
  if (host.size() == 9 && starts_with_ascii_nocase(host, "localhost")) return out;
  if (host.find('.') == std::string_view::npos) return std::nullopt;
  for (std::size_t i = 0; i < host.size();) {
    char32_t c = 0;
    if (!next_scalar(host, i, c) || !host_char_ok(c)) return std::nullopt;
  }
  return out;
}

}  // namespace tegul::config
