/*
 * Turns the settings screen's numeric values into texts, glyphs and colours, and reads typed
 * values such as versions and card colours. The tables hold Portuguese source texts that pass
 * through the translation functions at each call, so no translated string is kept and a language
 * change shows at the next call. Table positions are the values themselves, which makes the order
 * of rows part of the contract. Navigation entries combine the search, which looks at full titles
 * and descriptions, with the dock's shorter labels.
 */
#include "screens/chat/looks/settings_texts.hpp"

#include <time.h>

#include <charconv>
#include <cstdio>

#include <unicode/uchar.h>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "models/unicode.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

using i18n::fill_placeholders;

// One row per section, found by position. Moving a row changes the meaning of section numbers used
// by settings_section_label and by the order and dock lists in the header.
struct SectionText {
  std::string_view title;
  std::string_view description;
  char32_t glyph;
};

// By section value; the last one is "Sobre".
constexpr std::array<SectionText, 13> sections{{
    {"Perfil", "Como você aparece para os outros.", assets::icon_user_round},
    {"Minha conta", "Login, senha e seus dados.", assets::icon_key_round},
    {"Privacidade", "Você decide quem pode falar com você e o que os outros veem sobre a sua leitura.",
     assets::icon_lock},
    {"Aparelhos conectados", "Onde sua conta está aberta agora.", assets::icon_smartphone},
    // The desktop's own notification service shows the notices here.
    {"Notificações", "O que chega como aviso no sistema e no sino do Tegul.", assets::icon_bell},
    {"Aparência", "Escolha um tema da loja e deixe o Tegul do seu jeito.", assets::icon_palette},
    {"Acessibilidade", "Leitura, movimento e teclado. Tudo salvo neste computador.", assets::icon_accessibility},
    {"Voz e vídeo", "O que você ouve e como os outros ouvem você.", assets::icon_mic},
    {"Sobreposição", "Quem está na chamada, por cima dos jogos. Só no computador.", assets::icon_layers},
    {"Idioma", "", assets::icon_globe},
    // Start with the system, the tray and updates: the section of the
    // desktop the program runs on.
    {"Sistema", "Bandeja, início com o sistema e atualizações.", assets::icon_monitor},
    {"Plugins", "Extensões assinadas pelo Tegul.", assets::icon_puzzle},
    {"Sobre", "", assets::icon_info},
}};

// An unknown section falls back to row 0, so title, description and glyph agree with each other
// even for a bad value.
const SectionText& section_text(std::uint8_t section) { return sections[section < sections.size() ? section : 0]; }

// Lowers only the text: the query must arrive already lowered, or a capital in it would never
// match.
bool contains_lowered(std::string_view text, std::string_view query) {
  return to_lower(text).find(query) != std::string::npos;
}

// Converts in the computer's time zone, so the same instant can fall on different calendar days on
// two machines.
struct tm local_tm(const json::Time& time) {
  const time_t t = static_cast<time_t>(time.seconds);
  struct tm local {};
  if (::localtime_r(&t, &local) == nullptr) ::gmtime_r(&t, &local);
  return local;
}

std::optional<std::uint32_t> read_unsigned(std::string_view piece, int base) {
  // std::from_chars doesn't accept a leading plus, so one is removed here. A lone "+" becomes
  // empty and is refused.
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value, base);
  // The end check refuses trailing characters, which from_chars alone would leave unread: "12x"
  // would otherwise pass as 12. Overflow arrives as an error, so 4294967296 in base 10 gives none
  // instead of wrapping.
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string settings_section_title(std::uint8_t section) { return tr(std::string(section_text(section).title)); }

std::string settings_section_description(std::uint8_t section) {
  const std::string_view d = section_text(section).description;
  return d.empty() ? std::string() : tr(std::string(d));
}

char32_t settings_section_glyph(std::uint8_t section) { return section_text(section).glyph; }

// A dock tile is 76 px wide: where a language's title is one word longer
// than that, the dock has a shorter word of its own, or one with a soft
// hyphen where it may break.
std::string settings_section_label(std::uint8_t section) {
  // The cases are section values. A label changed here doesn't affect the search, which uses the
  // full title.
  switch (section) {
    case 1: return tr("Conta");
    case 2: return i18n::tr_with_context("doca|Privacidade");
    case 3: return tr("Aparelhos");
    case 4: return i18n::tr_with_context("doca|Notificações");
    case 6: return i18n::tr_with_context("doca|Acessibilidade");
    default: return settings_section_title(section);
  }
}

bool settings_section_matches(std::uint8_t section, std::string_view query) {
  const std::string q = to_lower(models::trim_white_space(query));
  // A query of nothing but white space is empty after trimming and lists every section.
  if (q.empty()) return true;
  return contains_lowered(settings_section_title(section), q) ||
         contains_lowered(settings_section_description(section), q);
}

std::vector<NavItem> settings_nav_items(const std::vector<std::uint8_t>& list, std::uint8_t current,
                                        std::string_view query) {
  std::vector<NavItem> out;
  for (std::uint8_t section : list) {
    // The current section stays listed even when the query doesn't match it, so the open page
    // keeps its entry. The order of the given list is preserved.
    if (section != current && !settings_section_matches(section, query)) continue;
    out.push_back({ChatMessage{MessageTag::open_settings_section, section}, settings_section_glyph(section),
                   settings_section_label(section), section == current});
  }
  return out;
}

std::string language_display_name(std::uint8_t language) {
  // The range is checked before the cast, so portuguese_name only receives a value below
  // language_count.
  const auto value = language < i18n::language_count ? static_cast<i18n::Language>(language) : i18n::Language::pt_br;
  return tr(std::string(i18n::portuguese_name(value)));
}

std::uint8_t password_strength(std::string_view password) {
  std::size_t length = 0;
  bool lower = false, upper = false, digit = false, symbol = false;
  for (std::size_t pos = 0; pos < password.size();) {
    // Advances pos by one whole code point, so an accented letter stored in two UTF-8 bytes counts
    // once towards the length.
    const char32_t c = models::next_scalar(password, pos);
    ++length;
    const auto u = static_cast<UChar32>(c);
    // Case comes from Unicode properties, so "ç" is lower case and "Á" upper case. Letters without
    // case, such as kana, add to the length but to no class.
    lower = lower || u_hasBinaryProperty(u, UCHAR_LOWERCASE);
    upper = upper || u_hasBinaryProperty(u, UCHAR_UPPERCASE);
    digit = digit || (c >= U'0' && c <= U'9');
    // Numeric: any numeral, not only ASCII digits.
    const bool numeric = u_getIntPropertyValue(u, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    // A symbol is anything neither alphabetic nor numeric, including a space. A numeral such as
    // "½" is no symbol and no ASCII digit, so it adds only length.
    symbol = symbol || (!u_hasBinaryProperty(u, UCHAR_ALPHABETIC) && !numeric);
  }
  if (length == 0) return 0;
  // Too short overrides everything else: nine characters of all four classes still give 1.
  if (length < 10) return 1;
  const int classes = int(lower) + int(upper) + int(digit) + int(symbol);
  // Length outweighs variety: from 20 characters on, a single class is enough for 4. "minha casa
  // azul" has 15 characters and two classes, lower case and symbol, so it gets 3 from the next
  // line; a capital would make it 4. With 10 to 13 characters the same step separates 2 from 3.
  if (length >= 20) return 4;
  if (length >= 14) return classes >= 3 ? 4 : 3;
  return classes >= 3 ? 3 : 2;
}

std::optional<std::string> password_strength_text(std::uint8_t level) {
  switch (level) {
    case 0: return std::nullopt;
    case 1: return tr("Curta demais: pelo menos 10 caracteres.");
    case 2: return tr("Fraca. Uma frase longa é mais forte.");
    case 3: return tr("Boa. Frases longas são as mais fortes.");
    default: return tr("Forte.");
  }
}

std::optional<VersionTriple> parse_version_triple(std::string_view text) {
  std::array<std::uint32_t, 3> parts{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    const std::string_view piece = i < 2 ? text.substr(0, dot) : text;
    // The first two pieces must end at a dot, so "1.2" is refused at its second piece.
    if ((i < 2 && dot == std::string_view::npos)) return std::nullopt;
    // A plus may stand only first in a piece: the search from index 1 finds any later one.
    // "+1.2.3" passes, "1+.2.3" doesn't.
    const bool digits_only = !piece.empty() && piece.find_first_not_of("+0123456789") == std::string_view::npos &&
                             piece.find('+', 1) == std::string_view::npos;
    if (!digits_only) return std::nullopt;
    const auto value = read_unsigned(piece, 10);
    if (!value) return std::nullopt;
    parts[i] = *value;
    // Skips the dot as well, so the next piece starts at its first character.
    if (i < 2) text.remove_prefix(dot + 1);
  }
  return VersionTriple{parts[0], parts[1], parts[2]};
}

std::uint32_t parse_card_color(std::optional<std::string_view> text) {
  if (!text) return default_card_color;
  std::string_view t = *text;
  while (t.starts_with('#')) t.remove_prefix(1);
  // Checked before parsing so that a minus, a space or an "0x" prefix gives the default colour, as
  // does a plus after the first character.
  if (t.find_first_not_of("+0123456789abcdefABCDEF") != std::string_view::npos ||
      t.find('+', 1) != std::string_view::npos) {
    return default_card_color;
  }
  const auto value = read_unsigned(t, 16);
  // Eight digits still fit in 32 bits, and the mask then drops the top byte: "80e86028" gives
  // 0xe86028. Empty text and more than 32 bits give the default.
  return value ? (*value & 0xffffffu) : default_card_color;
}

std::string numeric_date_text(const json::Time& time, std::uint8_t language) {
  const struct tm local = local_tm(time);
  char day[8], month[8], year[16];
  std::snprintf(day, sizeof day, "%02d", local.tm_mday);
  // tm_mon counts from 0 and tm_year from 1900, hence the additions here and for the year.
  std::snprintf(month, sizeof month, "%02d", local.tm_mon + 1);
  std::snprintf(year, sizeof year, "%d", local.tm_year + 1900);
  // Any language value without a case gets day, month and year with slashes.
  switch (language) {
    case 1: return std::string(month) + "/" + day + "/" + year;                                 // English
    case 3: return std::string(year) + "/" + month + "/" + day;                                 // Japanese
    case 4: case 5: return std::string(day) + "." + month + "." + year;                        // Russian, German
    default: return std::string(day) + "/" + month + "/" + year;                                // Portuguese, Spanish, French
  }
}

std::optional<json::Time> next_username_change(const std::optional<json::Time>& changed_at, const json::Time& now) {
  if (!changed_at) return std::nullopt;
  json::Time next = *changed_at;
  // Works on a copy of the last change: 2,592,000 seconds are 30 days of 86,400 seconds, whatever
  // the calendar month or clock changes.
  next.seconds += username_change_interval_s;
  // At the exact instant the interval ends, the change is already allowed.
  if (now >= next) return std::nullopt;
  return next;
}

std::string session_last_used_text(const json::Time& last_used, const json::Time& now) {
  // The two times can come from clocks that disagree; a last use in the future counts as age 0 and
  // reads "Agora" rather than giving a negative age. This also keeps the later cast to unsigned
  // correct.
  const std::int64_t age = std::max<std::int64_t>(0, now.seconds - last_used.seconds);
  if (age < 60) return tr("Agora");
  constexpr std::int64_t day = 86'400;
  std::string when;
  if (age < day) {
    when = relative_time_label(static_cast<std::uint64_t>(age));
  } else if (age < 2 * day) {
    // One day has its own text because the plural pattern starts at two.
    when = tr("1 dia");
  } else if (age < 30 * day) {
    // Whole days, rounded down: 2 days and 23 hours read as 2. This branch covers 2 to 29.
    when = fill_placeholders(tr("{n} dias"), {{"n", age / day}});
  } else {
    // From 30 days on, returns directly, because a date takes the "Usado em" sentence and not the
    // "Usado há" one below.
    return fill_placeholders(tr("Usado em {data}"), {{"data", numeric_date_text(last_used, i18n::current_language())}});
  }
  return fill_placeholders(tr("Usado há {quando}"), {{"quando", when}});
}

std::string accent_name(std::uint8_t accent) {
  static constexpr std::array<std::string_view, 6> names{"Laranja Tegul", "Urucum", "Telha", "Tangerina", "Manga", "Salmão"};
  // The six names match the number of accent values that appearance_setting_update accepts; a new
  // accent needs both extended.
  return tr(names[accent < names.size() ? accent : 0]);
}

std::string theme_display_name(std::uint8_t value) {
  static constexpr std::array<std::string_view, 7> names{"Tegul", "Mata", "Maré", "Jabuticaba", "Hibisco", "Ipê", "Pedra"};
  // The seven names match the count accepted for the icon collection, so a new collection needs a
  // name here too, or it would read as "Tegul".
  return tr(names[value < names.size() ? value : 0]);
}

// A tile holds a third of the grid beside its dot: where a language's name
// of a backdrop is one word longer than that, the tile has a shorter one,
// and with larger text a blur's long word may break at its hyphen.
std::string camera_effect_label(std::uint8_t effect, bool larger_text) {
  static constexpr std::array<std::string_view, 11> labels{"Nenhum", "Desfocar", "Desfocar mais", "Grafite", "Preto",
                                                           "Laranja", "Verde",  "Azul",          "Roxo",    "Pôr do sol",
                                                           "Aurora"};
  // Effects 5, 8 and 9 take their text from the cases and not from the table, but their rows must
  // stay so that 10 still finds "Aurora". Unknown values read as "Nenhum".
  switch (effect) {
    case 1: return larger_text ? i18n::tr_with_context("efeito|Desfocar") : tr(labels[1]);
    case 2: return larger_text ? i18n::tr_with_context("efeito|Desfocar mais") : tr(labels[2]);
    case 5: return i18n::tr_with_context("efeito|Laranja");
    case 8: return i18n::tr_with_context("efeito|Roxo");
    case 9: return i18n::tr_with_context("efeito|Pôr do sol");
    default: return tr(labels[effect < labels.size() ? effect : 0]);
  }
}

std::optional<std::uint32_t> camera_effect_dot(std::uint8_t effect) {
  static constexpr std::array<std::uint32_t, 8> dots{0x2c343c, 0x0c0e11, 0xe86028, 0x26543e,
                                                     0x205c8c, 0x5c3478, 0xfa8c46, 0x28a096};
  // Dots start at effect 3, the first backdrop: 3 takes dots[0] and 10 takes dots[7]. No effect
  // and the two blurs have no colour, and the lower bound keeps the subtraction from going
  // negative.
  if (effect < 3 || effect >= 3 + dots.size()) return std::nullopt;
  return dots[effect - 3];
}

}  // namespace tegul::chat
