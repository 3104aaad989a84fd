#pragma once
// Text helpers of the chat screen: cutting typed text to a number of
// characters, the translation entry its texts pass through, and message text
// cut into what the feed draws differently: fenced code, web links,
// mentions and the matches of a find query. Every piece views the caller's
// text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/url.hpp"
#include "net/records/message.hpp"

#include "i18n/tr.hpp"

namespace tegul::chat {

using i18n::tr;

// The text with the placeholder "{name}" (given with its braces) filled.
std::string fill_placeholder(std::string text, std::string_view key, std::string_view value);

// The first `limit` characters (Unicode scalar values) of a UTF-8 text; never
// cuts inside a character, nor inside what a reader sees as one (a flag, an
// emoji sequence, a letter with its accents), which then goes whole.
std::string truncate_chars(std::string_view text, std::size_t limit);
// Cuts a text in place to at most `limit` characters, by the same rule.
void cut_chars(std::string& text, std::size_t limit);
std::size_t count_chars(std::string_view text);

// The most of a message's text a view lays out: twice what the service lets
// a message hold, so whatever a server sends costs little on screen. The
// message itself keeps its whole text, which copying and editing take.
inline constexpr std::size_t shown_text_chars = 8000;
// The text as a view shows it: the whole text up to `limit` characters;
// past that, its first `limit` characters and "…", made in `cut`.
std::string_view shown_text(std::string_view text, std::string& cut, std::size_t limit = shown_text_chars);
// The text on one line: each line break, of whatever kind, becomes one
// space (a line feed, a carriage return and line feed as text written
// elsewhere has, a line or paragraph separator).
std::string on_one_line(std::string_view text);
// A name, link or file name that came from outside, as a view shows it
// among other text: each character that would act unseen (a control such as
// a line break, a bidirectional embedding, override or isolate) shows as
// "�", and the whole is set apart as one bidirectional run (U+2068 ...
// U+2069), so it reads the same whatever stands around it, and what stands
// after it is not turned round by it.
std::string isolated_name(std::string_view name);

// The text without the white space around it (Unicode White_Space, so a
// no-break or ideographic space goes too): every name or text the user
// types is trimmed by this one rule.
std::string_view trim(std::string_view text);
// Full Unicode lower case, the same in every language.
std::string to_lower(std::string_view text);

// Message text: fenced code (between two runs of three grave accents) and
// the text around it.
struct TextBlock {
  enum class Kind : std::uint8_t { text, code };
  Kind kind = Kind::text;
  std::string_view text;
  friend bool operator==(const TextBlock&, const TextBlock&) = default;
};
// The text cut at fence pairs, in order. An opening fence without a closing
// one stays text. A code block's first line is dropped when it is a single
// word (a language name); the code loses its line breaks at either end.
std::vector<TextBlock> split_code_blocks(std::string_view text);

// A piece of message text outside code: plain, a mention ("@" and a name),
// or a web link with its normalised address (the piece stays as typed).
struct MessageSegment {
  enum class Kind : std::uint8_t { plain, mention, link };
  Kind kind = Kind::plain;
  std::string_view text;
  std::string url;  // link
  friend bool operator==(const MessageSegment&, const MessageSegment&) = default;
};
std::vector<MessageSegment> message_segments(std::string_view text);

// The links of a text as byte ranges [first, second): at most one a word,
// without the quotes and brackets before it or the punctuation after it.
std::vector<std::pair<std::size_t, std::size_t>> link_ranges(std::string_view text);

// Plain runs and mentions in text order. A mention is "@" at the start or
// after white space, then letters, digits, "_" and "." (trailing full stops
// left out); empty runs are not listed.
struct MentionRun {
  std::string_view text;
  bool mention = false;
  friend bool operator==(const MentionRun&, const MentionRun&) = default;
};
std::vector<MentionRun> find_mentions(std::string_view text);

// The text cut around the case-insensitive matches of a query. An empty
// query, or a text whose lower case differs in length, gives the whole text
// unmatched; a match that would split a character as the reader sees it (a
// letter from its accent, a flag in half) is no match.
struct FindSegment {
  std::string_view text;
  bool matched = false;
  friend bool operator==(const FindSegment&, const FindSegment&) = default;
};
std::vector<FindSegment> split_find_matches(std::string_view text, std::string_view query);

// Whether a message is drawn as large emoji: an ordinary message without
// sticker, attachments, reply or forward whose trimmed text is one to ten
// items, each a custom emoji or a character from the emoji blocks (white
// space between them counts as an item too).
bool is_emoji_only(const records::Message& message);

using config::parse_link_url;

}  // namespace tegul::chat
