#pragma once
// The records of the performance log, one compact JSON object per line, and
// the pure pieces around them: the number forms, the summary statistics, the
// time stamp and the choice of old files to delete.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tegul::perf {

// One named measure.
struct PerfEvent {
  std::string name;
  std::optional<std::string> detail;
  std::uint64_t t_ms = 0;  // from the run's start to the moment it was recorded
  double ms = 0.0;
};

// The first line: the machine and the build.
struct RunStart {
  std::string ts;
  std::string app_version;
  std::string os;
  std::string arch;
  std::string cpu_model;
  std::uint64_t logical_cores = 1;
  std::uint64_t total_ram_mb = 0;
  std::string renderer;
  std::string build;
  std::uint32_t pid = 0;
};

// One line a second: the process and the interface.
struct PerfSample {
  std::uint64_t t_ms = 0;
  double rss_mb = 0.0;
  double private_mb = 0.0;
  double cpu_pct = 0.0;
  double cpu_core_pct = 0.0;
  double disk_read_kb = 0.0;
  double disk_write_kb = 0.0;
  std::uint32_t view_calls = 0;
  double view_ms_avg = 0.0;
  double view_ms_max = 0.0;
  double update_ms_avg = 0.0;
  double update_ms_max = 0.0;
  std::uint32_t frames = 0;
  double frame_gap_avg_ms = 0.0;
  double frame_gap_max_ms = 0.0;
  std::uint32_t slow_frames = 0;
  std::string_view screen = "boot";
  std::string_view gateway = "n/a";
  std::uint64_t messages_in_memory = 0;
  double video_mb = 0.0;
  double video_parked_mb = 0.0;
};

struct PerfStat {
  double min = 0.0;
  double avg = 0.0;
  double p95 = 0.0;
  double max = 0.0;
};

struct PerfSummary {
  std::uint64_t samples = 0;
  PerfStat rss_mb;
  PerfStat private_mb;
  PerfStat cpu_pct;
  PerfStat view_calls;
  PerfStat view_ms_max;
  PerfStat update_ms_max;
  double disk_read_kb_total = -0.0;  // a sum of no values is negative zero
  double disk_write_kb_total = -0.0;
};

// The last line.
struct RunEnd {
  double duration_s = 0.0;
  PerfSummary summary;
};

using PerfRecord = std::variant<RunStart, PerfSample, PerfEvent, RunEnd>;

// Each appends one compact JSON value to `out`, keys in their fixed order.
void serialize_perf_record(std::string& out, const PerfRecord& record);
void serialize_perf_summary(std::string& out, const PerfSummary& summary);
void serialize_perf_stat(std::string& out, const PerfStat& stat);

// A real in the shortest form that reads back the same, always with a fraction
// or an exponent ("1.0", "0.25", "1e-7"); null when it is not finite.
void append_real(std::string& out, double value);

// min, avg, p95 and max of the values; all 0 for none.
PerfStat perf_summary_stats(std::vector<double> values);
PerfSummary perf_summary(const std::vector<PerfSample>& samples);

// The names to delete so that only the `keep` greatest (by byte order, which
// the time stamp makes the newest) remain.
std::vector<std::string> keep_newest_files(std::vector<std::string> names, std::size_t keep);

// RFC 3339 local time: fraction of 3, 6 or 9 digits (none when whole), the
// offset as +hh:mm or -hh:mm (UTC as +00:00).
std::string format_rfc3339(std::int64_t unix_seconds, std::uint32_t nanos, std::int32_t utc_offset_seconds);
// The same for now, in the local time zone.
std::string rfc3339_local_now();
// "%Y%m%d-%H%M%S" of now, in the local time zone.
std::string file_stamp_local_now();

}  // namespace tegul::perf
