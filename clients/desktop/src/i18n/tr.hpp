#pragma once
// Translation of the program's own texts. Every user-visible text is written
// in Brazilian Portuguese and is itself the translation key.

#include <string>
#include <string_view>

namespace tegul::i18n {

// The text in the current interface language; the source text itself when
// there is no translation.
std::string tr(std::string_view source);

}  // namespace tegul::i18n
