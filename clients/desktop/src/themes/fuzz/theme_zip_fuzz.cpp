// A theme package as a valid zip of any entries, so that the reader gets
// past the archive's directory to the manifest and the images. The entries
// come from the input: names (most often "tema.json"), contents, stored or
// deflated, now and then a link or an encrypted entry.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.hpp"
#include "themes/package_reader.hpp"
#include "zip_fixture.hpp"

using tegul::theme::testing::ZipEntry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<ZipEntry> entries(in.ConsumeIntegralInRange<std::size_t>(1, 6));
  for (ZipEntry& e : entries) {
    e.name = in.ConsumeBool() ? "tema.json" : in.ConsumeRandomLengthString(64);
    e.method = in.ConsumeBool() ? 8 : 0;
    e.symlink = in.ConsumeIntegralInRange(0, 15) == 0;
    e.encrypted = in.ConsumeIntegralInRange(0, 15) == 0;
    e.data = in.ConsumeRandomLengthString(8192);
  }
  std::string archive;
  try {
    archive = tegul::theme::testing::build_zip(entries);
  } catch (const std::exception&) {
    return 0;  // entries the zip library will not write (a repeated name, ...)
  }
  auto package = tegul::themes::read_theme_package(archive);
  if (package) FUZZ_CHECK(package->sha256.size() == 64);
  return 0;
}
