#pragma once
// The checks of one record type on one text: the text reader and the
// parsed-value reader agree, and a record that reads writes UTF-8 that reads
// back equal and writes the same bytes again.

#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "json/json.hpp"

namespace fuzz {

template <class T>
void check_record(std::string_view text) {
  namespace json = tegul::json;
  auto from_text = json::read_text<T>(text);
  if (auto value = json::parse_value(text)) {
    // The value keeps the last of a repeated key, which the text reader
    // refuses: with every key once, as the value writes them, both agree.
    const std::string once = json::to_text(*value);
    auto from_value = json::from_value<T>(std::move(*value));
    if (from_text) FUZZ_CHECK(from_value && *from_value == *from_text);
    auto from_once = json::read_text<T>(once);
    FUZZ_CHECK(from_once.has_value() == from_value.has_value());
    if (from_once) FUZZ_CHECK(*from_once == *from_value);
  }
  if (!from_text) return;
  const std::string written = json::write(*from_text);
  if (utf8(text)) FUZZ_CHECK(utf8(written));
  auto back = json::read_text<T>(written);
  FUZZ_CHECK(back && *back == *from_text);
  FUZZ_CHECK(json::write(*back) == written);
}

}  // namespace fuzz
