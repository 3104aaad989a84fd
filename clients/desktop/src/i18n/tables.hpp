#pragma once
// The per-language translation tables: building them on first use, and the
// lookups beneath tr.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <tl/expected.hpp>

#include "json/error.hpp"

namespace tegul::i18n {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TranslationMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
using TranslationTable = TranslationMap;

// The embedded JSON text of a table slot (1 to 6); empty for any other slot
// and for a language whose table was not built into the program.
std::string_view embedded_translation_json(std::uint8_t slot);

// A JSON object whose members are all strings, then only blanks; a repeated
// key keeps its last value.
tl::expected<TranslationMap, json::Error> json_read_translation_map(std::string_view text);
// The members whose value is not blank (Unicode white space); values kept untrimmed.
TranslationMap translation_map_keep_nonblank(TranslationMap map);
// One language's JSON text to its non-blank translations; empty when unreadable.
TranslationMap translation_table_parse(std::string_view json_text);

// The slot's table, built on its first use and kept for the process; slots
// outside 1 to 6 give an empty table.
const TranslationTable& translation_table(std::uint8_t slot);
// The translation of a text in a slot, or none. Lives for the process.
std::optional<std::string_view> translation_lookup(std::uint8_t slot, std::string_view text);

}  // namespace tegul::i18n
