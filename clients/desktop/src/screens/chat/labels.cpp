/*
 * Turns times, counts, states and names into the short texts the chat views show. Words pass
 * through tr with mostly Portuguese source texts, while dates are put together here from month and
 * weekday tables, indexed by a language number that known() first brings into range. Calendar
 * labels reduce a time to a local day number, counted from 1970-01-01, and compare those numbers;
 * ages and expiries work on plain seconds instead. The offsets in feed_local_day are the one thing
 * this code keeps between calls. The navigation builders at the end pair such labels with the
 * message a click sends.
 */
#include "screens/chat/labels.hpp"

#include <time.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "models/unicode.hpp"
#include "screens/chat/people/home_list.hpp"
#include "screens/chat/servers/invite.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

using i18n::fill_placeholders;
namespace chrono = std::chrono;

// Row numbers in the tables below, named only for the languages whose date layout needs a branch
// of its own; the others go through default or a bare number.
constexpr std::uint8_t english = 1;
constexpr std::uint8_t japanese = 3;
constexpr std::uint8_t russian = 4;
constexpr std::uint8_t german = 5;

using Names12 = std::array<std::string_view, 12>;
// One row per language number, January first, so a month from 1 to 12 is looked up at month − 1.
// The Japanese entries already carry their 月.
constexpr std::array<Names12, 7> month_names = {{
    {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sept", "oct", "nov", "dic"},
    {"1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月"},
    {"янв", "фев", "мар", "апр", "мая", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"},
    {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
    {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."},
}};

using Names7 = std::array<std::string_view, 7>;  // Monday to Sunday
// Same row order as month_names. known() checks a language against month_names alone, so both
// tables must keep the same number of rows.
constexpr std::array<Names7, 7> weekday_names = {{
    {"seg", "ter", "qua", "qui", "sex", "sáb", "dom"},
    {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
    {"lun", "mar", "mié", "jue", "vie", "sáb", "dom"},
    {"月", "火", "水", "木", "金", "土", "日"},
    {"пн", "вт", "ср", "чт", "пт", "сб", "вс"},
    {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"},
    {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."},
}};

// A number with no row falls back to row 0, the Portuguese one; with seven rows, 7 and above
// become 0. Run it before indexing either table.
std::uint8_t known(std::uint8_t language) { return language < month_names.size() ? language : 0; }

// Day 0 is 1970-01-01 and negative days lie before it; 19787 gives 5 March 2024.
chrono::year_month_day civil(std::int64_t day) { return chrono::year_month_day{chrono::sys_days{chrono::days{day}}}; }

// Takes a language already passed through known(), as it indexes the table unchecked. The day and
// month are joined first; the year is then added after them, or in front for Japanese.
std::string short_date(const chrono::year_month_day& date, std::uint8_t language, bool with_year) {
  const std::string month(month_names[language][static_cast<unsigned>(date.month()) - 1]);
  const std::string day = std::to_string(static_cast<unsigned>(date.day()));
  const std::string year = std::to_string(static_cast<int>(date.year()));
  std::string out;
  switch (language) {
    case english: out = month + " " + day; break;
    case japanese: out = month + day + "日"; break;
    case german: out = day + ". " + month; break;
    default: out = day + " " + month; break;
  }
  if (!with_year) return out;
  switch (language) {
    case english: return out + ", " + year;
    case japanese: return year + "年" + out;
    default: return out + " " + year;
  }
}

// Falls back to the UTC fields when the local conversion fails, for instance for a year too large
// for struct tm. The nanoseconds are dropped.
struct tm local_tm(const json::Time& time) {
  const time_t t = static_cast<time_t>(time.seconds);
  struct tm local {};
  if (::localtime_r(&t, &local) == nullptr) ::gmtime_r(&t, &local);
  return local;
}

// Pads to at least two digits, so 7 gives "07". snprintf cuts off anything that would not fit the
// buffer.
std::string two_digits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

}  // namespace

// Splits the name at white space in one pass and uses the outer words only: "ana maria souza"
// gives "AS". start holds the byte where the current word began, or npos between words.
std::string name_initials(std::string_view name) {
  std::vector<std::string_view> words;
  std::size_t i = 0, start = std::string_view::npos;
  while (i < name.size()) {
    // Taken before next_scalar moves i on, so it marks where this character begins and, at a
    // space, where the word ends.
    const std::size_t at = i;
    const char32_t c = models::next_scalar(name, i);
    if (models::is_white_space(c)) {
      if (start != std::string_view::npos) words.push_back(name.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  // A name that does not end in white space still has its last word open here.
  if (start != std::string_view::npos) words.push_back(name.substr(start));
  if (words.empty()) return "?";
  // Takes one scalar by its byte length, so a multi-byte letter is not split.
  auto first_upper = [](std::string_view word) {
    std::size_t end = 0;
    models::next_scalar(word, end);
    return models::to_upper(word.substr(0, end));
  };
  std::string out = first_upper(words.front());
  if (words.size() >= 2) out += first_upper(words.back());
  return out;
}

std::int64_t feed_local_day(const records::Time& time) {
  // One conversion per hour seen: the offset from UTC at the hour's start,
  // when it still holds at its end. A few zones change their clocks at a
  // half hour or a minute past one (some at local midnight); the messages of
  // such an hour are converted one by one.
  constexpr long changes_within = std::numeric_limits<long>::min();
  // Keyed by whole hours since 1970. It is shared by all calls without a lock, so they must come
  // from one thread.
  static std::unordered_map<std::int64_t, long> offsets;
  // Seconds to add to UTC for local time at that moment; 0, meaning UTC, when the conversion
  // fails.
  const auto offset_at = [](std::int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    return ::localtime_r(&t, &local) ? local.tm_gmtoff : 0;
  };
  // Rounds down for times before 1970 as well: −1 gives hour −1, where plain division would give 0
  // and mix it with the first hour after the epoch.
  const std::int64_t hour = time.seconds >= 0 ? time.seconds / 3600 : (time.seconds - 3599) / 3600;
  auto it = offsets.find(hour);
  if (it == offsets.end()) {
    // Bounds the cache by emptying it whole. This comes before the emplace, which gives it a fresh
    // iterator, so none is left pointing at a cleared entry.
    if (offsets.size() > 100'000) offsets.clear();
    // Compares the first and last second of the hour. If the offsets differ, the hour is stored as
    // changes_within, the lowest long, which no real offset reaches.
    const long start = offset_at(hour * 3600);
    it = offsets.emplace(hour, start == offset_at(hour * 3600 + 3599) ? start : changes_within).first;
  }
  // Shifts to local seconds, then rounds down to days as above. With an offset of −10800, the time
  // 3600 becomes −7200 and so day −1, 31 December 1969.
  const std::int64_t shifted = time.seconds + (it->second == changes_within ? offset_at(time.seconds) : it->second);
  return shifted >= 0 ? shifted / 86'400 : (shifted - 86'399) / 86'400;
}

std::string day_label(std::int64_t day, std::int64_t today) { return day_label(day, today, i18n::current_language()); }

std::string long_date_label(std::int64_t day, std::uint8_t language) {
  return short_date(civil(day), known(language), true);
}

std::string month_year_label(std::int64_t day, std::uint8_t language) {
  language = known(language);
  const chrono::year_month_day date = civil(day);
  const std::string month(month_names[language][static_cast<unsigned>(date.month()) - 1]);
  const std::string year = std::to_string(static_cast<int>(date.year()));
  // Rows 0 and 2, Portuguese and Spanish, join the month and year with "de".
  switch (language) {
    case 0:
    case 2: return month + " de " + year;
    case japanese: return year + "年" + month;
    default: return month + " " + year;
  }
}

// The language given here steers only the date; the words for today and yesterday come from tr,
// which is not passed it. They are tested before the year: on 1 January 2024 the day before is
// still "ONTEM", while two days back reads "30 DEZ 2023" in Portuguese.
std::string day_label(std::int64_t day, std::int64_t today, std::uint8_t language) {
  std::string text;
  if (day == today) {
    text = tr("Hoje");
  } else if (day == today - 1) {
    text = tr("Ontem");
  } else {
    const auto date = civil(day);
    text = short_date(date, known(language), date.year() != civil(today).year());
  }
  return models::to_upper(text);
}

// Each unit is rounded down: 3599 gives 59 min and 7199 gives 1 h. The age is unsigned, so a
// caller must not subtract a later time from an earlier one: the result would wrap to a huge age
// and read "ontem".
std::string relative_time_label(std::uint64_t age) {
  if (age < 60) return tr("agora");
  if (age < 3600) return fill_placeholders(tr("{n} min"), {{"n", age / 60}});
  if (age < 86400) return fill_placeholders(tr("{n} h"), {{"n", age / 3600}});
  return tr("ontem");
}

// Counts midnights crossed, not spans of 24 hours: 23:59 to 00:01 is one day. A time on a later
// date than now gives a negative number.
std::int64_t days_between_local_dates(const json::Time& time, const json::Time& now) {
  return local_day(now) - local_day(time);
}

std::string conversation_time_label(const json::Time& time, const json::Time& now) {
  return conversation_time_label(time, now, i18n::current_language());
}

std::string clock_time_label(const json::Time& time) {
  const struct tm local = local_tm(time);
  return two_digits(local.tm_hour) + ":" + two_digits(local.tm_min);
}

std::string viewer_time_label(const json::Time& time, const json::Time& now) {
  return viewer_time_label(time, now, i18n::current_language());
}

std::string viewer_time_label(const json::Time& time, const json::Time& now, std::uint8_t language) {
  const std::string clock = clock_time_label(time);
  const std::int64_t days = days_between_local_dates(time, now);
  // Zero or less, so a time dated after today is also labelled as today.
  if (days <= 0) return fill_placeholders(tr("Hoje, {time}"), {{"time", clock}});
  if (days == 1) return fill_placeholders(tr("Ontem, {time}"), {{"time", clock}});
  const auto date = civil(local_day(time));
  return short_date(date, known(language), date.year() != civil(local_day(now)).year()) + ", " + clock;
}

std::string conversation_time_label(const json::Time& time, const json::Time& now, std::uint8_t language) {
  language = known(language);
  const std::int64_t days = days_between_local_dates(time, now);
  // Also takes negative differences, so a time from a later date shows only its clock.
  if (days < 1) return clock_time_label(time);
  if (days == 1) return tr("ontem");
  const std::int64_t day = local_day(time);
  // Stops at six because seven days back falls on the same weekday as today and its name would be
  // ambiguous.
  if (days <= 6) {
    // c_encoding counts from Sunday as 0, the table from Monday. Adding 6 modulo 7 converts:
    // Sunday 0 becomes 6, Monday 1 becomes 0.
    const unsigned sunday_first = chrono::weekday{chrono::sys_days{chrono::days{day}}}.c_encoding();
    return std::string(weekday_names[language][(sunday_first + 6) % 7]);
  }
  const auto date = civil(day);
  const std::string d = two_digits(static_cast<int>(static_cast<unsigned>(date.day())));
  const std::string m = two_digits(static_cast<int>(static_cast<unsigned>(date.month())));
  // For 5 March this gives "03/05" in English and Japanese, "05.03." in Russian and German, and
  // "05/03" in the rest. The year is left out however old the time is.
  switch (language) {
    case english:
    case japanese: return m + "/" + d;
    case russian:
    case german: return d + "." + m + ".";
    default: return d + "/" + m;
  }
}

// Works on whole seconds and rounds down within each unit; no expiry at all means the invitation
// lasts for good.
std::string expiry_label(const std::optional<json::Time>& expiry, const json::Time& now) {
  if (!expiry) return tr("nunca");
  const std::int64_t s = expiry->seconds - now.seconds;
  // The last minute already counts as expired, along with any time past, so the minutes shown
  // below start at 1.
  if (s <= 59) return tr("expirou");
  if (s < 3600) return fill_placeholders(tr("em {n} min"), {{"n", s / 60}});
  if (s < 86400) return fill_placeholders(tr("em {n} h"), {{"n", s / 3600}});
  // 2879 minutes is one short of 48 hours, so 172,799 seconds still read as one day and 172,800
  // give "em 2 dias". The plural text thus starts at 2.
  if (s / 60 <= 2879) return tr("em 1 dia");
  return fill_placeholders(tr("em {n} dias"), {{"n", s / 86400}});
}

// Adds a fixed number of seconds and keeps the nanoseconds of now. An empty result means a mute
// without an end, so callers must not take it for a failure.
std::optional<json::Time> mute_until(MuteDuration duration, const json::Time& now) {
  switch (duration) {
    case MuteDuration::one_hour: return json::Time{now.seconds + 3600, now.nanos};
    case MuteDuration::eight_hours: return json::Time{now.seconds + 28800, now.nanos};
    case MuteDuration::one_week: return json::Time{now.seconds + 604800, now.nanos};
    case MuteDuration::forever: break;
  }
  return std::nullopt;
}

std::string mute_duration_label(MuteDuration duration) {
  switch (duration) {
    case MuteDuration::one_hour: return tr("Por 1 hora");
    case MuteDuration::eight_hours: return tr("Por 8 horas");
    case MuteDuration::one_week: return tr("Por 1 semana");
    case MuteDuration::forever: break;
  }
  return tr("Até eu reativar");
}

std::string own_status_label(std::uint8_t choice) {
  switch (choice) {
    case 0: return tr("Online");
    case 1: return tr("Ausente");
    case 2: return tr("Não perturbe");
    default: return tr("Invisível");
  }
}

// The flags may be set together, and the order of the tests decides: reconnecting wins over
// dialing, and dialing over connected. With none set the call is still connecting and shares the
// waiting tone with dialing.
ConnectionLabel call_connection_label(bool connected, bool reconnecting, bool dialing) {
  if (reconnecting) return {tr("Reconectando…"), 1};
  if (dialing) return {tr("Discando…"), 2};
  if (connected) return {tr("Conectado"), 0};
  return {tr("Conectando…"), 2};
}

std::string call_quality_label(std::uint8_t quality) {
  switch (quality) {
    case 0: return tr("Medindo…");
    case 1: return tr("Boa");
    case 2: return tr("Regular");
    case 3: return tr("Ruim");
    default: return tr("Medindo…");  // a rating this program does not know
  }
}

// The decimal comes from the hundreds and is cut, not rounded: 1999 gives 1 and 9, shown as 1,9.
// The separator is part of the translated text, so a language can set its own.
std::string bitrate_label(std::uint32_t kbps) {
  if (kbps < 1000) return fill_placeholders(tr("{kbps} kbit/s"), {{"kbps", kbps}});
  return fill_placeholders(tr("{kbps},{kbps2} Mbit/s"), {{"kbps", kbps / 1000}, {"kbps2", (kbps % 1000) / 100}});
}

std::string call_outcome_label(std::string_view state) {
  if (state == "busy") return tr("Ocupado");
  if (state == "missed") return tr("Sem resposta");
  if (state == "invited") return tr("Aguardando atender");
  if (state == "declined") return tr("Recusou");
  return tr("Saiu");
}

std::string participant_count_label(std::size_t participants) {
  if (participants == 1) return tr("1 pessoa");
  // Zero takes the plural too, as in the member and group labels below.
  return fill_placeholders(tr("{count} pessoas"), {{"count", participants}});
}

std::string member_count_label(std::uint64_t members) {
  if (members == 1) return tr("1 membro");
  return fill_placeholders(tr("{n} membros"), {{"n", members}});
}

std::string online_member_count_label(std::uint64_t online, std::uint64_t members) {
  // The total, not the number online, picks the singular text, which has no {n} although the value
  // is passed in both cases.
  return fill_placeholders(members == 1 ? tr("{online} online · 1 membro") : tr("{online} online · {n} membros"),
                           {{"online", online}, {"n", members}});
}

std::string group_size_label(std::uint64_t people) {
  if (people == 1) return tr("Grupo · 1 pessoa");
  return fill_placeholders(tr("Grupo · {n} pessoas"), {{"n", people}});
}

ReportReasonText report_reason_text(std::uint8_t reason) {
  switch (reason) {
    case 0: return {tr("Spam ou golpe"), tr("Propaganda, links suspeitos, pedido de dinheiro")};
    case 1: return {tr("Assédio ou ameaça"), tr("Ofensas, perseguição, intimidação")};
    case 2: return {tr("Conteúdo impróprio"), tr("Violência, conteúdo sexual, ódio")};
    // The only case without a description, so a view must check for one before showing it.
    default: return {tr("Outro motivo"), std::nullopt};
  }
}

std::string profile_style_name(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> names = {{
      {"ipe", "Ipê"},
      {"barro", "Barro"},
      {"urucum", "Urucum"},
      {"carvao", "Carvão"},
      {"cerrado", "Cerrado"},
      {"maresia", "Maresia"},
      {"hibisco", "Hibisco"},
      {"jabuticaba", "Jabuticaba"},
  }};
  // The table holds untranslated names and tr runs at each lookup, so the answer follows the
  // language in use at that moment. Keys must match exactly, case included.
  for (const auto& [k, name] : names)
    if (k == key) return tr(name);
  return tr("Padrão");
}

// Counts visible characters up to one past the limit, remembering where the last one that fits
// before the "…" ends. With limit 4, "abcdef" stops counting at "e", having kept 3 bytes, and
// gives "abc…"; "abcd" comes back whole. With limit 0, a text with anything visible becomes just
// "…".
std::string ellipsize_chars(std::string_view text, std::size_t limit) {
  // The marks that set a name apart for the text's direction show nothing,
  // so they are not counted.
  const auto is_isolate = [](char32_t c) { return c >= 0x2066 && c <= 0x2069; };
  std::size_t shown = 0, kept_bytes = 0;
  // Stops once the limit is exceeded, so a very long text is not read to its end.
  for (std::size_t pos = 0; pos < text.size() && shown <= limit;) {
    if (is_isolate(models::next_scalar(text, pos))) continue;
    // Moves only while below the limit, which leaves room for the "…" as the last character.
    if (++shown < limit) kept_bytes = pos;
  }
  if (shown <= limit) return std::string(text);
  // The cut passes through grapheme_floor first, so fewer than limit − 1 characters may remain.
  const std::string cut(text.substr(0, models::grapheme_floor(text, kept_bytes)));
  const std::string_view kept = trim(cut);
  // Only the end of the trimmed view is used, so leading white space stays. The subtraction needs
  // that view to point into cut; an empty view is handled apart, as its pointer need not.
  const std::size_t end = kept.empty() ? 0 : static_cast<std::size_t>(kept.data() + kept.size() - cut.data());
  return cut.substr(0, end) + "…";
}

std::string shorten_window_title(std::string_view title) {
  // Titles of up to 24 characters pass unchanged; the limit of 24 below then counts the "…" as one
  // of them.
  if (count_chars(title) < 25) return std::string(title);
  return ellipsize_chars(title, 24);
}

std::string upload_limits_text(std::uint64_t files, std::uint64_t image_max_bytes, std::uint64_t video_max_bytes) {
  constexpr std::uint64_t mib = 1048576;
  // Built first because it stands alone when no files are counted and otherwise fills {limits} in
  // the longer text. Division rounds down: 10,000,000 bytes show as 9.
  std::string limits = fill_placeholders(tr("imagens até {image} MB e vídeos até {video} MB cada"),
                                         {{"image", image_max_bytes / mib}, {"video", video_max_bytes / mib}});
  if (files == 0) return limits;
  if (files == 1) return fill_placeholders(tr("1 arquivo · {limits}"), {{"limits", limits}});
  return fill_placeholders(tr("{n} arquivos · {limits}"), {{"n", files}, {"limits", limits}});
}

std::string server_settings_section_title(std::uint8_t section) {
  switch (section) {
    case 0: return tr("Visão geral");
    case 1: return tr("Banner");
    case 2: return tr("Canais");
    case 3: return tr("Cargos e permissões");
    case 4: return tr("Membros");
    case 5: return tr("Convites");
    case 6: return tr("Emojis e figurinhas");
    case 7: return tr("Transferir propriedade");
    // Takes 8 and anything above it, so a new section needs its own case before this one.
    default: return tr("Excluir servidor");
  }
}

// Keeps the order of options. If current is not among them, no entry is selected; any option above
// 1 reads as no limit.
std::vector<NavItem> invite_uses_options(const std::vector<std::uint8_t>& options, std::uint8_t current) {
  std::vector<NavItem> out;
  for (std::uint8_t option : options) {
    // The choice travels as an InviteMessage under the copy_invite_link tag, so its kind, not the
    // tag, tells that a use limit was picked.
    InviteMessage m;
    m.kind = InviteMessage::Kind::uses;
    m.choice = option;
    std::string text = option == 0 ? "1" : option == 1 ? "10" : tr("Sem limite");
    out.push_back({ChatMessage{MessageTag::copy_invite_link, std::make_shared<InviteMessage>(std::move(m))}, 0,
                   std::move(text), option == current});
  }
  return out;
}

std::vector<NavItem> server_settings_nav_items(const std::vector<std::uint8_t>& sections, std::uint8_t current) {
  // Indexed by section number, so the order must match the cases of server_settings_section_title.
  static constexpr std::array<char32_t, 7> glyphs = {assets::icon_info,   assets::icon_image, assets::icon_hash,
                                                      assets::icon_shield, assets::icon_users, assets::icon_link,
                                                      assets::icon_smile_plus};
  std::vector<NavItem> out;
  for (std::uint8_t section : sections) {
    // Keeps the index inside the seven glyphs and leaves out transferring and deleting the server.
    // Adding a glyph means raising this bound as well.
    if (section >= 7) continue;
    // The dock's tiles are the settings screen's: a title one word longer
    // than a tile has a dock word of its own where a language needs it.
    std::string text = section == 3   ? tr("Cargos")
                       : section == 5 ? i18n::tr_with_context("doca|Convites")
                       : section == 6 ? tr("Emojis")
                                      : server_settings_section_title(section);
    out.push_back({ChatMessage{MessageTag::server_settings_tab, section}, glyphs[section], std::move(text),
                   section == current});
  }
  return out;
}

}  // namespace tegul::chat
