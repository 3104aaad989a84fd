#pragma once
// Runs a test's body in one interface language and goes back to Portuguese.

#include "i18n/language.hpp"

namespace tegul::i18n::testing {

struct InLanguage {
  explicit InLanguage(Language language) { set_current_language(language); }
  ~InLanguage() { set_current_language(Language::pt_br); }
  InLanguage(const InLanguage&) = delete;
  InLanguage& operator=(const InLanguage&) = delete;
};

}  // namespace tegul::i18n::testing
