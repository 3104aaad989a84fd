/*
 * Pins the exact text that the label functions give for names, dates, ages, clock times, counts
 * and limits. Tests run tables of inputs through a function and compare whole strings, so a
 * changed accent, space or separator fails. The helper day turns a calendar date into a day number
 * and at turns a timestamp into an instant; these feed the date and time cases. Cases that depend
 * on the local calendar run in the LocalTime fixture, because TZ belongs to the whole process and
 * must be put back afterwards. The last test also opens the messages that menu items carry.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "screens/chat/servers/invite.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/people/home_list.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

namespace chrono = std::chrono;

// Brazil's time (UTC-3, no daylight saving) whatever the machine's zone, or
// the zones a test sets itself: the zone before comes back after each test.
class LocalTime : public ::testing::Test {
 protected:
  // In the POSIX form of TZ the number counts hours west of Greenwich, so the 3 after the
  // bracketed name means UTC-3. This form needs no zone database, and tzset makes the C library
  // take up the new value.
  void SetUp() override {
    // The text is copied because the pointer from getenv may stop being valid once setenv changes
    // the variable.
    if (const char* tz = ::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "<-03>3", 1);
    ::tzset();
  }
  // A TZ that was absent is removed again instead of being given some value. Without the closing
  // tzset, later tests in the same process could still run in this test's zone.
  void TearDown() override {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// Days since 1970-01-01 by pure calendar arithmetic, with no zone involved: 2 January 1970 is 1,
// and adding 1 to a result gives the next date.
std::int64_t day(int y, unsigned m, unsigned d) {
  return chrono::sys_days{chrono::year{y} / chrono::month{m} / chrono::day{d}}.time_since_epoch().count();
}

// The parse result is dereferenced unchecked, so only well-formed timestamps may be passed.
json::Time at(const char* text) { return *json::Time::parse(text); }

// Spaces around a name do not count and middle words are skipped, so "ana maria souza" gives AS. A
// single word gives one initial, not the same one twice, and a name with no words gives a question
// mark; the ideographic space U+3000 counts as blank too.
TEST(Labels, InitialsTakeTheFirstAndLastWordsUpperCased) {
  const std::pair<const char*, const char*> cases[] = {
      {"  ana  ", "A"},       {"ana maria souza", "AS"}, {"", "?"}, {" \t\u3000", "?"},
      {"élio barros", "ÉB"},  {"ßeta", "SS"},  // full upper-casing may give several letters
  };
  for (const auto& [name, initials] : cases) EXPECT_EQ(name_initials(name), initials) << name;
}

// The year appears only when it differs from today's. Yesterday goes by day numbers, not by the
// year, so 31 December 2023 seen on 1 January 2024 is ONTEM. The language number picks both the
// month names and the order of the parts.
TEST(Labels, DayLabelsAreTodayYesterdayOrShortDatesUpperCased) {
  const struct {
    std::int64_t date, today;
    std::uint8_t language;
    const char* label;
  } cases[] = {
      {day(2024, 5, 1), day(2024, 5, 1), 0, "HOJE"},
      {day(2024, 1, 1), day(2024, 1, 2), 0, "ONTEM"},
      {day(2023, 12, 31), day(2024, 1, 1), 0, "ONTEM"},
      {day(2024, 3, 5), day(2024, 5, 1), 0, "5 MAR"},
      {day(2023, 3, 5), day(2024, 5, 1), 0, "5 MAR 2023"},
      {day(2023, 3, 5), day(2024, 5, 1), 1, "MAR 5, 2023"},
      {day(2023, 3, 5), day(2024, 5, 1), 3, "2023年3月5日"},
      {day(2024, 3, 5), day(2024, 5, 1), 5, "5. MÄR"},
      {day(2024, 9, 5), day(2024, 10, 1), 2, "5 SEPT"},
  };
  for (const auto& c : cases) EXPECT_EQ(day_label(c.date, c.today, c.language), c.label);
}

TEST(Labels, MonthYearAndLongDatesTakeEachLanguagesOrder) {
  const std::int64_t march = day(2024, 3, 31);
  // Language 9 is expected to give the same text as language 0, so an unknown number still
  // produces a label.
  const std::vector<std::pair<std::uint8_t, std::string>> cases{
      {0, "mar de 2024"}, {2, "mar de 2024"}, {1, "Mar 2024"}, {4, "мар 2024"}, {3, "2024年3月"}, {9, "mar de 2024"}};
  // The cast makes a failure print the language as a number; a std::uint8_t would be streamed as a
  // character.
  for (const auto& [language, expected] : cases) EXPECT_EQ(month_year_label(march, language), expected) << int(language);
  // The variable march holds the 31st, so one day more is 1 April and the label must move to the
  // next month.
  EXPECT_EQ(month_year_label(march + 1, 0), "abr de 2024");
  const std::int64_t fifth = day(2024, 3, 5);
  for (const auto& [language, expected] : std::vector<std::pair<std::uint8_t, std::string>>{
           {0, "5 mar 2024"}, {1, "Mar 5, 2024"}, {5, "5. Mär 2024"}, {3, "2024年3月5日"}, {6, "5 mars 2024"}})
    EXPECT_EQ(long_date_label(fifth, language), expected) << int(language);
}

// Values sit on both sides of each change of unit, and divisions drop the remainder: 3599 seconds
// is 59 whole minutes and 86399 is 23 whole hours. From 86400 on the label stays "ontem", even for
// 259200 seconds, which is three days.
TEST(Labels, RelativeAgesStopAtYesterday) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {59, "agora"}, {60, "1 min"}, {3599, "59 min"}, {3600, "1 h"}, {86399, "23 h"}, {86400, "ontem"}, {259200, "ontem"},
  };
  for (const auto& [age, label] : cases) EXPECT_EQ(relative_time_label(age), label) << age;
}

// The label depends on how many local dates lie between the time and now. Today or later gives the
// clock time, one date back "ontem", three and six dates back the weekday, and seven dates back
// day and month in the language's order. At seven days a weekday would be ambiguous, since it is
// today's own.
TEST_F(LocalTime, ConversationTimesFollowTheLocalCalendar) {
  const json::Time now = at("2024-05-10T15:00:00Z");  // Friday, 12:00 local
  const struct {
    const char* time;
    std::uint8_t language;
    const char* label;
  } cases[] = {
      {"2024-05-10T20:30:00Z", 0, "17:30"},  // later today
      {"2024-05-11T01:59:00Z", 0, "22:59"},  // still the 10th here
      {"2024-05-12T12:00:00Z", 0, "09:00"},  // a later day
      {"2024-05-09T03:00:00Z", 0, "ontem"},  // 00:00 on the 9th
      {"2024-05-07T12:00:00Z", 0, "ter"},
      {"2024-05-04T12:00:00Z", 1, "Sat"},
      {"2024-05-03T12:00:00Z", 0, "03/05"},  // seven days back: the date
      {"2024-05-03T12:00:00Z", 1, "05/03"},
      {"2024-05-03T12:00:00Z", 5, "03.05."},
  };
  for (const auto& c : cases) EXPECT_EQ(conversation_time_label(at(c.time), now, c.language), c.label) << c.time;
  // In UTC-3 these are 23:50 on the 9th and 00:05 on the 10th. Only 15 minutes apart, they still
  // fall on different dates, so elapsed time alone cannot decide the label.
  EXPECT_EQ(conversation_time_label(at("2024-05-10T02:50:00Z"), at("2024-05-10T03:05:00Z"), 0), "ontem")
      << "23:50 yesterday is yesterday a few minutes after midnight";
}

// The feed's quick local day agrees with the calendar in zones far apart,
// around their midnights and across clock changes that fall at a half hour
// or a minute past one, at local midnight. Each zone has hours of its own:
// the feed remembers offsets by hour for the zone the program runs in.
TEST_F(LocalTime, FeedDaysAreTheLocalCalendarsInZonesFarApart) {
  // Pairs one second apart straddle a local midnight. In St. John's, at UTC-3:30, 03:29:59Z is
  // 23:59:59 on the 21st and 03:30:00Z is 00:00 on the 22nd. In Tehran 19:15Z is 23:45 before the
  // change and 19:45Z is 23:15 after it, both on the 21st.
  const struct {
    const char* zone;
    const char* time;
    std::int64_t local_date;
  } cases[] = {
      {"America/Sao_Paulo", "2025-12-21T02:59:59Z", day(2025, 12, 20)},
      {"America/Sao_Paulo", "2025-12-21T03:00:00Z", day(2025, 12, 21)},
      {"Asia/Tokyo", "2025-12-21T14:59:59Z", day(2025, 12, 21)},
      {"Asia/Tokyo", "2025-12-21T15:00:00Z", day(2025, 12, 22)},
      {"Pacific/Kiritimati", "2025-12-21T09:59:59Z", day(2025, 12, 21)},
      {"Pacific/Kiritimati", "2025-12-21T10:00:00Z", day(2025, 12, 22)},
      {"America/St_Johns", "2025-12-22T03:29:59Z", day(2025, 12, 21)},
      {"America/St_Johns", "2025-12-22T03:30:00Z", day(2025, 12, 22)},
      // Newfoundland's clocks went back from 00:01 to 23:01 (at 02:31 UTC).
      {"America/St_Johns", "2010-11-07T02:15:00Z", day(2010, 11, 6)},
      {"America/St_Johns", "2010-11-07T02:45:00Z", day(2010, 11, 6)},
      // Iran's went back from midnight to 23:00 (at 19:30 UTC).
      {"Asia/Tehran", "2021-09-21T19:15:00Z", day(2021, 9, 21)},
      {"Asia/Tehran", "2021-09-21T19:45:00Z", day(2021, 9, 21)},
      {"Asia/Tehran", "2021-09-21T20:45:00Z", day(2021, 9, 22)},
  };
  // These zone names are looked up in the system's time zone database, unlike the self-contained
  // rule in SetUp. The tzset must come before the two calls, or they could work in the previous
  // case's zone.
  for (const auto& c : cases) {
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    // Both functions are held to a date worked out by hand, so a mistake they shared would still
    // show.
    EXPECT_EQ(feed_local_day(at(c.time)), c.local_date) << c.zone << " " << c.time;
    EXPECT_EQ(local_day(at(c.time)), c.local_date) << c.zone << " " << c.time;
  }
}

// Less than a full minute left already reads as expired, and larger units drop the remainder: 47
// hours is one day, 48 hours is two. An expiry without a value means it never ends.
TEST(Labels, ExpiriesCountWholeSecondsLeft) {
  const json::Time now = at("2024-05-10T12:00:00Z");
  // Builds an expiry s seconds after now; a negative s puts it in the past.
  auto in = [&](std::int64_t s) { return std::optional<json::Time>(json::Time{now.seconds + s, 0}); };
  EXPECT_EQ(expiry_label(std::nullopt, now), "nunca");
  const std::pair<std::int64_t, const char*> cases[] = {
      {-5, "expirou"}, {30, "expirou"}, {59, "expirou"}, {60, "em 1 min"}, {3599, "em 59 min"}, {3600, "em 1 h"},
      {47 * 3600, "em 1 dia"}, {48 * 3600, "em 2 dias"}, {10 * 86400 + 5, "em 10 dias"},
  };
  for (const auto& [seconds, label] : cases) EXPECT_EQ(expiry_label(in(seconds), now), label) << seconds;
}

// The length is added to the seconds and the second field is carried over: 1000 + 3600 = 4600 and
// 1000 + 604800 = 605800, both still with 7. A mute without end gives no value rather than a very
// distant time.
TEST(Labels, MutesEndAfterTheirLengthOrNever) {
  const json::Time now{1000, 7};
  EXPECT_EQ(mute_until(MuteDuration::one_hour, now), (json::Time{4600, 7}));
  EXPECT_EQ(mute_until(MuteDuration::one_week, now), (json::Time{605800, 7}));
  EXPECT_FALSE(mute_until(MuteDuration::forever, now));
  EXPECT_EQ(mute_duration_label(MuteDuration::eight_hours), "Por 8 horas");
  EXPECT_EQ(mute_duration_label(MuteDuration::forever), "Até eu reativar");
}

// Only exactly 1 takes the singular. Zero is plural, and so is 21 although it ends in 1. The
// online count stays at 3 because the wording follows the member total.
TEST(Labels, CountsOfOneAreSingular) {
  struct Case {
    std::uint64_t n;
    const char* members;
    const char* online;
    const char* group;
  };
  for (const Case& c : {Case{0, "0 membros", "3 online · 0 membros", "Grupo · 0 pessoas"},
                        Case{1, "1 membro", "3 online · 1 membro", "Grupo · 1 pessoa"},
                        Case{2, "2 membros", "3 online · 2 membros", "Grupo · 2 pessoas"},
                        Case{21, "21 membros", "3 online · 21 membros", "Grupo · 21 pessoas"}}) {
    EXPECT_EQ(member_count_label(c.n), c.members);
    EXPECT_EQ(online_member_count_label(3, c.n), c.online);
    EXPECT_EQ(group_size_label(c.n), c.group);
  }
}

TEST(Labels, SmallTables) {
  EXPECT_EQ(own_status_label(0), "Online") << "the word the status picker and every presence line use";
  EXPECT_EQ(own_status_label(1), "Ausente");
  EXPECT_EQ(own_status_label(2), "Não perturbe");
  // Numbers other than the first three still need a word; 9 gets the one for invisible.
  EXPECT_EQ(own_status_label(9), "Invisível");
  // Here all three flags are set and reconnecting wins, so the second flag outranks the third. The
  // third then separates dialling from connected, and with none set the call is still connecting.
  EXPECT_EQ(call_connection_label(true, true, true), (ConnectionLabel{"Reconectando…", 1}));
  EXPECT_EQ(call_connection_label(true, false, true), (ConnectionLabel{"Discando…", 2}));
  EXPECT_EQ(call_connection_label(true, false, false), (ConnectionLabel{"Conectado", 0}));
  EXPECT_EQ(call_connection_label(false, false, false), (ConnectionLabel{"Conectando…", 2}));
  EXPECT_EQ(call_quality_label(0), "Medindo…");
  EXPECT_EQ(call_quality_label(3), "Ruim");
  EXPECT_EQ(call_quality_label(4), "Medindo…") << "a rating this program does not know is not called poor";
  EXPECT_EQ(call_outcome_label("declined"), "Recusou");
  EXPECT_EQ(call_outcome_label("ringing"), "Saiu");
  EXPECT_EQ(participant_count_label(0), "0 pessoas");
  EXPECT_EQ(participant_count_label(1), "1 pessoa");
  EXPECT_FALSE(report_reason_text(3).description);
  EXPECT_EQ(report_reason_text(1).title, "Assédio ou ameaça");
  EXPECT_EQ(profile_style_name("carvao"), "Carvão");
  EXPECT_EQ(profile_style_name("Carvao"), "Padrão") << "keys compare byte for byte";
}

// The step is 1000, not 1024, and the decimal is cut rather than rounded: 1999 gives 1,9 and never
// 2,0. The decimal mark is a comma.
TEST(Labels, BitratesSwitchToMegabitsWithOneTruncatedDecimal) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {999, "999 kbit/s"}, {1000, "1,0 Mbit/s"}, {1999, "1,9 Mbit/s"}, {2560, "2,5 Mbit/s"},
  };
  for (const auto& [kbps, label] : cases) EXPECT_EQ(bitrate_label(kbps), label);
}

// Twenty-four characters still fit. With 25, the first 23 are kept and the ellipsis makes 24
// again.
TEST(Labels, LongWindowTitlesAreCutToTwentyThreeCharacters) {
  EXPECT_EQ(shorten_window_title("abcdefghijklmnopqrstuvwx"), "abcdefghijklmnopqrstuvwx");
  EXPECT_EQ(shorten_window_title("abcdefghijklmnopqrstuvwxy"), "abcdefghijklmnopqrstuvw…");
  // The 23rd character here is the space after "ab". It is trimmed, so 22 characters and the mark
  // remain. Counting bytes would cut much earlier, as the accented letters take two each in UTF-8.
  EXPECT_EQ(shorten_window_title("açãoaçãoaçãoaçãoaçãoab xyz"), "açãoaçãoaçãoaçãoaçãoab…")
      << "the space before the cut goes, and no character is split";
}

// The limit includes the mark: with 15, "Grupo das féri" supplies 14 characters and the ellipsis
// is the 15th.
TEST(Labels, EllipsizingKeepsWholeCharactersAndDropsTheSpaceBeforeTheMark) {
  EXPECT_EQ(ellipsize_chars("Grupo das férias de 2024 na praia", 15), "Grupo das féri…");
  EXPECT_EQ(ellipsize_chars("Maria Fernanda Souza", 21), "Maria Fernanda Souza");
  EXPECT_EQ(ellipsize_chars("abcdefghijklm opqrstuvwxyz", 15), "abcdefghijklm…");
  EXPECT_EQ(ellipsize_chars("", 3), "");
  // A name set apart for its direction counts only its letters.
  const std::string isolated = isolated_name("Davi Rocha") + ": Levo o caf\xC3\xA9 amanh\xC3\xA3";
  // Ten letters of the name, 13 characters up to the end of "café" and the mark make 24. The full
  // text counts 30, which is why the next check leaves it whole.
  EXPECT_EQ(ellipsize_chars(isolated, 24), isolated_name("Davi Rocha") + ": Levo o caf\xC3\xA9\xE2\x80\xA6");
  EXPECT_EQ(ellipsize_chars(isolated, 30), isolated);
}

// What a reader sees as one character (a flag, a joined emoji, a letter and
// its accent) is kept whole or left out, never split by the cut.
TEST(Labels, EllipsizingNeverSplitsAFlagOrAnEmojiSequence) {
  // Limits count code points: a flag takes two and this family five, three people and two joiners.
  // With limit 14 there is room for 13 beside the mark; "Bandeiras " uses 10, and the remaining 3
  // hold one whole flag. In the last case the accent would be the fifth code point, so its letter
  // goes too.
  const std::string flag = "\U0001F1E7\U0001F1F7";
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const struct {
    std::string text;
    std::size_t limit;
    std::string shown;
  } cases[] = {
      {"Bandeiras " + flag + flag + flag, 14, "Bandeiras " + flag + "…"},
      {"Bandeiras " + flag + flag + flag, 15, "Bandeiras " + flag + flag + "…"},
      {"Oi " + family + " tudo", 6, "Oi…"},
      {"Oi " + family + " tudo", 9, "Oi " + family + "…"},
      {"Jose\u0301 Silva", 5, "Jos…"},
  };
  for (const auto& c : cases) EXPECT_EQ(ellipsize_chars(c.text, c.limit), c.shown) << c.text << " " << c.limit;
}

// A mebibyte is 1048576 bytes and the division drops the rest, so one byte less shows 0 MB. With
// no files chosen the count at the front is left out.
TEST(Labels, UploadLimitsInWholeMebibytes) {
  EXPECT_EQ(upload_limits_text(0, 10485760, 52428800), "imagens até 10 MB e vídeos até 50 MB cada");
  EXPECT_EQ(upload_limits_text(1, 1048575, 52428800), "1 arquivo · imagens até 0 MB e vídeos até 50 MB cada");
  EXPECT_EQ(upload_limits_text(3, 10485760, 52428800), "3 arquivos · imagens até 10 MB e vídeos até 50 MB cada");
}

// Items keep the order of the numbers passed in, with 7 and 8 dropped. Selection goes by that
// number, not by position, and the message must carry it as well: the third item sends 6, not 2.
TEST(Labels, NavigationItemsCarryTheirMessages) {
  const auto items = server_settings_nav_items({0, 3, 7, 8, 6}, 3);
  ASSERT_EQ(items.size(), 3u) << "transfer and delete are not listed";
  EXPECT_EQ(items[0].label, "Visão geral");
  EXPECT_EQ(items[1].label, "Cargos");
  EXPECT_EQ(items[2].label, "Emojis");
  EXPECT_TRUE(items[1].selected);
  EXPECT_FALSE(items[0].selected || items[2].selected);
  EXPECT_EQ(items[2].message.tag, MessageTag::server_settings_tab);
  EXPECT_EQ(*items[2].message.get<std::uint8_t>(), 6);

  // These are choice numbers, not positions or amounts: choice 2 is the unlimited one and choice 0
  // is labelled "1". The current choice 0 therefore selects the second item.
  const auto uses = invite_uses_options({2, 0, 1}, 0);
  ASSERT_EQ(uses.size(), 3u);
  EXPECT_EQ(uses[0].label, "Sem limite");
  EXPECT_EQ(uses[1].label, "1");
  EXPECT_TRUE(uses[1].selected);
  // The message holds a box around the invite message, so both the pointer from get and the box
  // itself are checked before use.
  const auto* invite = uses[2].message.get<InviteBox>();
  ASSERT_TRUE(invite && *invite);
  EXPECT_EQ((*invite)->kind, InviteMessage::Kind::uses);
  EXPECT_EQ((*invite)->choice, 1);
}

}  // namespace
}  // namespace tegul::chat
