// JSON text and parsed values. Whatever reads as a value writes back as
// UTF-8 text that reads as the same value and writes the same bytes again;
// the typed path through the reader gives the same value; the reader that
// skips values accepts what the value reader accepts, and beyond that only
// deeper nesting and numbers out of range.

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
  if (!value) {
    // Only two things may part them, both by design: skipping keeps a
    // nesting budget of its own, and checks a number's form, not its range.
    const std::string why = value.error().text();
    if (skipped) FUZZ_CHECK(why.starts_with("recursion limit exceeded") || why.starts_with("number out of range"));
    return 0;
  }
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
