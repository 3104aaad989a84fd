/*
 * Turns a reading error into display text, with its position when known.
 */
#include "json/error.hpp"

#include <fmt/format.h>

namespace tegul::json {

std::string Error::text() const {
  if (!has_position()) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

}  // namespace tegul::json
