#include "notify/rules.hpp"

#include "models/art.hpp"
#include "models/unicode.hpp"

namespace tegul::notify {
namespace {

constexpr std::size_t preview_chars = 140;

bool is_word(char32_t c) { return c == U'_' || models::is_alphanumeric(c); }

// The scalar that ends just before `end` (a boundary of valid UTF-8).
char32_t scalar_before(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return models::next_scalar(text, start);
}

bool starts_word(std::string_view text, std::size_t at) { return at == 0 || !is_word(scalar_before(text, at)); }

bool ends_word(std::string_view text, std::size_t at) {
  if (at == text.size()) return true;
  std::size_t next = at;
  const char32_t c = models::next_scalar(text, next);
  // A full stop may end the sentence, but not a name in a domain.
  if (c == U'.') return next == text.size() || !is_word(models::next_scalar(text, next));
  return c != U'-' && !is_word(c);
}

}  // namespace

std::string notification_preview_text(std::string_view text) {
  const std::string flat = models::flatten_art_tokens(text);
  std::string out;
  std::size_t count = 0;
  bool space_before = false;  // white space between two shown characters
  for (std::size_t pos = 0; pos < flat.size();) {
    const char32_t c = models::next_scalar(flat, pos);
    if (models::is_white_space(c)) {
      space_before = count > 0;
      continue;
    }
    // Reaching a 141st character means the line is longer than the preview.
    if (count + (space_before ? 2 : 1) > preview_chars) {
      const bool space_fits = space_before && count < preview_chars;
      if (space_fits) out += ' ';
      // What the cut leaves must not end in part of a character as the
      // reader sees it (half a flag, an emoji sequence without its end).
      const std::size_t kept = out.size();
      models::append_scalar(out, space_before && !space_fits ? U' ' : c);
      out.resize(models::grapheme_floor(out, kept));
      return out + "…";
    }
    if (space_before) {
      out += ' ';
      ++count;
    }
    models::append_scalar(out, c);
    ++count;
    space_before = false;
  }
  return out;
}

bool mentions_user(std::string_view text, std::string_view username) {
  if (username.empty()) return false;
  const std::string hay = models::to_lower(text);
  const std::string needle = "@" + models::to_lower(username);
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) {
    if (starts_word(hay, at) && ends_word(hay, at + needle.size())) return true;
  }
  return false;
}

}  // namespace tegul::notify
