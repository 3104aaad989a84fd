#pragma once
// The interface language: the user's setting (a language, or following the
// system), the mapping of the system's preferred languages, and the
// process-wide current language that every lookup reads when it runs.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/values.hpp"

namespace tegul::i18n {

using settings::Language;

inline constexpr std::size_t language_count = 7;
// The one-byte setting that means: follow the system.
inline constexpr std::uint8_t follow_system = 0xFF;
inline constexpr std::uint8_t no_language = 0xFF;

// Shown as is in the language list, never translated.
std::string_view native_name(Language language);
// A Portuguese source text, shown through tr.
std::string_view portuguese_name(Language language);

// The language whose primary subtag begins the locale tag ("pt-PT", "en_GB.UTF-8",
// "de@euro"), or no_language.
std::uint8_t language_from_locale(std::string_view tag);

// The first of the system's preferred languages (most preferred first) that
// maps to a language; Portuguese when none does.
Language system_language(std::span<const std::string> preferred);

// follow_system gives system_language(preferred); any other value is returned as is.
Language resolve_language(std::uint8_t setting, std::span<const std::string> preferred);

// The system's preferred languages as start-up read them, most preferred
// first: what following the system means while the program runs.
void set_system_languages(std::vector<std::string> preferred);
// resolve_language against those.
Language resolve_language(std::uint8_t setting);

// The one-byte form of a stored setting: the language's value, or follow_system.
std::uint8_t language_setting_byte(const std::optional<Language>& setting);

// Read from any thread; written on the UI thread with a resolved language.
std::uint8_t current_language();
void set_current_language(Language language);

}  // namespace tegul::i18n
