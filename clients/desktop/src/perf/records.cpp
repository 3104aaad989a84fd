/*
 * Turns performance records into JSON text, boils a run's samples down to summary figures, and
 * builds time stamps and the list of old files to drop. The variant's type picks the writer, which
 * appends straight to the caller's string; text already there stays, and the line break is left to
 * the caller. Objects follow one protocol: the first key opens the brace, later keys bring their
 * own comma, and the writer closes the brace.
 */
#include "perf/records.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "json/writer.hpp"

namespace tegul::perf {
namespace {

// Keys are fixed ASCII texts: written as they stand.
void key(std::string& out, std::string_view k) {
  // The comma comes first, so the object must already have been opened by first_key.
  out += ',';
  out += '"';
  out += k;
  out += "\":";
}

void first_key(std::string& out, std::string_view k) {
  out += "{\"";
  out += k;
  out += "\":";
}

void append_u64(std::string& out, std::uint64_t n) {
  // The largest value has 20 digits, so it fits. to_chars adds no terminator, hence the append up
  // to res.ptr.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, res.ptr);
}

void text(std::string& out, std::string_view k, std::string_view value) {
  key(out, k);
  json::append_escaped(out, value);
}
void uint(std::string& out, std::string_view k, std::uint64_t value) {
  key(out, k);
  append_u64(out, value);
}
void real(std::string& out, std::string_view k, double value) {
  key(out, k);
  append_real(out, value);
}

void write(std::string& out, const RunStart& r) {
  first_key(out, "type");
  json::append_escaped(out, "run_start");
  text(out, "ts", r.ts);
  text(out, "app_version", r.app_version);
  text(out, "os", r.os);
  text(out, "arch", r.arch);
  text(out, "cpu_model", r.cpu_model);
  uint(out, "logical_cores", r.logical_cores);
  uint(out, "total_ram_mb", r.total_ram_mb);
  text(out, "renderer", r.renderer);
  text(out, "build", r.build);
  uint(out, "pid", r.pid);
  out += '}';
}

void write(std::string& out, const PerfSample& s) {
  first_key(out, "type");
  json::append_escaped(out, "sample");
  uint(out, "t_ms", s.t_ms);
  real(out, "rss_mb", s.rss_mb);
  real(out, "private_mb", s.private_mb);
  real(out, "cpu_pct", s.cpu_pct);
  real(out, "cpu_core_pct", s.cpu_core_pct);
  real(out, "disk_read_kb", s.disk_read_kb);
  real(out, "disk_write_kb", s.disk_write_kb);
  uint(out, "view_calls", s.view_calls);
  real(out, "view_ms_avg", s.view_ms_avg);
  real(out, "view_ms_max", s.view_ms_max);
  real(out, "update_ms_avg", s.update_ms_avg);
  real(out, "update_ms_max", s.update_ms_max);
  uint(out, "frames", s.frames);
  real(out, "frame_gap_avg_ms", s.frame_gap_avg_ms);
  real(out, "frame_gap_max_ms", s.frame_gap_max_ms);
  uint(out, "slow_frames", s.slow_frames);
  text(out, "screen", s.screen);
  text(out, "gateway", s.gateway);
  uint(out, "messages_in_memory", s.messages_in_memory);
  real(out, "video_mb", s.video_mb);
  real(out, "video_parked_mb", s.video_parked_mb);
  out += '}';
}

void write(std::string& out, const PerfEvent& e) {
  first_key(out, "type");
  json::append_escaped(out, "event");
  uint(out, "t_ms", e.t_ms);
  text(out, "name", e.name);
  real(out, "ms", e.ms);
  key(out, "detail");
  // The key is written even without a detail, so an event has the same five keys either way.
  if (e.detail) {
    json::append_escaped(out, *e.detail);
  } else {
    out += "null";
  }
  out += '}';
}

void write(std::string& out, const RunEnd& r) {
  first_key(out, "type");
  json::append_escaped(out, "run_end");
  real(out, "duration_s", r.duration_s);
  key(out, "summary");
  serialize_perf_summary(out, r.summary);
  out += '}';
}

// IEEE 754 total order: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
std::int64_t total_order_key(double d) {
  // As signed integers, positive doubles sort by value but negative ones sort backwards. Flipping
  // the 63 lower bits of a negative reverses them: -0.0 becomes -1 and +0.0 stays 0, so -0.0 comes
  // first.
  auto bits = std::bit_cast<std::int64_t>(d);
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

}  // namespace

void append_real(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buf[40];
  // to_chars picks the shorter of plain and exponent notation, so 100000.0 arrives as 1e+05 and
  // leaves as 1e5, while 12.0 arrives as 12 and leaves as 12.0.
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string_view digits(buf, static_cast<std::size_t>(res.ptr - buf));
  auto e = digits.find('e');
  if (e == std::string_view::npos) {
    out += digits;
    if (digits.find('.') == std::string_view::npos) out += ".0";
    return;
  }
  // The exponent without a plus sign or leading zeros: 1e-07 becomes 1e-7.
  out += digits.substr(0, e + 1);
  std::string_view exponent = digits.substr(e + 1);
  if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
    if (exponent.front() == '-') out += '-';
    exponent.remove_prefix(1);
  }
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out += exponent;
}

void serialize_perf_stat(std::string& out, const PerfStat& stat) {
  first_key(out, "min");
  append_real(out, stat.min);
  real(out, "avg", stat.avg);
  real(out, "p95", stat.p95);
  real(out, "max", stat.max);
  out += '}';
}

void serialize_perf_summary(std::string& out, const PerfSummary& s) {
  first_key(out, "samples");
  append_u64(out, s.samples);
  const std::pair<std::string_view, const PerfStat*> stats[] = {
      {"rss_mb", &s.rss_mb},         {"private_mb", &s.private_mb},   {"cpu_pct", &s.cpu_pct},
      {"view_calls", &s.view_calls}, {"view_ms_max", &s.view_ms_max}, {"update_ms_max", &s.update_ms_max},
  };
  for (const auto& [name, stat] : stats) {
    key(out, name);
    serialize_perf_stat(out, *stat);
  }
  real(out, "disk_read_kb_total", s.disk_read_kb_total);
  real(out, "disk_write_kb_total", s.disk_write_kb_total);
  out += '}';
}

void serialize_perf_record(std::string& out, const PerfRecord& record) {
  // Overload resolution needs a write for each alternative, so a type added to PerfRecord does not
  // build until it has one.
  std::visit([&out](const auto& r) { write(out, r); }, record);
}

PerfStat perf_summary_stats(std::vector<double> values) {
  if (values.empty()) return {};
  // A plain < is no valid order for std::sort once a NaN is present. Sorting first also makes the
  // rounded sum independent of the input order.
  std::sort(values.begin(), values.end(),
            [](double a, double b) { return total_order_key(a) < total_order_key(b); });
  double sum = 0.0;
  for (double v : values) sum += v;
  const std::size_t n = values.size();
  // Nearest rank, counted from 1: 10 values give ceil(9.5) = 10, the greatest, and 30 give
  // ceil(28.5) = 29, at index 28. Nothing is interpolated, so p95 is one of the values.
  auto k = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n)));
  k = std::clamp<std::size_t>(k, 1, n);
  return {values.front(), sum / static_cast<double>(n), values[k - 1], values.back()};
}

PerfSummary perf_summary(const std::vector<PerfSample>& samples) {
  PerfSummary s;
  s.samples = samples.size();
  // Gathers one member across the samples. Integer members become doubles, so the view_calls
  // figures print as reals such as 3.0.
  auto column = [&samples](auto field) {
    std::vector<double> values;
    values.reserve(samples.size());
    for (const PerfSample& sample : samples) values.push_back(static_cast<double>(sample.*field));
    return perf_summary_stats(std::move(values));
  };
  s.rss_mb = column(&PerfSample::rss_mb);
  s.private_mb = column(&PerfSample::private_mb);
  s.cpu_pct = column(&PerfSample::cpu_pct);
  s.view_calls = column(&PerfSample::view_calls);
  s.view_ms_max = column(&PerfSample::view_ms_max);
  s.update_ms_max = column(&PerfSample::update_ms_max);
  // The totals start at -0.0, and the first 0.0 added turns them into 0.0; only a run without
  // samples, or with nothing but negative zeros, keeps the sign.
  for (const PerfSample& sample : samples) {
    s.disk_read_kb_total += sample.disk_read_kb;
    s.disk_write_kb_total += sample.disk_write_kb;
  }
  return s;
}

std::vector<std::string> keep_newest_files(std::vector<std::string> names, std::size_t keep) {
  // Also keeps the unsigned subtraction below from wrapping round.
  if (names.size() <= keep) return {};
  std::sort(names.begin(), names.end());
  // After the ascending sort the front holds the names to delete: 60 names with keep 49 leave the
  // lowest 11.
  names.resize(names.size() - keep);
  return names;
}

std::string format_rfc3339(std::int64_t unix_seconds, std::uint32_t nanos, std::int32_t utc_offset_seconds) {
  // Shifting the instant by the offset and splitting it as UTC yields the local wall clock without
  // consulting the system's time zone. Second 0 with offset -10800 gives
  // 1969-12-31T21:00:00-03:00.
  std::time_t local = static_cast<std::time_t>(unix_seconds + utc_offset_seconds);
  std::tm tm{};
  ::gmtime_r(&local, &tm);
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  // Takes the shortest width that loses nothing: 250'000'000 gives .250, 1'500'000 gives .001500
  // and 1 gives .000000001.
  if (nanos % 1'000'000'000 != 0) {
    if (nanos % 1'000'000 == 0) {
      out += fmt::format(".{:03}", nanos / 1'000'000);
    } else if (nanos % 1'000 == 0) {
      out += fmt::format(".{:06}", nanos / 1'000);
    } else {
      out += fmt::format(".{:09}", nanos);
    }
  }
  // The sign is split off first, or it would show up in both the hours and the minutes: -12600
  // gives 03 and 30 behind one minus.
  const std::int32_t offset = utc_offset_seconds < 0 ? -utc_offset_seconds : utc_offset_seconds;
  out += fmt::format("{}{:02}:{:02}", utc_offset_seconds < 0 ? '-' : '+', offset / 3600, offset / 60 % 60);
  return out;
}

namespace {

struct LocalNow {
  std::int64_t seconds;
  std::uint32_t nanos;
  std::tm tm;
};

LocalNow local_now() {
  using namespace std::chrono;
  const auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  LocalNow now{ns / 1'000'000'000, static_cast<std::uint32_t>(ns % 1'000'000'000), {}};
  // Division truncates toward zero, so a quarter second before 1970 starts as second 0 with a
  // negative remainder and ends as second -1 with 750'000'000 nanos.
  if (ns < 0 && now.nanos != 0) {  // before 1970: keep the fraction positive
    now.seconds -= 1;
    now.nanos = static_cast<std::uint32_t>(1'000'000'000 + ns % 1'000'000'000);
  }
  std::time_t t = static_cast<std::time_t>(now.seconds);
  ::localtime_r(&t, &now.tm);
  return now;
}

}  // namespace

std::string rfc3339_local_now() {
  LocalNow now = local_now();
  // The offset belongs to the same reading as the seconds, so it is the one in force at that
  // instant, daylight saving included.
  return format_rfc3339(now.seconds, now.nanos, static_cast<std::int32_t>(now.tm.tm_gmtoff));
}

std::string file_stamp_local_now() {
  LocalNow now = local_now();
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &now.tm);
  return buf;
}

}  // namespace tegul::perf
