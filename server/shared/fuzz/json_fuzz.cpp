// JSON text and parsed values. Whatever reads as a value writes back as
// UTF-8 text that reads as the same value and writes the same bytes again;
// the typed path through the reader gives the same value; the reader that
// skips values accepts whatever the value reader accepts.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "json/json.hpp"

namespace json = tegul::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  auto value = json::parse_value(text);

  json::Reader skipper(text, json::detail::document_options(false));
  const bool skipped = skipper.skip_value() && skipper.finish();
  if (!value) return 0;
  FUZZ_CHECK(skipped);

  auto typed = json::read_document<json::Value>(text);
  FUZZ_CHECK(typed && *typed == *value);

  const std::string written = json::to_text(*value);
  if (fuzz::utf8(text)) FUZZ_CHECK(fuzz::utf8(written));
  auto again = json::parse_value(written);
  FUZZ_CHECK(again && *again == *value);
  FUZZ_CHECK(json::to_text(*again) == written);
  return 0;
}
