#pragma once
// Translation of the program's own texts. Every user-visible text is written
// in Brazilian Portuguese and is itself the translation key; tr gives it in
// the current interface language. Safe to call from any thread.
//
// Texts with values are translated whole and filled afterwards:
//   fill_placeholders(tr("{nome} saiu do grupo."), {{"nome", name}})

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tegul::i18n {

// The text in the current language, or the text itself.
std::string tr(std::string_view source);
// The same without a copy, for literals: the view is either the stored
// translation or the argument, and lives as long as the argument.
std::string_view tr_view(std::string_view source);

// A key "context|text" (for example "bandeja|Sair"): the translation of the
// whole key, else of the text alone, else the text.
std::string tr_with_context(std::string_view key);

// A text tr gave in the language `from`, in the current language: the key
// whose translation there is exactly the text, translated again. None for a
// text that is no whole translation (one filled with values, or not ours).
std::optional<std::string> translate_again(std::string_view shown, std::uint8_t from);

// One placeholder's name and its display form.
struct Placeholder {
  std::string_view name;
  std::string value;

  Placeholder(std::string_view n, std::string_view v) : name(n), value(v) {}
  Placeholder(std::string_view n, const char* v) : name(n), value(v) {}
  Placeholder(std::string_view n, std::string v) : name(n), value(std::move(v)) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Placeholder(std::string_view n, T v) : name(n), value(std::to_string(v)) {}
  Placeholder(std::string_view n, double v);
};

// Replaces every "{name}" whose name has a pair with the pair's value; other
// braces stay as written, and inserted values are not scanned again.
std::string fill_placeholders(std::string_view tmpl, std::span<const Placeholder> pairs);
inline std::string fill_placeholders(std::string_view tmpl, std::initializer_list<Placeholder> pairs) {
  return fill_placeholders(tmpl, std::span<const Placeholder>(pairs.begin(), pairs.size()));
}

}  // namespace tegul::i18n
