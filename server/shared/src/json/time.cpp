/*
 * Turns date-and-time text into UTC seconds plus nanoseconds, and writes such a value back as
 * text. parse_time first tries parse_common, which accepts one fixed layout; if that fails, the
 * same text goes from its start through a tolerant reader. The small readers there share one
 * string_view, each cutting what it consumed off the front, and one Fault, set by the step that
 * fails and ends the parse. The result is assigned only once the whole text has been accepted.
 * Time::parse turns the Fault into words, while Time::read drops it.
 */
#include "json/time.hpp"

#include <fmt/format.h>

namespace tegul::json {

namespace {

enum class Fault { out_of_range, impossible, not_enough, invalid, too_short, too_long };

const char* fault_text(Fault f) {
  switch (f) {
    case Fault::out_of_range: return "input is out of range";
    case Fault::impossible: return "no possible date and time matching input";
    case Fault::not_enough: return "input is not enough for unique date and time";
    case Fault::invalid: return "input contains invalid characters";
    case Fault::too_short: return "premature end of input";
    case Fault::too_long: return "trailing input";
  }
  return "input contains invalid characters";
}

// Length of the white-space character at the start of s (Unicode White_Space), or 0.
std::size_t space_length(std::string_view s) {
  if (s.empty()) return 0;
  auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  if (s.size() >= 2 && b0 == 0xC2) {
    auto b1 = static_cast<unsigned char>(s[1]);
    return b1 == 0x85 || b1 == 0xA0 ? 2 : 0;
  }
  if (s.size() >= 3) {
    auto b1 = static_cast<unsigned char>(s[1]);
    auto b2 = static_cast<unsigned char>(s[2]);
    if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;
    if (b0 == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
    if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;
    if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;
  }
  return 0;
}

// Stops at the first byte that starts no white space; empty text gives length 0, so the loop ends
// there too.
void trim(std::string_view& s) {
  while (std::size_t n = space_length(s)) s.remove_prefix(n);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Between min and max digits.
bool number(std::string_view& s, std::size_t min, std::size_t max, std::int64_t& out, Fault& f) {
  if (s.size() < min) {
    f = Fault::too_short;
    return false;
  }
  std::int64_t n = 0;
  std::size_t i = 0;
  for (; i < s.size() && i < max; ++i) {
    if (!is_digit(s[i])) {
      // A non-digit is an error only while fewer than min digits were read. Later it just ends the
      // number and stays in s for the next reader.
      if (i < min) {
        f = Fault::invalid;
        return false;
      }
      break;
    }
    // Tested before multiplying, since signed overflow is undefined: n * 10 + digit fits exactly
    // when n is at most (INT64_MAX - digit) / 10.
    if (n > (INT64_MAX - (s[i] - '0')) / 10) {
      f = Fault::out_of_range;
      return false;
    }
    n = n * 10 + (s[i] - '0');
  }
  s.remove_prefix(i);
  out = n;
  return true;
}

// Reads one or two digits after optional white space, so "3" and "03" are equal. A third digit is
// left in s and makes the literal or separator that follows fail.
bool field(std::string_view& s, std::int64_t lo, std::int64_t hi, std::int64_t& out, Fault& f) {
  trim(s);
  if (!number(s, 1, 2, out, f)) return false;
  if (out < lo || out > hi) {
    f = Fault::out_of_range;
    return false;
  }
  return true;
}

bool literal(std::string_view& s, char c, Fault& f) {
  trim(s);
  if (s.empty()) {
    f = Fault::too_short;
    return false;
  }
  if (s[0] != c) {
    f = Fault::invalid;
    return false;
  }
  s.remove_prefix(1);
  return true;
}

bool two_digits(std::string_view s, int& a, int& b) {
  if (s.size() < 2) return false;
  a = s[0];
  b = s[1];
  return true;
}

// Accepts "Z", or a sign, two hour digits and two minute digits. The result is the local time's
// lead over UTC, so the caller subtracts it: "+05:30" gives 5 * 3600 + 30 * 60 = 19800.
bool offset(std::string_view& s, std::int64_t& seconds, Fault& f) {
  if (!s.empty() && (s[0] == 'Z' || s[0] == 'z')) {
    s.remove_prefix(1);
    seconds = 0;
    return true;
  }
  bool negative;
  if (s.empty()) {
    f = Fault::too_short;
    return false;
  }
  if (s[0] == '+') {
    negative = false;
    s.remove_prefix(1);
  } else if (s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  } else if (s.substr(0, 3) == "\xE2\x88\x92") {  // U+2212 minus sign
    negative = true;
    s.remove_prefix(3);
  } else {
    f = Fault::invalid;
    return false;
  }
  int h1, h2;
  if (!two_digits(s, h1, h2)) {
    f = Fault::too_short;
    return false;
  }
  if (!is_digit(static_cast<char>(h1)) || !is_digit(static_cast<char>(h2))) {
    f = Fault::invalid;
    return false;
  }
  std::int64_t hours = (h1 - '0') * 10 + (h2 - '0');
  s.remove_prefix(2);
  // Any run of colons and white space between hours and minutes.
  for (;;) {
    if (!s.empty() && s[0] == ':') {
      s.remove_prefix(1);
    } else if (std::size_t n = space_length(s)) {
      s.remove_prefix(n);
    } else {
      break;
    }
  }
  int m1, m2;
  if (!two_digits(s, m1, m2)) {
    f = Fault::too_short;
    return false;
  }
  // Two digits from 60 to 99 are well formed but out of range; anything else that is not two
  // digits is invalid. The two cases give different error texts.
  if (m1 >= '0' && m1 <= '5' && is_digit(static_cast<char>(m2))) {
    // fine
  } else if (m1 >= '6' && m1 <= '9' && is_digit(static_cast<char>(m2))) {
    f = Fault::out_of_range;
    return false;
  } else {
    f = Fault::invalid;
    return false;
  }
  std::int64_t minutes = (m1 - '0') * 10 + (m2 - '0');
  s.remove_prefix(2);
  seconds = hours * 3600 + minutes * 60;
  // Two hour digits can reach 99, so the limit is applied to the sum: 23:59 gives 86340 and
  // passes, 24:00 gives 86400 and fails.
  if (seconds >= 86400) {
    f = Fault::out_of_range;
    return false;
  }
  if (negative) seconds = -seconds;
  return true;
}

// Counts days from 1970-01-01, with years that begin in March so that the leap day comes last. For
// 2024-03-01, era is 5, yoe 24, doy 0 and doe 24 * 365 + 6 = 8766, so the result is 5 * 146097 +
// 8766 - 719468 = 19783.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down; this keeps
  // yoe within 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of days_from_civil, with the same March-based years and 400-year eras of 146097
// days. The last step adds one to the year for January and February, which days_from_civil had
// moved into the year before.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr std::int64_t min_year = -262143;
constexpr std::int64_t max_year = 262142;

constexpr unsigned month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The form the service writes, "2024-03-01T10:00:00.123Z", read directly;
// anything else (or anything out of range) takes the full reader.
bool parse_common(std::string_view s, Time& out) {
  // The shortest accepted form, without a fraction, has 20 characters; this check also makes the
  // fixed indexes 0 to 19 valid.
  if (s.size() < 20) return false;
  // A character below '0' wraps to a huge unsigned value, so the single test against 9 rejects
  // both sides.
  auto digit = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(s[i]) - '0'); };
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
    if (digit(i) > 9) return false;
  }
  if (s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || s[13] != ':' || s[16] != ':')
    return false;
  std::size_t i = 19;
  std::uint32_t nano = 0;
  if (s[i] == '.') {
    std::size_t start = ++i;
    while (i < s.size() && digit(i) <= 9) {
      // Digits after the ninth are skipped without rounding, which also keeps nano below
      // 1'000'000'000.
      if (i - start < 9) nano = nano * 10 + digit(i);
      ++i;
    }
    if (i == start) return false;
    // Scales a short fraction to nanoseconds: ".123" leaves 123 with three digits read, and six
    // multiplications give 123'000'000.
    for (std::size_t k = std::min<std::size_t>(i - start, 9); k < 9; ++k) nano *= 10;
  }
  // The length test comes first because the digit loop may have run to the end of s, where s[i]
  // would be out of bounds.
  if (i + 1 != s.size() || (s[i] != 'Z' && s[i] != 'z')) return false;
  const std::int64_t year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
  const unsigned month = digit(5) * 10 + digit(6), day = digit(8) * 10 + digit(9);
  const unsigned hour = digit(11) * 10 + digit(12), minute = digit(14) * 10 + digit(15),
                 second = digit(17) * 10 + digit(18);
  // Second 60 is turned away here too, so leap seconds are handled by the full reader alone.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
  if (day > month_days[month - 1] + (month == 2 && leap(year) ? 1u : 0u)) return false;
  out.seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  out.nanos = nano;
  return true;
}

bool parse_time(std::string_view s, Time& out, Fault& f) {
  if (parse_common(s, out)) return true;
  std::int64_t year, month, day, hour, minute, second, nano = 0, off = 0;
  // Date: a year of up to four digits (any number of them after a sign).
  trim(s);
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    bool negative = s[0] == '-';
    s.remove_prefix(1);
    if (!number(s, 1, SIZE_MAX, year, f)) return false;
    if (negative) year = -year;
  } else if (!number(s, 1, 4, year, f)) {
    return false;
  }
  // Checked at once, so a huge year is reported before any error later in the text. The narrower
  // year limits are tested after the whole text has been read.
  if (year < INT32_MIN || year > INT32_MAX) {
    f = Fault::out_of_range;
    return false;
  }
  if (!literal(s, '-', f) || !field(s, 1, 12, month, f) || !literal(s, '-', f) || !field(s, 1, 31, day, f))
    return false;
  if (s.empty()) {
    f = Fault::too_short;
    return false;
  }
  // Exactly one separator is required, with no trimming before it; the hour's field call then
  // skips any further white space.
  if (s[0] != 'T' && s[0] != 't' && s[0] != ' ') {
    f = Fault::invalid;
    return false;
  }
  s.remove_prefix(1);
  if (!field(s, 0, 23, hour, f) || !literal(s, ':', f) || !field(s, 0, 59, minute, f) || !literal(s, ':', f) ||
      !field(s, 0, 60, second, f))
    return false;
  if (!s.empty() && s[0] == '.') {
    s.remove_prefix(1);
    std::size_t before = s.size();
    if (!number(s, 1, 9, nano, f)) return false;
    // The drop in size is the number of digits read: ".5" reads one, and eight multiplications
    // give 500'000'000. Digits past the ninth are then discarded.
    for (std::size_t k = before - s.size(); k < 9; ++k) nano *= 10;
    while (!s.empty() && is_digit(s[0])) s.remove_prefix(1);
  }
  trim(s);
  // Setting bit 0x20 folds ASCII case, so "UTC" and "utc" both match and off keeps its initial 0.
  if (s.size() >= 3 && (s[0] | 0x20) == 'u' && (s[1] | 0x20) == 't' && (s[2] | 0x20) == 'c') {
    s.remove_prefix(3);
  } else if (!offset(s, off, f)) {
    return false;
  }
  trim(s);
  if (!s.empty()) {
    f = Fault::too_long;
    return false;
  }
  // The month was limited to 1..12 by field, so the index is valid. The day was only checked
  // against 31 there, so "2023-02-30" is caught here.
  unsigned last = month_days[month - 1] + (month == 2 && leap(year) ? 1 : 0);
  if (year < min_year || year > max_year || day > static_cast<std::int64_t>(last)) {
    f = Fault::out_of_range;
    return false;
  }
  std::int64_t extra = 0;
  if (second == 60) {  // a leap second: held as the 59th second and one more second of nanos
    second = 59;
    extra = 1'000'000'000;
  }
  std::int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - off;
  // The range holds for the instant itself, after the offset: an instant
  // that would be written with a year beyond it could not be read again.
  static const std::int64_t earliest = days_from_civil(min_year, 1, 1) * 86400;
  static const std::int64_t latest = days_from_civil(max_year, 12, 31) * 86400 + 86399;
  if (seconds < earliest || seconds > latest) {
    f = Fault::out_of_range;
    return false;
  }
  out.seconds = seconds;
  out.nanos = static_cast<std::uint32_t>(nano + extra);
  return true;
}

}  // namespace

void Time::append_to(std::string& out) const {
  // Rounds down rather than toward zero, so that the second of the day is never negative: -1 gives
  // day -1 and second 86399, which is 1969-12-31T23:59:59.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  std::int64_t sod = seconds - days * 86400;
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  std::uint32_t frac = nanos;
  std::int64_t sec = sod % 60;
  // Undoes the leap-second form made by parse_time: second 59 with 1'500'000'000 nanos is written
  // as second 60 and ".500". Offsets are whole minutes, so they leave the 59 in place.
  if (frac >= 1'000'000'000) {
    frac -= 1'000'000'000;
    sec += 1;
  }
  // Years outside 0..9999 get a sign, because the reader takes more than four year digits only
  // after one: 10000 becomes "+10000" and -1 becomes "-0001".
  if (y >= 0 && y <= 9999) out += fmt::format("{:04}", y);
  else out += fmt::format("{:+05}", y);
  out += fmt::format("-{:02}-{:02}T{:02}:{:02}:{:02}", m, d, sod / 3600, sod / 60 % 60, sec);
  if (frac != 0) {
    // Picks the shortest of 3, 6 or 9 digits that loses nothing: 123'000'000 gives ".123", 1'500
    // gives ".000001500".
    if (frac % 1'000'000 == 0) out += fmt::format(".{:03}", frac / 1'000'000);
    else if (frac % 1000 == 0) out += fmt::format(".{:06}", frac / 1000);
    else out += fmt::format(".{:09}", frac);
  }
  out += 'Z';
}

std::string Time::to_string() const {
  std::string out;
  append_to(out);
  return out;
}

bool Time::read(std::string_view text, Time& out) {
  Fault f = Fault::invalid;
  return parse_time(text, out, f);
}

tl::expected<Time, std::string> Time::parse(std::string_view text) {
  Time t;
  Fault f = Fault::invalid;
  if (!parse_time(text, t, f)) return tl::unexpected(std::string(fault_text(f)));
  return t;
}

}  // namespace tegul::json
