#pragma once
// UUIDs as records carry them: 16 bytes, read from any of the four accepted
// spellings and written as 36-character lower-case hyphenated text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace tegul::json {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend auto operator<=>(const Uuid&, const Uuid&) = default;

  bool is_nil() const;
  std::string to_string() const;  // "00112233-4455-6677-8899-aabbccddeeff"
  void append_to(std::string& out) const;

  // Simple (32 digits), hyphenated (36), braced (38) or URN (45, prefix in any
  // case). The error is the whole message, "UUID parsing failed: {reason}".
  static tl::expected<Uuid, std::string> parse(std::string_view text);
  // The same spellings without the reason: false when the text is no UUID.
  static bool read(std::string_view text, Uuid& out);
  // A fresh random version-4 UUID (per-thread generator seeded from the
  // system's random source).
  static Uuid random_v4();
};

}  // namespace tegul::json
