/*
 * Recognises finished Portuguese sentences, cuts out their variable parts and rebuilds them from
 * translated templates. Service messages go through a chain that runs from a whole-text table
 * lookup to ever looser patterns, and the first match wins. Group lines take a separate path that
 * splits the sentence around fixed verbs. A helper that does not recognise its text returns
 * nullopt, so the next form is tried, and a text that fits no form comes back as a copy.
 */
#include "i18n/server_text.hpp"

#include <optional>
#include <vector>

#include <fmt/format.h>

#include "i18n/language.hpp"
#include "i18n/tables.hpp"
#include "i18n/tr.hpp"

namespace tegul::i18n {
namespace {

constexpr std::string_view refusal_prefix = "Tradução recusada (";
constexpr std::string_view username_prefix =
    "Você trocou o nome de usuário há pouco tempo. A próxima troca será possível em ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct Date {
  int day, month;
  long year;
};

// The "%d/%m/%Y" form: day and month of one or two digits, a year of digits;
// impossible dates are refused.
std::optional<Date> parse_day_month_year(std::string_view s) {
  // Reads at most max_digits digits and leaves pos on the first character not taken. A third day
  // digit therefore fails the slash check: "123/" reads 12 and then finds "3". The limit of six
  // for the year also keeps the sum far from overflowing.
  auto number = [&](std::size_t& pos, std::size_t max_digits, long& out) {
    std::size_t start = pos;
    out = 0;
    while (pos < s.size() && is_digit(s[pos]) && pos - start < max_digits) out = out * 10 + (s[pos++] - '0');
    return pos > start;
  };
  std::size_t pos = 0;
  long day = 0, month = 0, year = 0;
  if (!number(pos, 2, day) || pos >= s.size() || s[pos++] != '/') return std::nullopt;
  if (!number(pos, 2, month) || pos >= s.size() || s[pos++] != '/') return std::nullopt;
  if (!number(pos, 6, year) || pos != s.size()) return std::nullopt;
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // For 29/02/2024 the last day is 28 + 1 = 29 and the date passes; for 29/02/2026 it stays 28 and
  // the date is refused.
  int last = lengths[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > last) return std::nullopt;
  return Date{static_cast<int>(day), static_cast<int>(month), year};
}

std::string date_in_language(const Date& d, std::uint8_t language) {
  // The numbers are the language's position in the subtags of language.cpp: 1 puts the month
  // first, 3 the year first, 4 and 5 use dots, and the rest keep the Portuguese order.
  switch (language) {
    case 1: return fmt::format("{:02}/{:02}/{}", d.month, d.day, d.year);
    case 3: return fmt::format("{}/{:02}/{:02}", d.year, d.month, d.day);
    case 4:
    case 5: return fmt::format("{:02}.{:02}.{}", d.day, d.month, d.year);
    default: return fmt::format("{:02}/{:02}/{}", d.day, d.month, d.year);
  }
}

// Matches the text against a key whose numbers are "{valor0}", "{valor1}", ...
// in order; each stands for one run of ASCII digits, taken whole.
std::optional<std::vector<std::string_view>> match_number_template(std::string_view key, std::string_view text) {
  // Key and text are consumed together from the left. Key "de {valor0} a {valor1}" with text "de
  // 16 a 8192" drops "de ", takes 16, drops " a ", takes 8192, and then compares two empty
  // remainders. The runs are views into the caller's text and must not outlive it.
  std::vector<std::string_view> runs;
  for (std::size_t k = 0;; ++k) {
    std::size_t at = key.find("{valor");
    if (at == std::string_view::npos) {
      // What follows the last number must match exactly, so "32x caracteres." does not fit a key
      // ending in " caracteres.".
      if (key != text) return std::nullopt;
      return runs;
    }
    std::string_view literal = key.substr(0, at);
    if (!text.starts_with(literal)) return std::nullopt;
    std::string placeholder = fmt::format("{{valor{}}}", k);
    // Placeholders must be numbered 0, 1, 2 from left to right in the key, as the position in runs
    // is later used as the number.
    if (!key.substr(at).starts_with(placeholder)) return std::nullopt;
    text.remove_prefix(literal.size());
    key.remove_prefix(at + placeholder.size());
    std::size_t digits = 0;
    while (digits < text.size() && is_digit(text[digits])) ++digits;
    if (digits == 0) return std::nullopt;
    runs.push_back(text.substr(0, digits));
    text.remove_prefix(digits);
  }
}

std::string replace_all(std::string s, std::string_view what, std::string_view with) {
  // The search resumes after the inserted text, so a replacement is not scanned again.
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) {
    s.replace(at, what.size(), with);
  }
  return s;
}

std::optional<std::string> refusal_text(std::string_view text, std::uint8_t language) {
  if (!text.starts_with(refusal_prefix)) return std::nullopt;
  std::string_view rest = text.substr(refusal_prefix.size());
  std::size_t end = rest.find("): ");
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view status = rest.substr(0, end);
  // Only three digits count as a status: "503" passes, while "50" and "5a3" leave the message to
  // the later forms.
  if (status.size() != 3 || !is_digit(status[0]) || !is_digit(status[1]) || !is_digit(status[2])) {
    return std::nullopt;
  }
  std::string_view detail = rest.substr(end + 3);
  // This is the one detail with a translation of its own; another one, such as "limite", is
  // inserted as it came.
  if (detail == "erro desconhecido") detail = tr_view("erro desconhecido");
  return fill_placeholders(tr_view("Tradução recusada ({status}): {detail}"), {{"status", status}, {"detail", detail}});
}

std::optional<std::string> username_change_text(std::string_view text, std::uint8_t language) {
  // The size test guarantees a character beyond the prefix, so the length computed below, which
  // leaves out the final dot, cannot wrap below zero. A lone dot gives an empty date, which the
  // parser refuses.
  if (text.size() <= username_prefix.size() || !text.starts_with(username_prefix) || !text.ends_with('.')) {
    return std::nullopt;
  }
  std::string_view date_text = text.substr(username_prefix.size(), text.size() - username_prefix.size() - 1);
  auto date = parse_day_month_year(date_text);
  if (!date) return std::nullopt;
  return fill_placeholders(
      tr_view("Você trocou o nome de usuário há pouco tempo. A próxima troca será possível em {data}."),
      {{"data", date_in_language(*date, language)}});
}

std::optional<std::string> number_template_text(std::string_view text, std::uint8_t language) {
  for (const auto& [key, translation] : translation_table(language)) {
    // Keys without a number can match only as a whole, which the exact lookup has already tried.
    if (key.find("{valor0}") == std::string::npos) continue;
    auto runs = match_number_template(key, text);
    if (!runs) continue;
    std::string out = translation;
    // Numbers are placed by name and not by position, so a translation may use them in another
    // order.
    for (std::size_t k = 0; k < runs->size(); ++k) out = replace_all(std::move(out), fmt::format("{{valor{}}}", k), (*runs)[k]);
    return out;
  }
  return std::nullopt;
}

}  // namespace

std::string translate_server_text(std::string_view text) {
  std::uint8_t language = current_language();
  // 0 is Portuguese, the language the text is already in, and the tables cover only slots 1 to 6.
  if (language < 1 || language > 6) return std::string(text);
  if (auto exact = translation_lookup(language, text)) return std::string(*exact);
  if (auto out = refusal_text(text, language)) return *out;
  if (auto out = username_change_text(text, language)) return *out;
  if (auto out = number_template_text(text, language)) return *out;
  return std::string(text);
}

std::string group_event_text(std::string_view text) {
  if (!text.ends_with('.')) return std::string(text);
  constexpr std::string_view left = " saiu do grupo.";
  if (text.ends_with(left)) {
    return fill_placeholders(tr_view("{nome} saiu do grupo."), {{"nome", text.substr(0, text.size() - left.size())}});
  }
  std::string_view body = text.substr(0, text.size() - 1);
  // Splits at the first occurrence of the verb: "Ana adicionou Beto ao grupo" gives "Ana", then
  // "Beto ao grupo", which loses the ending and leaves "Beto". An empty second name is accepted.
  auto two_people = [&](std::string_view verb, std::string_view ending, std::string_view tmpl) -> std::optional<std::string> {
    std::size_t at = body.find(verb);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view after = body.substr(at + verb.size());
    if (after.size() < ending.size() || !after.ends_with(ending)) return std::nullopt;
    return fill_placeholders(tmpl, {{"nome", body.substr(0, at)}, {"outro", after.substr(0, after.size() - ending.size())}});
  };
  if (auto out = two_people(" adicionou ", " ao grupo", tr_view("{nome} adicionou {outro} ao grupo."))) return *out;
  if (auto out = two_people(" removeu ", " do grupo", tr_view("{nome} removeu {outro} do grupo."))) return *out;
  constexpr std::string_view created = " criou o grupo com ";
  // No ending is checked here: whatever follows the verb is the list of people, inserted
  // untranslated.
  if (std::size_t at = body.find(created); at != std::string_view::npos) {
    return fill_placeholders(tr_view("{nome} criou o grupo com {pessoas}."),
                  {{"nome", body.substr(0, at)}, {"pessoas", body.substr(at + created.size())}});
  }
  return std::string(text);
}

}  // namespace tegul::i18n
