#pragma once
// Checks of the fuzz targets beyond crashes: a broken one reports what was
// expected and aborts, which the fuzzer records as a finding with its input.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "json/describe.hpp"

#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);   \
      std::abort();                                                                        \
    }                                                                                      \
  } while (false)

namespace fuzz {

inline std::string_view text_of(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Everything the program writes is UTF-8.
inline bool utf8(std::string_view s) { return tegul::json::detail::valid_utf8(s.data(), s.size()); }

}  // namespace fuzz
