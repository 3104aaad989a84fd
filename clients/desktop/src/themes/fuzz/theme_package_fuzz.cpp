// A theme package as any bytes: a package that reads has a SHA-256 in
// lower-case hexadecimal and its images under lower-cased names.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "themes/package_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto package = tegul::themes::read_theme_package(fuzz::text_of(data, size));
  if (!package) return 0;
  FUZZ_CHECK(package->sha256.size() == 64);
  FUZZ_CHECK(package->sha256.find_first_not_of("0123456789abcdef") == std::string::npos);
  for (const auto& [name, image] : package->images) {
    FUZZ_CHECK(name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos);
  }
  return 0;
}
