#pragma once
// The performance log: one JSON Lines file per run in the log folder, written
// by one thread of its own. Producers on any thread hand it named measures
// through `perf_event`, which never waits; the writer formats and writes every
// line, takes a sample once a second and ends the file with a summary.
//
// Start-up calls `perf_start` once before the run loop and `perf_stop` with
// its handle after the run loop has returned.

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>

#include <tl/expected.hpp>

#include "perf/counters.hpp"
#include "perf/records.hpp"
#include "perf/system_info.hpp"

namespace tegul::perf {

// The writer thread's name.
inline constexpr std::string_view writer_thread_name = "ardosia-perf";
inline constexpr std::size_t channel_capacity = 1024;
inline constexpr std::size_t files_kept_before_start = 49;

// Whether the log runs for this value of TEGUL_PERF: off for "off" in any
// letter case and for "0", on for anything else and when unset.
bool perf_switch_on(std::optional<std::string_view> value);

// The writer's channel: bounded, many producers, one consumer.
struct StopWriter {};
using PerfMessage = std::variant<PerfEvent, StopWriter>;

// What the writer loop waits on: a message, or nothing within the time given.
class Inbox {
 public:
  virtual ~Inbox() = default;
  // A message, or none when `max` passed without one.
  virtual std::optional<PerfMessage> wait(Duration max) = 0;
};

class PerfChannel final : public Inbox {
 public:
  explicit PerfChannel(std::size_t capacity = channel_capacity) : capacity_(capacity) {}
  // Never waits; false when the channel is full or the writer has gone.
  bool try_send(PerfMessage message);
  // Waits for room; false when the writer has gone.
  bool send(PerfMessage message);
  std::optional<PerfMessage> wait(Duration max) override;
  // The writer has gone: later sends fail.
  void close();

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::condition_variable room_;
  std::deque<PerfMessage> items_;
  std::size_t capacity_;
  bool closed_ = false;
};

// The bytes of video frame buffers, live and parked, as the call engine
// reports them.
struct VideoFrameMemory {
  std::uint64_t live_bytes = 0;
  std::uint64_t parked_bytes = 0;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

// Everything the writer loop uses; it owns the file and closes it at the end.
struct WriterContext {
  Inbox* inbox = nullptr;
  LogFile file;
  plat::rt::Clock* clock = nullptr;
  Instant started;
  Duration period = std::chrono::seconds(1);
  PerfCounters* counters = nullptr;
  PerfGauges* gauges = nullptr;
  CacheStats* caches = nullptr;
  std::unique_ptr<SystemInfo> system;
  std::function<VideoFrameMemory()> video_memory;
  std::string renderer;
};

// Writes run_start, then events as they come and a sample every period,
// until a stop message; then run_end.
void perf_writer_loop(WriterContext context);

// The open file of a run and its full path.
struct OpenLogFile {
  LogFile file;
  std::filesystem::path path;
};
struct OpenError {
  std::error_code code;
  std::string text;  // the system's text, or the program's own
};
// Creates the folder, deletes the oldest perf files beyond 49 and creates
// "perf-{stamp}.jsonl", else "perf-{stamp}-1.jsonl" up to "-9".
tl::expected<OpenLogFile, OpenError> perf_open_log_file(const std::filesystem::path& folder,
                                                         std::string_view stamp);

// A running writer: its channel and its thread. Dropped without `perf_stop`,
// it lets the writer run on unseen (the file then has no run_end).
struct PerfHandle {
  PerfHandle(std::shared_ptr<PerfChannel> c, std::jthread t) : channel(std::move(c)), thread(std::move(t)) {}
  PerfHandle(PerfHandle&&) noexcept = default;
  PerfHandle& operator=(PerfHandle&&) = delete;
  ~PerfHandle() {
    if (thread.joinable()) thread.detach();
  }
  std::shared_ptr<PerfChannel> channel;
  std::jthread thread;
};

struct StartOptions {
  std::optional<std::string> perf_switch;           // the value of TEGUL_PERF
  std::optional<std::filesystem::path> log_folder;  // none: no log
  std::string stamp;                                // empty: the local time now
  Duration period = std::chrono::seconds(1);
  std::function<std::unique_ptr<SystemInfo>()> system_info;  // empty: the running system
  std::function<VideoFrameMemory()> video_memory;            // empty: no video frames
  std::string renderer;                                      // empty: the one start-up chose
};

// The once-set pair behind `perf_event`: the run's start instant and the
// channel's sending side. Both are set at most once and never cleared.
class PerfLog {
 public:
  explicit PerfLog(plat::rt::Clock& clock, PerfCounters& counters, PerfGauges& gauges, CacheStats& caches)
      : clock_(clock), counters_(counters), gauges_(gauges), caches_(caches) {}

  std::optional<PerfHandle> start(StartOptions options);
  void event(std::string_view name, double ms, std::optional<std::string_view> detail = std::nullopt);
  std::optional<Instant> started_at() const;
  plat::rt::Clock& clock() const { return clock_; }

 private:
  plat::rt::Clock& clock_;
  PerfCounters& counters_;
  PerfGauges& gauges_;
  CacheStats& caches_;
  std::atomic<std::int64_t> started_ns_{unset};
  std::atomic<PerfChannel*> sender_{nullptr};
  std::mutex set_lock_;
  std::shared_ptr<PerfChannel> sender_owner_;
  static constexpr std::int64_t unset = INT64_MIN;
};

// The process's log, on the system clock and the process-wide counters.
PerfLog& perf_log();

// Reads TEGUL_PERF and the log folder and starts the writer; none when off.
std::optional<PerfHandle> perf_start();
// Records one measure; never blocks, does nothing while the log is off.
void perf_event(std::string_view name, double ms, std::optional<std::string_view> detail = std::nullopt);
// Writes run_end and waits for the writer to end; nothing for an empty handle.
void perf_stop(std::optional<PerfHandle> handle);
// The run's start instant, once the log has started.
std::optional<Instant> perf_started_at();
// Milliseconds from `since` to now on the log's clock, with the fraction.
double perf_ms_since(Instant since);

}  // namespace tegul::perf
