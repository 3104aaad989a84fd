/*
 * Looks texts up in translation tables embedded in the program and falls back to the source text
 * when a lookup misses. A call to tr goes through tr_view to translation_lookup, which asks
 * translation_table for the language's table; that table is parsed on first use and kept in a slot
 * shared by all threads. Languages 1 to 6 have tables, and under any other number the source text
 * is used as it stands. Placeholders are filled in a separate step, after the translation is
 * found.
 */
#include "i18n/tr.hpp"

#include <array>
#include <mutex>

#include <fmt/format.h>

#include "i18n/language.hpp"
#include "i18n/lent_texts.hpp"
#include "i18n/tables.hpp"
#include "config/translate.hpp"
#include "json/json.hpp"
#include "json/maps.hpp"
#include "models/unicode.hpp"

namespace tegul::i18n {
namespace {

struct Slot {
  std::once_flag once;
  const TranslationTable* table = nullptr;
};

std::array<Slot, language_count>& slots() {
  // Never destroyed: views on the tables are handed out for the whole process.
  static auto* all = new std::array<Slot, language_count>();
  return *all;
}

const TranslationTable& empty_table() {
  static const auto* empty = new TranslationTable();
  return *empty;
}

bool translated_language(std::uint8_t language) { return language >= 1 && language <= 6; }

}  // namespace

tl::expected<TranslationMap, json::Error> json_read_translation_map(std::string_view text) {
  return json::read_document<TranslationMap>(text);
}

// A blank translation is dropped so that its lookup misses and the caller falls back to the source
// text instead of showing nothing.
TranslationMap translation_map_keep_nonblank(TranslationMap map) {
  TranslationMap kept;
  kept.reserve(map.size());
  for (auto& [key, value] : map) {
    if (!models::is_blank(value)) kept.emplace(key, std::move(value));
  }
  return kept;
}

TranslationMap translation_table_parse(std::string_view json_text) {
  auto map = json_read_translation_map(json_text);
  // Unreadable JSON gives an empty table, so every lookup in that language misses and source texts
  // are shown.
  if (!map) return {};
  return translation_map_keep_nonblank(std::move(*map));
}

const TranslationTable& translation_table(std::uint8_t slot) {
  if (!translated_language(slot)) return empty_table();
  Slot& s = slots()[slot];
  // Threads that arrive together wait for one parse, and s.table is set last, so the read below
  // never sees null. The table is not freed, since lookups return views into it.
  std::call_once(s.once, [&] {
    auto* table = new TranslationTable(translation_table_parse(embedded_translation_json(slot)));
    table->rehash(0);
    s.table = table;
  });
  return *s.table;
}

std::optional<std::string_view> translation_lookup(std::uint8_t slot, std::string_view text) {
  const TranslationTable& table = translation_table(slot);
  if (table.empty()) return std::nullopt;
  auto it = table.find(text);
  if (it == table.end()) return std::nullopt;
  return std::string_view(it->second);
}

std::string_view tr_view(std::string_view source) {
  std::uint8_t language = current_language();
  if (!translated_language(language)) return source;
  return translation_lookup(language, source).value_or(source);
}

std::string tr(std::string_view source) { return std::string(tr_view(source)); }

namespace {
// The areas below this one (server addresses, the settings file) reach this
// lookup through the configuration area's hook, set as soon as it is linked in.
[[maybe_unused]] const bool lookup_installed = (config::set_translate(&tr), true);
}  // namespace

std::string tr_with_context(std::string_view key) {
  // For "bandeja|Sair" bar is 7 and text is "Sair"; only the first bar splits, so "a|b|c" leaves
  // "b|c".
  std::size_t bar = key.find('|');
  std::string_view text = bar == std::string_view::npos ? key : key.substr(bar + 1);
  std::uint8_t language = current_language();
  if (!translated_language(language)) return std::string(text);
  if (auto whole = translation_lookup(language, key)) return std::string(*whole);
  return std::string(translation_lookup(language, text).value_or(text));
}

std::optional<std::string> translate_again(std::string_view shown, std::uint8_t from) {
  // A key with a bar must go through tr_with_context, or a miss would show its context to the
  // user.
  const auto again = [](std::string_view key) {
    return key.find('|') == std::string_view::npos ? tr(key) : tr_with_context(key);
  };
  if (!translated_language(from)) {
    // The program's own language: a text is its own key.
    for (std::uint8_t slot = 1; slot <= 6; ++slot) {
      const TranslationTable& table = translation_table(slot);
      if (table.find(shown) != table.end()) return again(shown);
    }
    return std::nullopt;
  }
  // A scan by value, as the table is indexed by key; if two keys share a translation, the first
  // one reached wins.
  for (const auto& [key, value] : translation_table(from))
    if (value == shown) return again(key);
  return std::nullopt;
}

Placeholder::Placeholder(std::string_view n, double v) : name(n), value(fmt::format("{}", v)) {}

std::string fill_placeholders(std::string_view tmpl, std::span<const Placeholder> pairs) {
  std::string out;
  out.reserve(tmpl.size());
  std::size_t pos = 0;
  while (pos < tmpl.size()) {
    std::size_t open = tmpl.find('{', pos);
    if (open == std::string_view::npos) break;
    std::size_t close = tmpl.find('}', open + 1);
    if (close == std::string_view::npos) break;
    // With nome = Ana, "{nome} saiu" has open 0 and close 5: nothing is copied here, Ana is added
    // and pos becomes 6, so the tail " saiu" is appended after the loop.
    out.append(tmpl, pos, open - pos);
    std::string_view name = tmpl.substr(open + 1, close - open - 1);
    const Placeholder* match = nullptr;
    for (const Placeholder& p : pairs) {
      if (p.name == name) {
        match = &p;
        break;
      }
    }
    if (match) {
      out += match->value;
    } else {
      out.append(tmpl, open, close - open + 1);
    }
    pos = close + 1;
  }
  out.append(tmpl, pos, std::string_view::npos);
  return out;
}

const LentTexts& program_lent_texts() {
  static constexpr LentTexts texts{
      &tr, static_cast<std::string (*)(std::string_view, std::span<const Placeholder>)>(&fill_placeholders)};
  return texts;
}

}  // namespace tegul::i18n
