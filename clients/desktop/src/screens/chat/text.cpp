/*
 * Cuts, cleans and splits the chat screen's UTF-8 text. The length cuts share one helper that
 * backs off to a grapheme boundary, so truncating, cutting in place and shortening for display
 * agree on where a text ends. The splitters return views into their input, which must outlive the
 * result, and nothing is kept between calls. Message segments come from two passes: link ranges
 * first, then mentions in the stretches between them. Find matching searches a lower-cased copy
 * but cuts the original, so the two are tied by byte offset.
 */
#include "screens/chat/text.hpp"

#include <algorithm>

#include "models/art.hpp"
#include "models/unicode.hpp"

namespace tegul::chat {
namespace {

// UTF-8 bytes of the form 10xxxxxx carry on a character, so counting the other bytes counts scalar
// values.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte length of the first `limit` characters, less the part of a
// user-perceived character (a flag, an emoji sequence, a letter and its
// accents) that the limit would split.
std::size_t prefix_bytes(std::string_view text, std::size_t limit) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    // The limit is tested only when one more character begins, so a text of exactly `limit`
    // characters leaves the loop and is kept whole. With limit 2, "añb" stops at the "b", byte 3,
    // as the "ñ" takes bytes 1 and 2.
    if (chars == limit) return models::grapheme_floor(text, i);
    ++chars;
  }
  return text.size();
}

constexpr std::string_view fence = "```";

// The scalar at `pos` (moved past it).
char32_t scalar_at(std::string_view text, std::size_t& pos) { return models::next_scalar(text, pos); }

// Whether a character as the reader sees it (a letter with its accents, an
// emoji sequence) begins at `pos`, or the text ends there.
bool at_boundary(std::string_view text, std::size_t pos) {
  // The end test comes first because it guards the read of text[pos].
  return pos >= text.size() || (!is_continuation(text[pos]) && models::grapheme_floor(text, pos) == pos);
}

bool has_white_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (models::is_white_space(scalar_at(text, pos))) return true;
  }
  return false;
}

bool is_opener(char c) { return c == '"' || c == '\'' || c == '(' || c == '<' || c == '['; }
bool always_trimmed(char c) {
  return c == '!' || c == '"' || c == '\'' || c == ',' || c == '.' || c == ':' || c == ';' || c == '>' || c == '?';
}

bool has_link_scheme(std::string_view word) {
  for (std::string_view scheme : {"https://", "http://", "www."}) {
    // substr stops at the end of the word, so a word shorter than the scheme compares unequal.
    if (models::equals_ignoring_ascii_case(word.substr(0, scheme.size()), scheme)) return true;
  }
  return false;
}

// The candidate without the punctuation that closes a sentence or a bracket
// it did not open.
std::string_view trim_link_end(std::string_view candidate) {
  // Brackets are counted once over the whole candidate, and only the closing counts fall as
  // characters go; an opening bracket at the end stops the loop, so its count stays true. For
  // "x_(y))." the full stop goes, then one ")" as 2 > 1, and the next stays as 1 is not more than
  // 1.
  auto count = [&](char c) { return std::count(candidate.begin(), candidate.end(), c); };
  auto open_round = count('('), close_round = count(')');
  auto open_square = count('['), close_square = count(']');
  while (!candidate.empty()) {
    const char last = candidate.back();
    if (last == ')' && close_round > open_round) {
      --close_round;
    } else if (last == ']' && close_square > open_square) {
      --close_square;
    } else if (!always_trimmed(last)) {
      break;
    }
    candidate.remove_suffix(1);
  }
  return candidate;
}

// The link of one word, as a byte range of the word.
std::optional<std::pair<std::size_t, std::size_t>> word_link(std::string_view word) {
  std::size_t start = 0;
  while (start < word.size() && is_opener(word[start])) ++start;
  // Openers are skipped before the brackets are counted, so in a link wrapped in round brackets
  // the final ")" has no partner and is trimmed.
  if (start == word.size() || !has_link_scheme(word.substr(start))) return std::nullopt;
  std::string_view candidate = trim_link_end(word.substr(start));
  if (candidate.empty() || !parse_link_url(candidate)) return std::nullopt;
  return std::pair{start, start + candidate.size()};
}

bool is_name_char(char32_t c) { return c == '_' || c == '.' || models::is_alphanumeric(c); }

void push_plain(std::vector<MentionRun>& out, std::string_view text) {
  if (!text.empty()) out.push_back({text, false});
}

}  // namespace

std::string fill_placeholder(std::string text, std::string_view key, std::string_view value) {
  // "{name}" becomes "name"; a key without both braces is passed on as it is.
  if (key.size() >= 2 && key.front() == '{' && key.back() == '}') key = key.substr(1, key.size() - 2);
  return i18n::fill_placeholders(text, {{key, value}});
}

std::string truncate_chars(std::string_view text, std::size_t limit) {
  return std::string(text.substr(0, prefix_bytes(text, limit)));
}

// The prefix is never longer than the text, so resize only shrinks it.
void cut_chars(std::string& text, std::size_t limit) { text.resize(prefix_bytes(text, limit)); }

std::string isolated_name(std::string_view name) {
  std::string out = "\xE2\x81\xA8";  // first strong isolate
  // Six bytes cover the two three-byte isolate marks; a replaced one-byte control grows to three,
  // and the string may then grow past this.
  out.reserve(name.size() + 6);
  for (std::size_t pos = 0; pos < name.size();) {
    const char32_t c = models::next_scalar(name, pos);
    const bool unseen = models::is_control(c) || models::is_direction_control(c);
    models::append_scalar(out, unseen ? 0xFFFD : c);
  }
  out += "\xE2\x81\xA9";  // pop directional isolate
  return out;
}

std::string_view shown_text(std::string_view text, std::string& cut, std::size_t limit) {
  const std::size_t kept = prefix_bytes(text, limit);
  // The result views `text` here and `cut` below, so both must outlive it; `cut` is left untouched
  // when the text fits.
  if (kept == text.size()) return text;
  cut.assign(text.substr(0, kept));
  cut += "\xE2\x80\xA6";
  return cut;
}

std::string on_one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = models::next_scalar(text, pos);
    const bool line_break =
        c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
    if (!line_break) {
      models::append_scalar(out, c);
      continue;
    }
    // next_scalar has already moved past the carriage return, so this swallows the line feed of a
    // pair: "a\r\nb" gives "a b", not two spaces.
    if (c == U'\r' && pos < text.size() && text[pos] == '\n') ++pos;
    out += ' ';
  }
  return out;
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += is_continuation(c) ? 0 : 1;
  return n;
}

std::string_view trim(std::string_view text) { return models::trim_white_space(text); }

std::string to_lower(std::string_view text) { return models::to_lower(text); }

std::vector<TextBlock> split_code_blocks(std::string_view text) {
  std::vector<TextBlock> out;
  while (!text.empty()) {
    const std::size_t open = text.find(fence);
    const std::size_t close = open == std::string_view::npos ? open : text.find(fence, open + fence.size());
    // A missing opening fence sets `close` to npos too, so this one test covers both cases, and
    // the rest of the text stays whole.
    if (close == std::string_view::npos) {
      out.push_back({TextBlock::Kind::text, text});
      break;
    }
    if (open > 0) out.push_back({TextBlock::Kind::text, text.substr(0, open)});
    std::string_view code = text.substr(open + fence.size(), close - open - fence.size());
    if (const std::size_t line_end = code.find('\n'); line_end != std::string_view::npos) {
      const std::string_view first_line = code.substr(0, line_end);
      // "cpp\nint x;" leaves "int x;", while a first line "int x;" holds a space and is kept.
      // Without a line feed nothing is dropped, so a lone word between fences is the code.
      if (!first_line.empty() && !has_white_space(first_line)) code.remove_prefix(line_end + 1);
    }
    while (!code.empty() && code.front() == '\n') code.remove_prefix(1);
    while (!code.empty() && code.back() == '\n') code.remove_suffix(1);
    out.push_back({TextBlock::Kind::code, code});
    text.remove_prefix(close + fence.size());
  }
  return out;
}

std::vector<std::pair<std::size_t, std::size_t>> link_ranges(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Skip white space, then take the word up to the next.
    std::size_t word_start = pos;
    char32_t c = scalar_at(text, pos);
    if (models::is_white_space(c)) continue;
    std::size_t word_end = pos;
    while (pos < text.size()) {
      // The look-ahead uses its own position, so the white space that ends a word is left for the
      // outer loop.
      std::size_t next = pos;
      if (models::is_white_space(scalar_at(text, next))) break;
      pos = word_end = next;
    }
    if (auto link = word_link(text.substr(word_start, word_end - word_start))) {
      // word_link counts from the start of the word: a word at byte 4 with link 1 to 9 gives 5 to
      // 13.
      out.emplace_back(word_start + link->first, word_start + link->second);
    }
  }
  return out;
}

std::vector<MentionRun> find_mentions(std::string_view text) {
  std::vector<MentionRun> out;
  std::size_t plain_start = 0;
  bool after_space = true;  // the start of the text counts as white space before it
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const char32_t c = scalar_at(text, pos);
    if (c != U'@' || !after_space) {
      after_space = models::is_white_space(c);
      continue;
    }
    // An "@" is no white space, so in "@@bob" the second one starts no mention.
    after_space = false;
    std::size_t name_end = pos;
    for (std::size_t next = pos; next < text.size();) {
      if (!is_name_char(scalar_at(text, next))) break;
      name_end = next;
    }
    while (name_end > pos && text[name_end - 1] == '.') --name_end;
    // A bare "@" pushes nothing and leaves plain_start alone, so it joins the next plain run.
    if (name_end == pos) continue;
    push_plain(out, text.substr(plain_start, at - plain_start));
    out.push_back({text.substr(at, name_end - at), true});
    plain_start = pos = name_end;
  }
  push_plain(out, text.substr(plain_start));
  return out;
}

std::vector<MessageSegment> message_segments(std::string_view text) {
  std::vector<MessageSegment> out;
  auto stretch = [&](std::string_view part) {
    for (const MentionRun& run : find_mentions(part)) {
      out.push_back({run.mention ? MessageSegment::Kind::mention : MessageSegment::Kind::plain, run.text, {}});
    }
  };
  std::size_t done = 0;
  // The ranges come in ascending order without overlap, which keeps `first - done` from wrapping
  // below zero.
  for (const auto& [first, last] : link_ranges(text)) {
    stretch(text.substr(done, first - done));
    const std::string_view link = text.substr(first, last - first);
    out.push_back({MessageSegment::Kind::link, link, parse_link_url(link).value_or(std::string())});
    done = last;
  }
  stretch(text.substr(done));
  return out;
}

std::vector<FindSegment> split_find_matches(std::string_view text, std::string_view query) {
  const std::string lowered_query = models::to_lower(query);
  std::string lowered_text;
  if (!lowered_query.empty()) lowered_text = models::to_lower(text);
  // Hits in the lowered copy are used as offsets into the original, so the sizes must match. "İ"
  // takes two bytes but lowers to three, for example.
  if (lowered_query.empty() || lowered_text.size() != text.size()) return {{text, false}};
  std::vector<FindSegment> out;
  std::size_t done = 0;
  for (std::size_t from = 0;;) {
    const std::size_t hit = lowered_text.find(lowered_query, from);
    if (hit == std::string::npos) break;
    const std::size_t end = hit + lowered_query.size();
    if (!at_boundary(text, hit) || !at_boundary(text, end)) {
      // `done` stays put, so the rejected hit falls into the next unmatched piece, and the search
      // resumes one byte on to find a hit overlapping it.
      from = hit + 1;
      continue;
    }
    if (hit > done) out.push_back({text.substr(done, hit - done), false});
    out.push_back({text.substr(hit, end - hit), true});
    // Matches never overlap: "aa" in "aaa" gives one match and a plain "a".
    done = from = end;
  }
  // An empty text still yields one empty piece, so the list is never empty.
  if (done < text.size() || out.empty()) out.push_back({text.substr(done), false});
  return out;
}

namespace {

constexpr std::size_t large_emoji_limit = 10;

bool emoji_scalar(char32_t c) {
  // The variation selector U+FE0F and the joiner U+200D let composed emoji through. Digits lie
  // outside these ranges, so keycap emoji do not count.
  return models::is_white_space(c) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x1F1E6 && c <= 0x1F1FF) ||
         (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF) || c == 0xFE0F || c == 0x200D;
}

}  // namespace

bool is_emoji_only(const records::Message& message) {
  if (message.sticker || !message.attachments.empty() || message.reply_to || message.forwarded_from ||
      message.message_type != records::MessageType::normal) {
    return false;
  }
  const std::string_view text = models::trim_white_space(message.content);
  if (text.empty()) return false;
  std::size_t items = 0;
  for (const models::ArtToken& token : models::split_art_tokens(text)) {
    if (std::holds_alternative<models::ArtToken::Art>(token.span)) {
      if (++items > large_emoji_limit) return false;
      continue;
    }
    // Trimming each run keeps spaces beside a custom emoji from counting as items; only those
    // inside a run do.
    const std::string_view run = models::trim_white_space(std::get<models::ArtToken::Text>(token.span).run);
    for (std::size_t pos = 0; pos < run.size();) {
      if (!emoji_scalar(models::next_scalar(run, pos))) return false;
    }
    if (run.empty()) continue;
    // Clusters are counted, not scalars, so a joined sequence is one item. Five emoji with single
    // spaces between them make 9 items and pass; six make 11 and fail.
    items += models::grapheme_clusters(run).size();
    if (items > large_emoji_limit) return false;
  }
  return items >= 1;
}

}  // namespace tegul::chat
