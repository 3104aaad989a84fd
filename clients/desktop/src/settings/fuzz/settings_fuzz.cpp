// "settings.json": a file that reads writes back as UTF-8 that reads as the
// same record and writes the same bytes again, and cleaning the look record
// twice changes nothing more than cleaning it once.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "settings/file.hpp"
#include "settings/settings.hpp"

namespace settings = tegul::settings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  auto read = settings::json_read_settings(text);
  if (!read) return 0;
  const std::string written = settings::settings_to_json(*read);
  if (fuzz::utf8(text)) FUZZ_CHECK(fuzz::utf8(written));
  auto back = settings::json_read_settings(written);
  FUZZ_CHECK(back);
  FUZZ_CHECK(settings::settings_to_json(*back) == written);
  // A background opacity that is no number is held as NaN until the look is
  // cleaned, which no two records compare equal with: compare them cleaned.
  const settings::LookSettings clean = settings::look_settings_sanitize(read->look);
  FUZZ_CHECK(settings::look_settings_sanitize(clean) == clean);
  settings::Settings cleaned = *read, cleaned_back = *back;
  cleaned.look = clean;
  cleaned_back.look = settings::look_settings_sanitize(back->look);
  FUZZ_CHECK(cleaned_back == cleaned);
  return 0;
}
