#pragma once
// The emoji picker's data: the Portuguese catalogue grouped in categories,
// the names and keywords of each interface language, and the search over them.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tegul::emoji {

// Lower-cased (full Unicode mapping), "ß" as "ss", and the accents of the
// Latin vowels, "ç" and Cyrillic "ё" taken off; other letters kept.
std::string fold_for_search(std::string_view text);

struct EmojiEntry {
  std::string emoji;
  std::string name;         // Portuguese, as written
  std::string folded_name;  // fold_for_search(name)
  std::string search;       // folded name, a space, the keywords
  std::uint8_t version_major = 0;
  std::uint8_t version_minor = 0;
  std::vector<std::string> skins;  // skin-tone forms, possibly none
};

struct EmojiGroup {
  std::string name;  // a source text, shown through tr
  std::string icon;
  std::size_t begin = 0;  // entries [begin, end)
  std::size_t end = 0;
};

struct EmojiCatalogue {
  std::vector<EmojiEntry> entries;
  std::vector<EmojiGroup> groups;
};

// Never fails: malformed lines are skipped.
EmojiCatalogue emoji_catalogue_parse(std::string_view text);
// The built-in catalogue, built on first use.
const EmojiCatalogue& emoji_catalogue();

struct EmojiName {
  std::string folded_name;
  std::string search;
  std::string name;  // as written
};
using EmojiNameTable = std::unordered_map<std::string, EmojiName>;

// One language's "emoji<TAB>name<TAB>keywords" lines; a later line for the
// same emoji replaces the earlier one.
EmojiNameTable emoji_names_parse(std::string_view text);
// The built-in table of a language (1 to 6), built on first use; empty otherwise.
const EmojiNameTable& emoji_names(std::uint8_t slot);

struct SearchFields {
  std::string_view folded_name;
  std::string_view search;
};
// The entry's name and search text in the current language, else in Portuguese.
SearchFields emoji_search_fields(const EmojiEntry& entry);
std::string_view emoji_display_name(const EmojiEntry& entry);

inline constexpr std::size_t max_search_results = 120;

// Entries whose search words each begin with a query word (contain it, in
// Japanese); those whose name begins with the first query word come first.
std::vector<const EmojiEntry*> emoji_search(const EmojiCatalogue& catalogue, std::string_view query);

// Puts the text first, without repeats, keeping at most `cap` entries.
void recent_list_push(std::vector<std::string>& list, std::string_view text, std::size_t cap);

}  // namespace tegul::emoji
