#pragma once
// An instant in UTC to the nanosecond, read from RFC 3339 text (leniently, as
// the service and older files write it) and written as "2024-03-01T10:00:00Z".

#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace tegul::json {

struct Time {
  std::int64_t seconds = 0;  // since 1970-01-01T00:00:00Z
  std::uint32_t nanos = 0;   // 0..999'999'999; up to 1'999'999'999 for a leap second

  friend bool operator==(const Time&, const Time&) = default;
  friend auto operator<=>(const Time&, const Time&) = default;

  // RFC 3339 in UTC with "Z"; the fraction with 3, 6 or 9 digits when not zero.
  std::string to_string() const;
  void append_to(std::string& out) const;

  // The error is the date reader's reason: "premature end of input",
  // "input contains invalid characters", "trailing input", "input is out of
  // range", "no possible date and time matching input" or "input is not
  // enough for unique date and time".
  static tl::expected<Time, std::string> parse(std::string_view text);
  // The same without the reason: false when the text is no time.
  static bool read(std::string_view text, Time& out);
};

}  // namespace tegul::json
