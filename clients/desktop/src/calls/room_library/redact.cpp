/*
 * Masks token values in a text, whatever their letter case: `access_token=abc&x=1` becomes
 * `access_token=…&x=1`.
 */
#include <regex>

#include "calls/room_library/library.hpp"

namespace tegul::calls::room_library {

std::string redacted(const std::string& text) {
  static const std::regex secret(R"((access_token|token)=[^&\s"']*)", std::regex::icase);
  return std::regex_replace(text, secret, "$1=…");
}

}  // namespace tegul::calls::room_library
