/*
 * Turns tab-separated texts into an emoji catalogue and one name table per language, then searches
 * them. Stored names, keywords and queries all pass through fold_for_search, so matching is a
 * plain byte comparison that ignores case and the folded accents. The catalogue and the tables are
 * built on first use and stay in memory until the process ends. A search reads the current
 * language, takes the entry's text from that language's table or else from the catalogue, and
 * returns pointers into the catalogue it was given, which must therefore outlive the result.
 */
#include "emoji/emoji.hpp"

#include <algorithm>
#include <array>
#include <mutex>

#include "i18n/language.hpp"
#include "models/unicode.hpp"

namespace tegul::emoji {

// The texts built into the program.
std::string_view embedded_emoji_catalogue(std::uint8_t slot);
std::string_view embedded_emoji_names(std::uint8_t slot);

namespace {

// Compared with i18n::current_language() in emoji_search to choose matching anywhere in the text
// instead of at word beginnings.
constexpr std::uint8_t japanese = 3;

// Lists lower-case letters only, so the text must be lower-cased first, as fold_for_search does.
// "ñ" and "å" fall to the default and stay as they are.
char32_t unaccented(char32_t c) {
  switch (c) {
    case U'à': case U'á': case U'â': case U'ã': case U'ä': return U'a';
    case U'ç': return U'c';
    case U'è': case U'é': case U'ê': case U'ë': return U'e';
    case U'ì': case U'í': case U'î': case U'ï': return U'i';
    case U'ò': case U'ó': case U'ô': case U'õ': case U'ö': return U'o';
    case U'ù': case U'ú': case U'û': case U'ü': return U'u';
    case U'ё': return U'е';
    default: return c;
  }
}

// Splits at a separator byte; empty pieces are kept.
std::vector<std::string_view> split(std::string_view text, char separator) {
  // The result holds at least one piece, even for empty text: "a\t\tb" gives "a", "" and "b". The
  // pieces are views into the text and last no longer than it does.
  std::vector<std::string_view> pieces;
  for (;;) {
    std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

// Lines split at LF with a CR before it dropped.
template <class Fn>
void for_each_line(std::string_view text, Fn&& fn) {
  // Text that ends in LF yields no extra empty line after it, while blank lines in the middle are
  // still passed on.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    fn(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// A decimal byte with an optional leading "+"; anything else reads as 0.
std::uint8_t version_part(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return 0;
  unsigned value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so the value never exceeds 255 * 10 + 9 = 2559 and a long run of
    // digits cannot overflow it.
    if (value > 255) return 0;
  }
  return static_cast<std::uint8_t>(value);
}

// The space lets the first keyword count as a word beginning in emoji_search. It stays when there
// are no keywords, so "só o nome" alone becomes "so o nome ".
std::string search_text(const std::string& folded_name, std::string_view keywords) {
  std::string out = folded_name;
  out += ' ';
  out += fold_for_search(keywords);
  return out;
}

// The returned views point into `folded`, which the caller owns; it must stay alive and unchanged
// while the words are in use.
std::vector<std::string_view> query_words(std::string_view query, std::string& folded) {
  folded = fold_for_search(query);
  std::vector<std::string_view> words;
  std::size_t pos = 0, start = std::string::npos;
  std::string_view text = folded;
  while (pos < text.size()) {
    // next_scalar moves `pos` past the character, so its first byte is noted before the call. A
    // word then ends exactly before the white space, however many bytes that takes.
    std::size_t at = pos;
    char32_t c = models::next_scalar(text, pos);
    if (models::is_white_space(c)) {
      if (start != std::string::npos) words.push_back(text.substr(start, at - start));
      start = std::string::npos;
    } else if (start == std::string::npos) {
      start = at;
    }
  }
  if (start != std::string::npos) words.push_back(text.substr(start));
  return words;
}

}  // namespace

// Lower-casing comes first because the later replacements know only lower-case letters: "Ação"
// becomes "ação", then "acao". "ß" is handled apart because it turns into two letters.
std::string fold_for_search(std::string_view text) {
  std::string lower = models::to_lower(text);
  std::string out;
  out.reserve(lower.size());
  for (std::size_t pos = 0; pos < lower.size();) {
    char32_t c = models::next_scalar(lower, pos);
    if (c == U'ß') {
      out += "ss";
      continue;
    }
    models::append_scalar(out, unaccented(c));
  }
  return out;
}

EmojiCatalogue emoji_catalogue_parse(std::string_view text) {
  EmojiCatalogue catalogue;
  for_each_line(text, [&](std::string_view line) {
    if (line.empty() || line.front() == '#') return;
    if (line.front() == '@') {
      // A group's end is known only when the next header or the end of the text arrives. Until
      // then its range is empty, with begin equal to end.
      if (!catalogue.groups.empty()) catalogue.groups.back().end = catalogue.entries.size();
      std::string_view rest = line.substr(1);
      std::size_t tab = rest.find('\t');
      std::string_view icon = tab == std::string_view::npos ? std::string_view{} : rest.substr(tab + 1);
      icon = icon.substr(0, icon.find('\t'));
      catalogue.groups.push_back({std::string(rest.substr(0, tab)), std::string(icon), catalogue.entries.size(),
                                  catalogue.entries.size()});
      return;
    }
    if (line.find('\t') == std::string_view::npos) return;
    auto fields = split(line, '\t');
    // Padding with empty views makes indexes 0 to 4 valid on short lines; fields beyond the fifth
    // are kept here but not read.
    fields.resize(std::max<std::size_t>(fields.size(), 5));
    EmojiEntry entry;
    entry.emoji = fields[0];
    entry.name = fields[1];
    entry.folded_name = fold_for_search(entry.name);
    entry.search = search_text(entry.folded_name, fields[2]);
    std::string_view version = fields[3];
    std::size_t dot = version.find('.');
    // Major and minor are read apart and a third part is ignored: "+0.6" gives 0 and 6, "15.256"
    // gives 15 and 0, "x.1.2" gives 0 and 1.
    entry.version_major = version_part(version.substr(0, dot));
    if (dot != std::string_view::npos) {
      std::string_view minor = version.substr(dot + 1);
      entry.version_minor = version_part(minor.substr(0, minor.find('.')));
    }
    if (!fields[4].empty()) {
      for (std::string_view skin : split(fields[4], ' ')) {
        if (!skin.empty()) entry.skins.emplace_back(skin);
      }
    }
    catalogue.entries.push_back(std::move(entry));
  });
  if (!catalogue.groups.empty()) catalogue.groups.back().end = catalogue.entries.size();
  return catalogue;
}

const EmojiCatalogue& emoji_catalogue() {
  // The object is never deleted, so pointers to its entries stay valid even during program exit.
  static const auto* catalogue = new EmojiCatalogue(emoji_catalogue_parse(embedded_emoji_catalogue(0)));
  return *catalogue;
}

EmojiNameTable emoji_names_parse(std::string_view text) {
  EmojiNameTable table;
  for_each_line(text, [&](std::string_view line) {
    if (line.empty() || line.front() == '#' || line.find('\t') == std::string_view::npos) return;
    auto fields = split(line, '\t');
    fields.resize(std::max<std::size_t>(fields.size(), 3));
    EmojiName name;
    name.name = fields[1];
    name.folded_name = fold_for_search(name.name);
    name.search = search_text(name.folded_name, fields[2]);
    table.insert_or_assign(std::string(fields[0]), std::move(name));
  });
  return table;
}

const EmojiNameTable& emoji_names(std::uint8_t slot) {
  struct Slot {
    std::once_flag once;
    const EmojiNameTable* table = nullptr;
  };
  static auto* slots = new std::array<Slot, i18n::language_count>();
  static const auto* empty = new EmojiNameTable();
  // Checked before the array is indexed. Slot 0 also gets the empty table, which makes the lookups
  // fall back to the catalogue's own Portuguese names.
  if (slot < 1 || slot > 6) return *empty;
  Slot& s = (*slots)[slot];
  // Each slot has its own flag, so asking for one language parses only that one, and threads
  // asking at the same time wait for a single build.
  std::call_once(s.once, [&] { s.table = new EmojiNameTable(emoji_names_parse(embedded_emoji_names(slot))); });
  return *s.table;
}

SearchFields emoji_search_fields(const EmojiEntry& entry) {
  const EmojiNameTable& table = emoji_names(i18n::current_language());
  // The views refer to the table or to the entry itself, so nothing is copied, but the entry must
  // outlive them.
  if (auto it = table.find(entry.emoji); it != table.end()) return {it->second.folded_name, it->second.search};
  return {entry.folded_name, entry.search};
}

std::string_view emoji_display_name(const EmojiEntry& entry) {
  const EmojiNameTable& table = emoji_names(i18n::current_language());
  if (auto it = table.find(entry.emoji); it != table.end()) return it->second.name;
  return entry.name;
}

std::vector<const EmojiEntry*> emoji_search(const EmojiCatalogue& catalogue, std::string_view query) {
  std::string folded;
  std::vector<std::string_view> words = query_words(query, folded);
  if (words.empty()) return {};
  const bool anywhere = i18n::current_language() == japanese;
  // A query word holds no space, so finding it in the search text finds it
  // inside one of its space-separated pieces.
  auto matches = [&](std::string_view search, std::string_view word) {
    if (anywhere) return search.find(word) != std::string_view::npos;
    // A hit inside a word does not end the search: in "cat attic", "at" is found first at 1, after
    // "c", and then at 4, after a space, which matches.
    for (std::size_t at = search.find(word); at != std::string_view::npos; at = search.find(word, at + 1)) {
      if (at == 0 || search[at - 1] == ' ') return true;
    }
    return false;
  };
  std::vector<const EmojiEntry*> first, second;
  for (const EmojiEntry& entry : catalogue.entries) {
    SearchFields fields = emoji_search_fields(entry);
    // Every query word must match, in any order; only the first one decides which of the two lists
    // the entry joins.
    bool all = std::all_of(words.begin(), words.end(), [&](std::string_view word) { return matches(fields.search, word); });
    if (!all) continue;
    (fields.folded_name.starts_with(words.front()) ? first : second).push_back(&entry);
  }
  // Both lists are in catalogue order and are joined before the cut, so the limit drops keyword
  // matches before names that begin with the query.
  first.insert(first.end(), second.begin(), second.end());
  if (first.size() > max_search_results) first.resize(max_search_results);
  return first;
}

void recent_list_push(std::vector<std::string>& list, std::string_view text, std::size_t cap) {
  // Removing all equal entries first keeps the list free of repeats of this text and moves an old
  // one to the front instead of growing the list.
  std::erase(list, text);
  list.insert(list.begin(), std::string(text));
  if (list.size() > cap) list.resize(cap);
}

}  // namespace tegul::emoji
