#pragma once
// The program's translation lent to a module of its own that it opens on
// first use. The module links nothing of the program, so it is handed these
// two functions when it is opened and keeps its texts as written until then.

#include <atomic>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "i18n/tr.hpp"

namespace tegul::i18n {

struct LentTexts {
  std::string (*tr)(std::string_view source) = nullptr;
  std::string (*fill)(std::string_view tmpl, std::span<const Placeholder> pairs) = nullptr;
};

// The program's own tr and fill_placeholders, for the modules it opens.
const LentTexts& program_lent_texts();

// The module's side: the translation it was lent, if any.
class BorrowedTexts {
 public:
  void lend(const LentTexts* texts) { texts_.store(texts); }

  std::string tr(std::string_view text) const {
    const LentTexts* texts = texts_.load();
    return texts && texts->tr ? texts->tr(text) : std::string(text);
  }

  std::string fill_placeholders(std::string_view tmpl, std::initializer_list<Placeholder> pairs) const {
    const LentTexts* texts = texts_.load();
    if (!texts || !texts->fill) return std::string(tmpl);
    return texts->fill(tmpl, std::span<const Placeholder>(pairs.begin(), pairs.size()));
  }

 private:
  std::atomic<const LentTexts*> texts_{nullptr};
};

}  // namespace tegul::i18n
