#include <string>

#include <fmt/format.h>

#include "net/records/define.hpp"

namespace tegul::records::detail {

namespace {

std::string one_of(std::uint8_t value, std::uint8_t count) {
  std::string out = fmt::format("invalid value: {}, expected one of: ", value);
  for (std::uint8_t i = 0; i < count; ++i) fmt::format_to(std::back_inserter(out), "{}{}", i ? ", " : "", i);
  return out;
}

}  // namespace

bool read_kind(json::Reader& r, std::uint8_t& out, std::uint8_t count) {
  std::uint64_t n = 0;
  if (!r.read_unsigned(n, 255, "u8")) return false;
  if (n >= count) return r.fail(one_of(static_cast<std::uint8_t>(n), count));
  out = static_cast<std::uint8_t>(n);
  return true;
}

bool read_kind(json::Value&& v, std::uint8_t& out, std::uint8_t count, json::Error& err) {
  std::uint8_t n = 0;
  if (!json::Codec<std::uint8_t>::read(std::move(v), n, err)) return false;
  if (n >= count) return json::detail::fail(err, one_of(n, count));
  out = n;
  return true;
}

}  // namespace tegul::records::detail
