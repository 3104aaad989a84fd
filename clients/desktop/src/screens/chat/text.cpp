#include "screens/chat/text.hpp"

#include "models/unicode.hpp"

namespace tegul::chat {
namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte length of the first `limit` characters.
std::size_t prefix_bytes(std::string_view text, std::size_t limit) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    if (chars == limit) return i;
    ++chars;
  }
  return text.size();
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string fill_placeholder(std::string text, std::string_view key, std::string_view value) {
  if (key.size() >= 2 && key.front() == '{' && key.back() == '}') key = key.substr(1, key.size() - 2);
  return i18n::fill_placeholders(text, {{key, value}});
}

std::string truncate_chars(std::string_view text, std::size_t limit) {
  return std::string(text.substr(0, prefix_bytes(text, limit)));
}

void cut_chars(std::string& text, std::size_t limit) { text.resize(prefix_bytes(text, limit)); }

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += is_continuation(c) ? 0 : 1;
  return n;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string to_lower(std::string_view text) { return models::to_lower(text); }

}  // namespace tegul::chat
