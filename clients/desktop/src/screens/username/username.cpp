/*
 * Holds the username rule, the proposal made from a display name, and the steps of a username
 * field. Typing goes through username_input_changed, which either settles the status at once or
 * returns a name to check; the caller gets the answer and passes it with that name to
 * username_check_apply. username_status_text then reads the status that those two leave in the
 * field.
 */
#include "screens/username/username.hpp"

#include <utility>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "i18n/tr.hpp"
#include "models/unicode.hpp"

namespace tegul::username {

using i18n::tr;

std::optional<std::string> username_problem(std::string_view name) {
  // Counts characters, not bytes: "joão" is 4 characters in 5 bytes of UTF-8.
  const std::size_t chars = models::scalar_count(name);
  if (chars < 3 || chars > 20) return tr("Use de 3 a 20 caracteres.");
  // Going by bytes is enough, as no byte of a non-ASCII character falls in the allowed ranges.
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
    if (!ok) return tr("Use só letras sem acento, números, ponto e sublinhado.");
  }
  // front() and back() need a non-empty name, which the length check above has made sure of.
  if (name.front() == '.' || name.back() == '.' || name.find("..") != std::string_view::npos) {
    return tr("O ponto não pode ficar no começo, no fim nem repetido.");
  }
  return std::nullopt;
}

namespace {

// The plain ASCII letter an accented Latin letter is built on ("Ü" gives
// 'u'), or 0 when there is none.
char folded_letter(char32_t c) {
  const icu::Normalizer2* nfd = nullptr;
  UErrorCode status = U_ZERO_ERROR;
  nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || !nfd) return 0;
  icu::UnicodeString decomposed;
  // Characters with no decomposition, such as "ø", end here and are dropped from the proposal.
  if (!nfd->getDecomposition(static_cast<UChar32>(c), decomposed) || decomposed.isEmpty()) return 0;
  // The base letter comes first and its marks after it: "ç" is 'c' and then a cedilla.
  const UChar32 base = decomposed.char32At(0);
  if (base >= 'a' && base <= 'z') return static_cast<char>(base);
  if (base >= 'A' && base <= 'Z') return static_cast<char>(base - 'A' + 'a');
  return 0;
}

}  // namespace

// The result may still break the username rule: "Zé" gives "ze", which is too short, and a name
// without usable letters gives an empty text.
std::string suggest_username(std::string_view display_name) {
  std::string_view rest = display_name;
  while (!rest.empty() && rest.front() == '@') rest.remove_prefix(1);
  std::string out;
  bool dot = false;
  for (std::size_t i = 0; i < rest.size();) {
    const char32_t c = models::next_scalar(rest, i);
    char kept = 0;
    if (c >= 'A' && c <= 'Z') {
      kept = static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
      kept = static_cast<char>(c);
    } else if (c == ' ' || c == '-' || c == '.') {
      // The dot is only noted here and written before the next kept character, so separators at
      // the start or end leave none and a run leaves one.
      dot = !out.empty();
    } else if (c >= 0x80) {
      kept = folded_letter(c);
    }
    if (kept) {
      if (dot) out += '.';
      dot = false;
      out += kept;
    }
  }
  // All kept characters are ASCII, so cutting at 20 bytes cannot split one.
  if (out.size() > 20) out.resize(20);
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

std::optional<std::string> username_input_changed(UsernameField& field, std::string_view text) {
  std::string_view rest = text;
  while (!rest.empty() && rest.front() == '@') rest.remove_prefix(1);
  std::string value;
  for (char c : models::to_lower(rest)) {
    if (c != ' ') value += c;
  }
  field.value = std::move(value);
  field.suggestions.clear();
  field.problem.clear();
  if (field.value.empty()) {
    field.status = UsernameStatus::Idle;
    return std::nullopt;
  }
  if (auto problem = username_problem(field.value)) {
    field.status = UsernameStatus::Problem;
    field.problem = std::move(*problem);
    return std::nullopt;
  }
  // The caller has to run the check for the returned name; until its answer is applied, or the
  // text changes, the field stays at Checking.
  field.status = UsernameStatus::Checking;
  return field.value;
}

std::string username_status_text(const UsernameField& field) {
  switch (field.status) {
    case UsernameStatus::Problem: return field.problem;
    case UsernameStatus::Checking: return tr("Conferindo…");
    case UsernameStatus::Free: return i18n::fill_placeholders(tr("@{value} está livre."), {{"value", field.value}});
    case UsernameStatus::Taken:
      return i18n::fill_placeholders(tr("@{value} já está em uso."), {{"value", field.value}});
    case UsernameStatus::Idle:
    case UsernameStatus::CheckFailed: return {};
  }
  return {};
}

void username_check_apply(UsernameField& field, std::string_view name, const UsernameCheckResult& result) {
  // Drops an answer that comes after the user has typed on.
  if (name != field.value) return;
  if (!result) {
    field.status = UsernameStatus::CheckFailed;
    return;
  }
  field.suggestions = result->suggestions;
  if (result->available) {
    field.status = UsernameStatus::Free;
  } else if (!result->valid) {
    field.status = UsernameStatus::Problem;
    field.problem = result->problem.value_or(tr("Esse nome de usuário não está disponível."));
  } else {
    field.status = UsernameStatus::Taken;
  }
}

}  // namespace tegul::username
