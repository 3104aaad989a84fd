#pragma once
// The value sets of the settings file. Each value is stored as its text and
// held as its number, its place in the set counted from 0.

#include <cstdint>
#include <optional>
#include <string_view>

#include <tl/expected.hpp>

#include "json/error.hpp"
#include "json/value.hpp"

namespace tegul::settings {

enum class Density : std::uint8_t { bubbles, comfortable, compact };
enum class Accent : std::uint8_t { laranja, urucum, telha, tangerina, manga, salmao };  // old: ambar, azul, verde_agua
enum class GraphicsMode : std::uint8_t { light, rich };
enum class NotifyScope : std::uint8_t { off, direct, all };
enum class NotifySound : std::uint8_t { standard, soft, silent };
enum class ThemeMode : std::uint8_t { dark, light, system };
enum class CallLayout : std::uint8_t { side, top, faces, stage };
enum class ReadingFont : std::uint8_t { standard, atkinson, open_dyslexic };
enum class Spacing : std::uint8_t { normal, more, most };
// "pt-BR", "en", "es", "ja", "ru", "de", "fr"; following the system is held
// as an absent language.
enum class Language : std::uint8_t { pt_br, en, es, ja, ru, de, fr };
enum class IconCollection : std::uint8_t { tegul, mata, mare, jabuticaba, hibisco, ipe, pedra };

// The stored text of a value.
std::string_view name_of(Density v);
std::string_view name_of(Accent v);
std::string_view name_of(GraphicsMode v);
std::string_view name_of(NotifyScope v);
std::string_view name_of(NotifySound v);
std::string_view name_of(ThemeMode v);
std::string_view name_of(CallLayout v);
std::string_view name_of(ReadingFont v);
std::string_view name_of(Spacing v);
std::string_view name_of(Language v);
std::string_view name_of(IconCollection v);

// The value of a stored text, compared byte for byte (the accent's old names
// included); none for any other text.
template <class E>
std::optional<E> value_named(std::string_view text);

// The accent named by a parsed value: its name as a string, or an object
// whose one key is the name and whose value is null. The old names read as
// laranja. Holders that read it leniently turn an error into no accent.
tl::expected<Accent, json::Error> accent_from_value(json::Value value);

}  // namespace tegul::settings
