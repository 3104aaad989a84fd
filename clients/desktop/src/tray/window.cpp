/*
 * Percent-encodes text for a URL query value, byte by byte.
 */
#include "tray/window.hpp"

namespace tegul::tray {

std::string percent_encode_query(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // A signed char above 0x7F would be negative and index outside `hex`. Unsigned, byte 0xC3
    // splits into 12 and 3 and gives "%C3"; a space gives "%20".
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

}  // namespace tegul::tray
