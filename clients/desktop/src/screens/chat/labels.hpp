#pragma once
// The short texts the chat views share: initials, the feed's day labels,
// relative and conversation times, invitation expiries, mute lengths, status
// choices, the call's connection line, and the small label tables of the call,
// report, profile and invitation views. Every text is in the interface
// language; dates and times are those of the machine's time zone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/time.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// Up to two initials: the first character of the first word, upper-cased,
// and that of the last word when there are two or more; "?" for a blank name.
std::string name_initials(std::string_view display_name);

// Days since 1970-01-01 of a time's local date, fast for many times close together.
std::int64_t feed_local_day(const records::Time& time);

// The feed's label of a local calendar day (days since 1970-01-01, as
// local_day gives them) seen from today: "HOJE", "ONTEM", else the short
// date, with the year when it is another year's, all upper-cased.
std::string day_label(std::int64_t day, std::int64_t today);
std::string day_label(std::int64_t day, std::int64_t today, std::uint8_t language);

// The month and year of a local calendar day (days since 1970-01-01) in the
// language: "mar de 2024", "Mar 2024", "2024年3月".
std::string month_year_label(std::int64_t day, std::uint8_t language);

// A local calendar day with its year in the language: "5 mar 2024",
// "Mar 5, 2024", "5. Mär 2024", "2024年3月5日".
std::string long_date_label(std::int64_t day, std::uint8_t language);

// The local time of day, "%H:%M".
std::string clock_time_label(const json::Time& time);
// When a message of the media viewer was sent: "Hoje, {time}", "Ontem,
// {time}", else the short day and month (with the year when it is another
// year's), a comma and the time.
std::string viewer_time_label(const json::Time& time, const json::Time& now);
std::string viewer_time_label(const json::Time& time, const json::Time& now, std::uint8_t language);
// "agora", "{n} min", "{n} h", then "ontem" for anything older.
std::string relative_time_label(std::uint64_t age_seconds);

// Whole days from the local date of `time` to that of `now` (positive when
// `time` lies on an earlier day).
std::int64_t days_between_local_dates(const json::Time& time, const json::Time& now);
// A conversation row's time: "%H:%M" the same day (or a later one), "ontem",
// the weekday for two to six days back, else the numeric day and month.
std::string conversation_time_label(const json::Time& time, const json::Time& now);
std::string conversation_time_label(const json::Time& time, const json::Time& now, std::uint8_t language);

// An invitation's remaining life: "nunca", "expirou", "em {n} min", "em {n} h",
// "em 1 dia" or "em {n} dias".
std::string expiry_label(const std::optional<json::Time>& expiry, const json::Time& now);

// When a mute of that length, made now, ends; none for "until turned on again".
std::optional<json::Time> mute_until(MuteDuration duration, const json::Time& now);
std::string mute_duration_label(MuteDuration duration);

// The own status choices: 0 available, 1 away, 2 do not disturb, else invisible.
std::string own_status_label(std::uint8_t choice);

// The call bar's connection line and its tone (0 good, 1 warning, 2 waiting).
struct ConnectionLabel {
  std::string text;
  std::uint8_t tone = 0;
  friend bool operator==(const ConnectionLabel&, const ConnectionLabel&) = default;
};
ConnectionLabel call_connection_label(bool connected, bool reconnecting, bool dialing);

// The call's measured quality: 1 good, 2 fair, 3 poor, anything else measuring.
std::string call_quality_label(std::uint8_t quality);
// "{kbps} kbit/s" below 1,000, else megabits with one truncated decimal.
std::string bitrate_label(std::uint32_t kbps);
// What a call participant's state text says: busy, missed, invited, declined, else left.
std::string call_outcome_label(std::string_view state);
// "1 pessoa", else "{count} pessoas".
std::string participant_count_label(std::size_t participants);
// "1 membro", else "{n} membros".
std::string member_count_label(std::uint64_t members);
// "{online} online · 1 membro", else "{online} online · {n} membros".
std::string online_member_count_label(std::uint64_t online, std::uint64_t members);
// "Grupo · 1 pessoa", else "Grupo · {n} pessoas".
std::string group_size_label(std::uint64_t people);

struct ReportReasonText {
  std::string title;
  std::optional<std::string> description;
};
// The report dialog's reasons: 0 spam, 1 harassment, 2 inappropriate, else other.
ReportReasonText report_reason_text(std::uint8_t reason);

// The display name of a profile card style preset; "Padrão" for an unknown key.
std::string profile_style_name(std::string_view key);

// The text when it has at most `limit` characters; else its first limit − 1
// characters, trailing white space dropped, and "…". The marks that isolate
// a name's direction (U+2066 to U+2069) show nothing and do not count.
std::string ellipsize_chars(std::string_view text, std::size_t limit);

// A window title of 25 characters or more cut to 23, trailing white space
// dropped, and "…" after it.
std::string shorten_window_title(std::string_view title);

// "imagens até {image} MB e vídeos até {video} MB cada" (sizes in whole MiB,
// rounded down), after "1 arquivo · " or "{n} arquivos · " when files are counted.
std::string upload_limits_text(std::uint64_t files, std::uint64_t image_max_bytes, std::uint64_t video_max_bytes);

// The title of a server settings section 0 to 8.
std::string server_settings_section_title(std::uint8_t section);

// One entry of a navigation list or choice group: what a click sends, the
// icon glyph, the label and whether it is the current one.
struct NavItem {
  ChatMessage message;
  char32_t glyph = 0;
  std::string label;
  bool selected = false;
};

// The invitation dialog's use limits, one per option value (0 one use, 1 ten,
// 2 no limit), the current one selected; each sets that limit.
std::vector<NavItem> invite_uses_options(const std::vector<std::uint8_t>& options, std::uint8_t current);

// The server settings sections below 7, in the given order, the current one selected.
std::vector<NavItem> server_settings_nav_items(const std::vector<std::uint8_t>& sections, std::uint8_t current);

}  // namespace tegul::chat
