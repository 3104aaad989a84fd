/*
 * Pins down the exact text of the performance log and the arithmetic behind it. The first tests
 * compare numbers, whole record lines, summaries, pruned file names and time stamps with literal
 * expected values, so a change of key order or number format fails here. The later ones feed
 * counters with made-up instants instead of a clock, and turn request paths and share settings
 * into labels. Each test builds its own state, so they can run in any order.
 */
#include <cmath>
#include <limits>
#include <numeric>

#include <gtest/gtest.h>

#include "perf/counters.hpp"
#include "perf/marks.hpp"
#include "perf/records.hpp"

namespace tegul::perf {
namespace {

// Appending to a fresh string leaves just the number's own text to compare.
std::string real_text(double d) {
  std::string out;
  append_real(out, d);
  return out;
}

TEST(PerfNumbers, RealsAreShortestWithAFractionOrAnExponent) {
  // A whole number keeps ".0" unless it is written with an exponent, as 1e21 is. JSON has no NaN
  // or infinity, so both become null, and negative zero keeps its sign.
  const std::pair<double, const char*> cases[] = {
      {1.0, "1.0"},     {0.25, "0.25"}, {1e-7, "1e-7"},       {-0.0, "-0.0"},   {1e21, "1e21"},
      {123.5, "123.5"}, {0.1, "0.1"},   {-2.5e-300, "-2.5e-300"}, {1e100, "1e100"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  // The value is printed on failure, since one loop covers all the cases.
  for (const auto& [value, text] : cases) EXPECT_EQ(real_text(value), text) << value;
}

TEST(PerfRecords, LinesHaveTheirKeysInOrder) {
  std::string out;
  // A missing detail is written as null; the key stays in the line.
  serialize_perf_record(out, PerfEvent{"rest_request", std::nullopt, 42, 12.5});
  EXPECT_EQ(out, R"({"type":"event","t_ms":42,"name":"rest_request","ms":12.5,"detail":null})");

  out.clear();
  // The expected text is a raw string, so the quote and the line end inside the detail must appear
  // as backslash escapes. The record therefore stays on a single line of the log.
  serialize_perf_record(out, PerfEvent{"slow_update", "chat \"x\"\n", 7, 17.0});
  EXPECT_EQ(out, R"({"type":"event","t_ms":7,"name":"slow_update","ms":17.0,"detail":"chat \"x\"\n"})");

  out.clear();
  RunStart start{"2026-01-02T03:04:05.5+00:00", "0.2.6", "linux", "x86_64", "Some CPU", 8, 15890, "light",
                 "release", 1234};
  serialize_perf_record(out, start);
  EXPECT_EQ(out,
            R"({"type":"run_start","ts":"2026-01-02T03:04:05.5+00:00","app_version":"0.2.6","os":"linux",)"
            R"("arch":"x86_64","cpu_model":"Some CPU","logical_cores":8,"total_ram_mb":15890,)"
            R"("renderer":"light","build":"release","pid":1234})");

  out.clear();
  // The fields left unset here, such as private_mb and slow_frames, are expected as zeros, so the
  // line also checks the defaults. Counts print as 0 and measured reals as 0.0.
  PerfSample s;
  s.t_ms = 1000;
  s.rss_mb = 100.5;
  s.cpu_pct = 2.0;
  s.cpu_core_pct = 16.0;
  s.view_calls = 3;
  s.frames = 2;
  s.screen = "chat";
  s.gateway = "connected";
  s.messages_in_memory = 9;
  serialize_perf_record(out, s);
  EXPECT_EQ(out,
            R"({"type":"sample","t_ms":1000,"rss_mb":100.5,"private_mb":0.0,"cpu_pct":2.0,"cpu_core_pct":16.0,)"
            R"("disk_read_kb":0.0,"disk_write_kb":0.0,"view_calls":3,"view_ms_avg":0.0,"view_ms_max":0.0,)"
            R"("update_ms_avg":0.0,"update_ms_max":0.0,"frames":2,"frame_gap_avg_ms":0.0,)"
            R"("frame_gap_max_ms":0.0,"slow_frames":0,"screen":"chat","gateway":"connected",)"
            R"("messages_in_memory":9,"video_mb":0.0,"video_parked_mb":0.0})");
}

TEST(PerfRecords, RunEndOfARunWithoutSamples) {
  std::string out;
  // With no samples each statistic is 0.0 rather than NaN from a division by zero. The two disk
  // totals are expected as -0.0; a sum over nothing that began at 0.0 would print differently and
  // fail.
  serialize_perf_record(out, RunEnd{0.5, perf_summary({})});
  const std::string zero = R"({"min":0.0,"avg":0.0,"p95":0.0,"max":0.0})";
  EXPECT_EQ(out, R"({"type":"run_end","duration_s":0.5,"summary":{"samples":0,"rss_mb":)" + zero +
                     R"(,"private_mb":)" + zero + R"(,"cpu_pct":)" + zero + R"(,"view_calls":)" + zero +
                     R"(,"view_ms_max":)" + zero + R"(,"update_ms_max":)" + zero +
                     R"(,"disk_read_kb_total":-0.0,"disk_write_kb_total":-0.0}})");
}

TEST(PerfRecords, SummaryStatistics) {
  // Gives the whole numbers from n down to 1, so a value equals its rank once sorted: first_n(3)
  // is 3, 2, 1.
  auto first_n = [](int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    std::iota(v.rbegin(), v.rend(), 1.0);  // n .. 1: the order must not matter
    return v;
  };
  // A single sample is its own minimum, average, 95th percentile and maximum.
  PerfStat one = perf_summary_stats({4.5});
  EXPECT_EQ(one.min, 4.5);
  EXPECT_EQ(one.avg, 4.5);
  EXPECT_EQ(one.p95, 4.5);
  EXPECT_EQ(one.max, 4.5);
  // The three results fit the nearest rank, 95% of the count rounded up: 9.5 becomes rank 10,
  // while 19 and 95 are exact. Interpolating between neighbours would give other values.
  EXPECT_EQ(perf_summary_stats(first_n(10)).p95, 10.0);
  EXPECT_EQ(perf_summary_stats(first_n(20)).p95, 19.0);
  EXPECT_EQ(perf_summary_stats(first_n(100)).p95, 95.0);
  PerfStat ten = perf_summary_stats(first_n(10));
  EXPECT_EQ(ten.min, 1.0);
  EXPECT_EQ(ten.avg, 5.5);
  EXPECT_EQ(ten.max, 10.0);
  // Total order: negative zero sorts before positive zero.
  PerfStat zeros = perf_summary_stats({0.0, -0.0});
  // The sign bit is tested because -0.0 == 0.0 holds, so a plain comparison could not tell the two
  // apart.
  EXPECT_TRUE(std::signbit(zeros.min));
  EXPECT_FALSE(std::signbit(zeros.max));
}

TEST(PerfRecords, KeepNewestFiles) {
  std::vector<std::string> names;
  // Makes 60 names numbered 69 down to 10, newest first. Starting at 10 keeps two digits
  // throughout, so text order is also number order.
  for (int i = 59; i >= 0; --i) names.push_back("perf-202601" + std::to_string(10 + i) + ".jsonl");
  auto doomed = keep_newest_files(names, 49);
  // Keeping 49 of 60 leaves 11 to delete, numbers 10 to 20, returned oldest first although the
  // input ran the other way.
  ASSERT_EQ(doomed.size(), 11u);
  EXPECT_EQ(doomed.front(), "perf-20260110.jsonl");
  EXPECT_EQ(doomed.back(), "perf-20260120.jsonl");
  // Fewer files than the limit means nothing is deleted.
  EXPECT_TRUE(keep_newest_files({"a", "b"}, 49).empty());
}

TEST(PerfRecords, Rfc3339Stamps) {
  // Each case holds seconds since 1970 in UTC, nanoseconds, the zone offset in seconds and the
  // text. The offset shifts the shown clock time: 03:04:05 UTC at -3 hours reads 00:04:05. The
  // fraction takes 0, 3, 6 or 9 digits, whichever is the shortest that loses nothing.
  const std::tuple<std::int64_t, std::uint32_t, std::int32_t, const char*> cases[] = {
      {0, 0, 0, "1970-01-01T00:00:00+00:00"},
      {1'767'323'045, 500'000'000, -3 * 3600, "2026-01-02T00:04:05.500-03:00"},
      {1'767'323'045, 123'456'000, 5 * 3600 + 1800, "2026-01-02T08:34:05.123456+05:30"},
      {1'767'323'045, 1, 0, "2026-01-02T03:04:05.000000001+00:00"},
  };
  for (const auto& [secs, nanos, offset, text] : cases) EXPECT_EQ(format_rfc3339(secs, nanos, offset), text);
}

TEST(PerfCounters, FrameTicksCountGapsUpTo250Ms) {
  using std::chrono::milliseconds;
  PerfCounters c;
  // The start is not zero, so the ticks must be measured relative to it.
  const Instant start{Duration(1'000'000'000)};
  auto at = [&](int ms) { return Instant{start.since_start + milliseconds(ms)}; };
  perf_frame_tick_at(c, start, at(10));  // the first tick has no gap
  EXPECT_EQ(c.frames.load(), 1u);
  EXPECT_EQ(c.gap_sum.load(), 0u);
  perf_frame_tick_at(c, start, at(35));   // 25 ms: not slow
  perf_frame_tick_at(c, start, at(61));   // 26 ms: slow
  perf_frame_tick_at(c, start, at(311));  // exactly 250 ms: counted
  perf_frame_tick_at(c, start, at(611));  // 300 ms: a pause, not counted
  // All five ticks count as frames, even the one after the pause. The gaps add up to 25 + 26 + 250
  // = 301 ms, held in nanoseconds, and the 300 ms pause touches neither the sum nor the maximum.
  EXPECT_EQ(c.frames.load(), 5u);
  EXPECT_EQ(c.gap_sum.load(), 301'000'000u);
  EXPECT_EQ(c.gap_max.load(), 250'000'000u);
  // The slow ones are the gaps of 26 and 250 ms.
  EXPECT_EQ(c.slow_frames.load(), 2u);
  // A tick at the start instant itself still counts as a tick.
  PerfCounters fresh;
  perf_frame_tick_at(fresh, start, start);
  // The offset from the start is 0 here, yet 1 is stored, so a nonzero value shows that a tick was
  // seen.
  EXPECT_EQ(fresh.last_frame.load(), 1u);
}

TEST(PerfCounters, CacheSnapshotReportsActivityOnce) {
  CacheStats stats;
  // Caches that nobody touched are left out of the snapshot.
  EXPECT_TRUE(stats.snapshot().empty());
  stats[Cache::gif].hits += 3;
  stats[Cache::foto].bytes = 2048;
  auto first = stats.snapshot();
  ASSERT_EQ(first.size(), 2u);
  // The photo entry comes first although the gif one was touched first, so the order does not
  // follow use.
  EXPECT_EQ(first[0].cache, Cache::foto);
  EXPECT_EQ(first[1].cache, Cache::gif);
  EXPECT_EQ(first[1].hits, 3u);
  EXPECT_TRUE(stats.snapshot().empty());  // counters reset, size as reported
  // Falling from the reported 2048 to 0 is a change of size, so this cache must be reported once
  // more.
  stats[Cache::foto].bytes = 0;
  EXPECT_EQ(stats.snapshot().size(), 1u);
}

TEST(PerfMarks, RequestLabels) {
  // The path is cut at the first "?" or "#", whichever comes first, and empty segments vanish.
  // Digits or a UUID become {id}; another segment after "invites" becomes {code}. The identifier
  // check wins there, as "12345" shows.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"GET", "/api/channels/0f8fad5b-d9cb-469f-a165-70867728950e/messages?limit=50&before=7",
       "GET /api/channels/{id}/messages"},
      {"POST", "/api/invites/aB3x9/join", "POST /api/invites/{code}/join"},
      {"GET", "/api/invites/12345", "GET /api/invites/{id}"},
      {"GET", "//api//users/77#frag?x", "GET /api/users/{id}"},
      {"GET", "/a/b?x#y", "GET /a/b"},
      {"GET", "/a/b#y?x", "GET /a/b"},
      {"GET", "/", "GET /"},
      {"GET", "", "GET /"},
      // 36 characters but a "g", or the hyphens elsewhere: not identifiers.
      {"GET", "/x/0f8fad5b-d9cb-469f-a165-70867728950g", "GET /x/0f8fad5b-d9cb-469f-a165-70867728950g"},
      {"GET", "/invites/0f8fad5bd-9cb-469f-a165-70867728950e", "GET /invites/{code}"},
  };
  for (const auto& [method, path, label] : cases) EXPECT_EQ(perf_request_label(method, path), label) << path;
}

TEST(PerfMarks, ShareStartDetail) {
  // The detail joins the source, whether the track is new or reused, and the frame rate, which is
  // left out when there is none.
  EXPECT_EQ(share_start_detail("câmera", false, 30), "câmera, faixa nova, 30fps");
  EXPECT_EQ(share_start_detail("tela", true, std::nullopt), "tela, faixa reaproveitada");
  // Translates one phrase and hands back any other text unchanged.
  Translate english = [](std::string_view text) -> std::string {
    if (text == "faixa nova") return "new track";
    return std::string(text);
  };
  // The braces in the source name must come through as they are, not be taken for a placeholder.
  EXPECT_EQ(share_start_detail("janela {if}", false, 60, english), "janela {if}, new track, 60fps");
}

}  // namespace
}  // namespace tegul::perf
