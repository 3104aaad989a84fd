#pragma once
// The reading error of the JSON layer: one English message and, when it was
// found in JSON text, the line and column where reading stopped.

#include <cstddef>
#include <string>

namespace tegul::json {

struct Error {
  std::string message;
  std::size_t line = 0;    // 0: found in a parsed value, no position
  std::size_t column = 0;

  bool has_position() const { return line != 0; }
  // "{message} at line {line} column {column}", or the message alone.
  std::string text() const;
};

}  // namespace tegul::json
