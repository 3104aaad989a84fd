/*
 * Maps a language's numeric value, a locale tag or a stored setting byte onto one shared index.
 * The three arrays run in the same order, so position 3 is Japanese in each, and position 0,
 * Portuguese, is the fallback. A setting is resolved first, against the preferred list kept under
 * a mutex, and the caller then stores the result as the current language. Resolving alone does not
 * change the current language.
 */
#include "i18n/language.hpp"

#include <array>
#include <atomic>
#include <mutex>

namespace tegul::i18n {
namespace {

constexpr std::array<std::string_view, language_count> native_names = {
    "Português (Brasil)", "English", "Español", "日本語", "Русский", "Deutsch", "Français",
};
constexpr std::array<std::string_view, language_count> portuguese_names = {
    "Português", "Inglês", "Espanhol", "Japonês", "Russo", "Alemão", "Francês",
};
constexpr std::array<std::string_view, language_count> subtags = {"pt", "en", "es", "ja", "ru", "de", "fr"};

// Relaxed order is enough because readers need only this byte, and no other data is published
// through it.
std::atomic<std::uint8_t> current{0};

}  // namespace

std::string_view native_name(Language language) {
  auto i = static_cast<std::size_t>(language);
  return i < language_count ? native_names[i] : native_names[0];
}

std::string_view portuguese_name(Language language) {
  auto i = static_cast<std::size_t>(language);
  return i < language_count ? portuguese_names[i] : portuguese_names[0];
}

std::uint8_t language_from_locale(std::string_view tag) {
  // With no separator, find_first_of gives npos and the whole tag is kept: "en_GB.UTF-8" becomes
  // "en", while "eng" fails the size check.
  std::string_view primary = tag.substr(0, tag.find_first_of("-_.@"));
  if (primary.size() != 2) return no_language;
  char lower[2];
  for (int i = 0; i < 2; ++i) {
    char c = primary[static_cast<std::size_t>(i)];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  std::string_view sub(lower, 2);
  for (std::size_t i = 0; i < language_count; ++i) {
    if (subtags[i] == sub) return static_cast<std::uint8_t>(i);
  }
  return no_language;
}

Language system_language(std::span<const std::string> preferred) {
  for (const std::string& name : preferred) {
    std::uint8_t v = language_from_locale(name);
    if (v != no_language) return static_cast<Language>(v);
  }
  return Language::pt_br;
}

Language resolve_language(std::uint8_t setting, std::span<const std::string> preferred) {
  if (setting == follow_system) return system_language(preferred);
  return static_cast<Language>(setting);
}

namespace {
struct SystemLanguages {
  std::mutex lock;
  std::vector<std::string> preferred;
};
// Built on the first call, so it is ready whichever function reaches it first.
SystemLanguages& system_languages() {
  static SystemLanguages languages;
  return languages;
}
}  // namespace

void set_system_languages(std::vector<std::string> preferred) {
  SystemLanguages& s = system_languages();
  std::lock_guard guard(s.lock);
  s.preferred = std::move(preferred);
}

Language resolve_language(std::uint8_t setting) {
  SystemLanguages& s = system_languages();
  // Held until resolving ends, because the span points into the vector that set_system_languages
  // replaces.
  std::lock_guard guard(s.lock);
  return resolve_language(setting, s.preferred);
}

std::uint8_t language_setting_byte(const std::optional<Language>& setting) {
  return setting ? static_cast<std::uint8_t>(*setting) : follow_system;
}

std::uint8_t current_language() { return current.load(std::memory_order_relaxed); }

void set_current_language(Language language) {
  current.store(static_cast<std::uint8_t>(language), std::memory_order_relaxed);
}

}  // namespace tegul::i18n
