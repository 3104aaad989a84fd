/*
 * Runs the performance log from the opening of its file to the closing summary. Starting it opens
 * a fresh file, fixes the start instant, publishes a bounded channel and launches a thread that
 * owns the file. Producers stamp an event with the time since the start and queue it; the thread
 * writes events as they arrive and, when a period passes, drains the shared counters into a
 * sample. A stop message travels through the same queue, so events queued ahead of it are written
 * before the summary. Stopping must send that message first and join the thread afterwards.
 */
#include "perf/log.hpp"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include "config/folders.hpp"
#include "config/private_files.hpp"
#include "config/text.hpp"
#include "config/version.hpp"
#include "threads/names.hpp"

namespace tegul::perf {
namespace fs = std::filesystem;

namespace {

// Cloned on first use, so it takes the sinks the default logger has at that moment.
spdlog::logger& log() {
  static auto logger = spdlog::default_logger()->clone("tegul::perf");
  return *logger;
}

constexpr double bytes_per_mib = 1048576.0;

double seconds_of(Duration d) {
  const auto ns = d.count();
  // Whole seconds and the remainder are converted apart, because a large nanosecond count does not
  // fit a double exactly. 1'500'000'000 ns gives 1 + 0.5.
  return static_cast<double>(ns / 1'000'000'000) + static_cast<double>(ns % 1'000'000'000) / 1e9;
}

std::string_view build_name() {
#ifdef NDEBUG
  return "release";
#else
  return "debug";
#endif
}

// The renderer start-up chose for the toolkit: its rich (GPU) renderer when
// asked for by name, its light (software) renderer otherwise.
std::string chosen_renderer() {
  const char* value = std::getenv("TK_RENDERER");
  std::string v = value ? value : "";
  const auto first = v.find_first_not_of(" \t\r\n");
  // The npos check comes first because substr throws on a start past the end. A value of "  Rich "
  // is trimmed here and lowered below to "rich".
  v = first == std::string::npos ? "" : v.substr(first, v.find_last_not_of(" \t\r\n") - first + 1);
  for (char& c : v) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return v == "rich" ? "rich" : "light";
}

// Borrows the file without closing it. A line is built whole, newline included, before it reaches
// the stream, and flushing is left to the caller.
class LineWriter {
 public:
  explicit LineWriter(std::FILE* file) : file_(file) {}
  void write(const PerfRecord& record) {
    std::string line;
    line.reserve(128);
    serialize_perf_record(line, record);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), file_);  // errors lose the line only
  }
  void flush() { std::fflush(file_); }

 private:
  std::FILE* file_;
};

// Rounds down and turns a negative duration into 0: 1'999'999 ns gives 1.
std::uint64_t ms_of(Duration d) {
  const auto ns = d.count() < 0 ? 0 : d.count();
  return static_cast<std::uint64_t>(ns / 1'000'000);
}

// Swaps the interval counters back to zero but only loads the gauges, which describe the present
// state. When the process figures can't be refreshed, those fields keep the defaults of
// PerfSample.
PerfSample take_sample(WriterContext& w, Instant now, std::uint64_t cores) {
  PerfCounters& c = *w.counters;
  const std::uint32_t view_count = c.view_count.exchange(0);
  const std::uint32_t frames = c.frames.exchange(0);
  const std::uint64_t view_total = c.view_total.exchange(0);
  const std::uint64_t view_max = c.view_max.exchange(0);
  const std::uint64_t update_total = c.update_total.exchange(0);
  const std::uint32_t update_count = c.update_count.exchange(0);
  const std::uint64_t update_max = c.update_max.exchange(0);
  const std::uint64_t gap_sum = c.gap_sum.exchange(0);
  const std::uint64_t gap_max = c.gap_max.exchange(0);
  const std::uint32_t slow_frames = c.slow_frames.exchange(0);

  PerfSample s;
  s.view_calls = view_count;
  // Three view builds totalling 6'000'000 ns average 2 ms; with no builds the test avoids a
  // division by zero.
  s.view_ms_avg = view_count ? static_cast<double>(view_total) / view_count / 1e6 : 0.0;
  s.update_ms_avg = update_count ? static_cast<double>(update_total) / update_count / 1e6 : 0.0;
  s.view_ms_max = static_cast<double>(view_max) / 1e6;
  s.update_ms_max = static_cast<double>(update_max) / 1e6;
  s.frames = frames;
  s.frame_gap_avg_ms = frames >= 2 ? static_cast<double>(gap_sum) / (frames - 1) / 1e6 : 0.0;
  s.frame_gap_max_ms = static_cast<double>(gap_max) / 1e6;
  s.slow_frames = slow_frames;

  if (auto p = w.system->refresh_process()) {
    s.cpu_core_pct = p->cpu_core_pct;
    // cores is at least 1, as the writer loop replaces a zero. A core figure of 150 on 8 cores
    // becomes 18.75.
    s.cpu_pct = p->cpu_core_pct / static_cast<double>(cores);
    s.rss_mb = static_cast<double>(p->rss_bytes) / bytes_per_mib;
    s.private_mb = static_cast<double>(p->private_bytes) / bytes_per_mib;
    s.disk_read_kb = static_cast<double>(p->read_bytes) / 1024.0;
    s.disk_write_kb = static_cast<double>(p->write_bytes) / 1024.0;
  }
  s.t_ms = now < w.started ? 0 : ms_of(now.since_start - w.started.since_start);
  switch (w.gauges->screen_phase.load(std::memory_order_relaxed)) {
    case 0: s.screen = "boot"; break;
    case 1: s.screen = "login"; break;
    default: s.screen = "chat"; break;
  }
  switch (w.gauges->gateway_state.load(std::memory_order_relaxed)) {
    case 1: s.gateway = "connecting"; break;
    case 2: s.gateway = "connected"; break;
    case 3: s.gateway = "reconnecting"; break;
    default: s.gateway = "n/a"; break;
  }
  s.messages_in_memory = w.gauges->messages_in_memory.load(std::memory_order_relaxed);
  const VideoFrameMemory video = w.video_memory ? w.video_memory() : VideoFrameMemory{};
  // Parked bytes count here too, so video_parked_mb is a part of video_mb and the two must not be
  // added: 6 MiB live and 2 parked give 8 and 2.
  s.video_mb = static_cast<double>(video.live_bytes + video.parked_bytes) / bytes_per_mib;
  s.video_parked_mb = static_cast<double>(video.parked_bytes) / bytes_per_mib;
  return s;
}

void write_cache_events(WriterContext& w, LineWriter& out, std::uint64_t t_ms) {
  if (w.caches == nullptr) return;
  for (const CacheStats::Snapshot& c : w.caches->snapshot()) {
    PerfEvent e;
    e.name = "cache";
    e.t_ms = t_ms;
    // For cache events the ms field carries the cache size in MiB, not a time: 3145728 bytes gives
    // 3.0. The exact byte count is in the detail.
    e.ms = static_cast<double>(c.bytes) / bytes_per_mib;
    e.detail = fmt::format("{} acertos={} faltas={} descartes={} unidos={} bytes={}", cache_name(c.cache), c.hits,
                           c.misses, c.evictions, c.merges, c.bytes);
    out.write(e);
  }
}

}  // namespace

// Compares without trimming: "0" and "Off" switch the log off, while "off " has four characters
// and leaves it on.
bool perf_switch_on(std::optional<std::string_view> value) {
  if (!value) return true;
  if (*value == "0") return false;
  if (value->size() != 3) return true;
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = (*value)[i];
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower != "off"[i]) return true;
  }
  return false;
}

bool PerfChannel::try_send(PerfMessage message) {
  {
    std::lock_guard guard(lock_);
    // A full or closed channel refuses the message at once, so a producer only ever contends for
    // the short lock.
    if (closed_ || items_.size() >= capacity_) return false;
    items_.push_back(std::move(message));
  }
  // Notified after the lock is released, so the woken writer need not wait for it.
  arrived_.notify_one();
  return true;
}

bool PerfChannel::send(PerfMessage message) {
  {
    std::unique_lock guard(lock_);
    // closed_ is part of the condition so that a sender blocked on a full queue wakes up when the
    // writer ends, instead of waiting forever.
    room_.wait(guard, [this] { return closed_ || items_.size() < capacity_; });
    if (closed_) return false;
    items_.push_back(std::move(message));
  }
  arrived_.notify_one();
  return true;
}

std::optional<PerfMessage> PerfChannel::wait(Duration max) {
  std::unique_lock guard(lock_);
  // A queued message is returned at once, even when max is zero. The predicate also absorbs
  // spurious wake-ups. closed_ is not looked at, because the consumer's own thread closes the
  // channel after its loop.
  if (items_.empty()) {
    arrived_.wait_for(guard, max, [this] { return !items_.empty(); });
    if (items_.empty()) return std::nullopt;
  }
  PerfMessage message = std::move(items_.front());
  items_.pop_front();
  guard.unlock();
  room_.notify_one();
  return message;
}

void PerfChannel::close() {
  {
    std::lock_guard guard(lock_);
    closed_ = true;
    // Messages still queued are dropped, since nobody will read them.
    items_.clear();
  }
  // Wakes all blocked senders, as each has to see closed_ and give up.
  room_.notify_all();
}

void perf_writer_loop(WriterContext w) {
  LineWriter out(w.file.get());
  const MachineInfo machine = w.system->machine();
  w.system->refresh_process();  // the baseline of the first sample
  // Guards the division in take_sample when the core count is reported as zero.
  const std::uint64_t cores = machine.logical_cores == 0 ? 1 : machine.logical_cores;

  RunStart start;
  start.ts = rfc3339_local_now();
  start.app_version = tegul::version;
  start.os = tegul::system_word;
  start.arch = tegul::architecture_word;
  start.cpu_model = machine.cpu_model;
  start.logical_cores = cores;
  start.total_ram_mb = machine.total_ram_bytes / 1048576;
  start.renderer = w.renderer;
  start.build = build_name();
  start.pid = static_cast<std::uint32_t>(::getpid());
  out.write(start);
  out.flush();

  std::vector<PerfSample> samples;
  Instant deadline = plat::rt::saturating_add(w.clock->now(), w.period);
  for (;;) {
    const Instant now = w.clock->now();
    // Once the deadline has passed, left is zero and wait returns only what is already queued; the
    // sample is taken when the queue is empty.
    const Duration left = deadline > now ? deadline.since_start - now.since_start : Duration::zero();
    std::optional<PerfMessage> message = w.inbox->wait(left);
    if (message) {
      // The queue is first in, first out, so events sent before the stop are already written.
      if (std::holds_alternative<StopWriter>(*message)) break;
      out.write(std::get<PerfEvent>(*message));
      // An event neither moves the deadline nor flushes; it may sit in the buffer until the next
      // sample or the end.
      continue;
    }
    PerfSample sample = take_sample(w, w.clock->now(), cores);
    out.write(sample);
    write_cache_events(w, out, sample.t_ms);
    out.flush();
    samples.push_back(sample);
    // Steps from the old deadline, not from now, so delays don't add up: a sample due at 5.0 s but
    // taken at 5.2 s is followed by one due at 6.0 s.
    deadline = plat::rt::saturating_add(deadline, w.period);
  }

  // samples is empty here when the stop arrives within the first period, so perf_summary has to
  // accept an empty list.
  const Instant end = w.clock->now();
  RunEnd run_end{seconds_of(end < w.started ? Duration::zero() : end.since_start - w.started.since_start),
                 perf_summary(samples)};
  out.write(run_end);
  out.flush();
}

tl::expected<OpenLogFile, OpenError> perf_open_log_file(const fs::path& folder, std::string_view stamp) {
  // Request labels and shared window titles: only the user may read them.
  auto private_folder = config::open_private_folder(folder);
  if (!private_folder) return tl::unexpected(OpenError{private_folder.error(), private_folder.error().message()});
  std::error_code ec;
  std::vector<std::string> names;
  fs::directory_iterator it(folder, ec);
  if (ec) return tl::unexpected(OpenError{ec, ec.message()});
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (config::is_utf8(name) && name.starts_with("perf-") && name.ends_with(".jsonl")) names.push_back(name);
  }
  // Despite its name, the call returns the names to delete. Up to 49 files stay, which makes 50
  // with the one created below.
  for (const std::string& name : keep_newest_files(std::move(names), files_kept_before_start)) {
    fs::remove(folder / name, ec);  // a file that stays is harmless
  }
  for (int n = 0; n < 10; ++n) {
    const std::string name =
        n == 0 ? fmt::format("perf-{}.jsonl", stamp) : fmt::format("perf-{}-{}.jsonl", stamp, n);
    const fs::path path = folder / name;
    // O_EXCL makes creation fail with EEXIST when the name is taken, so an earlier run's file is
    // never overwritten and the next suffix is tried, ten names in all.
    const int fd = config::private_file_open(private_folder->get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const std::error_code code(errno, std::system_category());
      return tl::unexpected(OpenError{code, code.message()});
    }
    LogFile file(::fdopen(fd, "w"));
    if (!file) {
      // The code is saved before close, which may change errno. After a failed fdopen the
      // descriptor still belongs to this function; after a successful one the stream closes it.
      const std::error_code code(errno, std::system_category());
      ::close(fd);
      return tl::unexpected(OpenError{code, code.message()});
    }
    // Must come before the first write to the stream. Lines then gather in an 8 KiB buffer until
    // the writer flushes or the buffer fills.
    std::setvbuf(file.get(), nullptr, _IOFBF, 8192);
    return OpenLogFile{std::move(file), path};
  }
  return tl::unexpected(OpenError{std::make_error_code(std::errc::file_exists),
                                  "não foi possível escolher um nome de arquivo livre"});
}

std::optional<PerfHandle> PerfLog::start(StartOptions options) {
  if (!perf_switch_on(options.perf_switch) || !options.log_folder) return std::nullopt;
  const std::string stamp = options.stamp.empty() ? file_stamp_local_now() : options.stamp;
  auto opened = perf_open_log_file(*options.log_folder, stamp);
  if (!opened) {
    log().warn("telemetria desligada: não foi possível criar o arquivo error={}", opened.error().text);
    return std::nullopt;
  }
  log().info("telemetria de desempenho ativa arquivo={}", opened->path.string());

  std::int64_t expected = unset;
  // Only the first start stores its instant; a later one fails the exchange and reads the stored
  // value back below.
  started_ns_.compare_exchange_strong(expected, clock_.now().since_start.count());
  const Instant started{Duration(started_ns_.load())};

  auto channel = std::make_shared<PerfChannel>(channel_capacity);
  {
    std::lock_guard guard(set_lock_);
    // sender_owner_ keeps the channel alive as long as this PerfLog, so the raw pointer that event
    // loads stays valid after the writer has ended. The release store comes after the start
    // instant is set, so a thread that sees the sender also sees the start.
    if (!sender_owner_) {
      sender_owner_ = channel;
      sender_.store(channel.get(), std::memory_order_release);
    }
  }

  WriterContext w;
  w.inbox = channel.get();
  w.file = std::move(opened->file);
  w.clock = &clock_;
  w.started = started;
  w.period = options.period;
  w.counters = &counters_;
  w.gauges = &gauges_;
  w.caches = &caches_;
  w.system = options.system_info ? options.system_info() : system_info();
  w.video_memory = std::move(options.video_memory);
  w.renderer = options.renderer.empty() ? chosen_renderer() : options.renderer;
  try {
    // The closure holds the channel because w.inbox is a plain pointer to it. WriterContext is
    // move-only, so a shared_ptr carries it and keeps the closure copyable.
    auto body = [channel, w = std::make_shared<WriterContext>(std::move(w))]() mutable {
      try {
        perf_writer_loop(std::move(*w));
      } catch (...) {
        // A writer that failed ends like one that stopped; perf_stop still joins.
      }
      // Runs after a normal end and after a failure alike, so later sends return false and
      // perf_stop can't block on a full queue.
      channel->close();
    };
    return PerfHandle(channel, plat::threads::start(std::string(writer_thread_name), std::move(body)));
  } catch (const std::system_error& e) {
    // No thread will read the channel, so closing it makes try_send refuse events instead of
    // filling the queue.
    channel->close();
    log().warn("telemetria desligada: não foi possível criar a thread error={}", e.what());
    return std::nullopt;
  }
}

void PerfLog::event(std::string_view name, double ms, std::optional<std::string_view> detail) {
  PerfChannel* sender = sender_.load(std::memory_order_acquire);
  const std::int64_t started = started_ns_.load(std::memory_order_acquire);
  if (sender == nullptr || started == unset) return;
  const double elapsed_ms = seconds_of(clock_.now().since_start - Duration(started)) * 1000.0;
  std::uint64_t t_ms = 0;
  // Converting a double outside the integer's range is undefined, so both ends are handled before
  // the cast. The maximum rounds up to 2^64 as a double, hence >=. 1234.9 ms becomes 1234, and a
  // negative time stays 0.
  if (elapsed_ms >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
    t_ms = std::numeric_limits<std::uint64_t>::max();
  } else if (elapsed_ms > 0) {
    t_ms = static_cast<std::uint64_t>(elapsed_ms);
  }
  PerfEvent e{std::string(name), detail ? std::optional<std::string>(*detail) : std::nullopt, t_ms, ms};
  sender->try_send(std::move(e));  // a full channel drops the measure
}

std::optional<Instant> PerfLog::started_at() const {
  const std::int64_t started = started_ns_.load(std::memory_order_acquire);
  if (started == unset) return std::nullopt;
  return Instant{Duration(started)};
}

PerfLog& perf_log() {
  static PerfLog log(plat::rt::system_clock(), perf_counters(), perf_gauges(), cache_stats());
  return log;
}

std::optional<PerfHandle> perf_start() {
  StartOptions options;
  // When the variable is unset, perf_switch stays empty, which counts as on.
  if (const char* value = std::getenv("TEGUL_PERF")) options.perf_switch = value;
  options.log_folder = config::log_dir();
  return perf_log().start(std::move(options));
}

void perf_event(std::string_view name, double ms, std::optional<std::string_view> detail) {
  perf_log().event(name, ms, detail);
}

void perf_stop(std::optional<PerfHandle> handle) {
  if (!handle) return;
  // Must come before the join, which would otherwise wait for a loop that never ends. It may wait
  // for room while the writer works through a full queue.
  handle->channel->send(StopWriter{});  // fails only when the writer has gone
  if (handle->thread.joinable()) handle->thread.join();
  handle->channel.reset();
}

std::optional<Instant> perf_started_at() { return perf_log().started_at(); }

double perf_ms_since(Instant since) {
  const Instant now = perf_log().clock().now();
  // An instant later than now gives 0 rather than a negative time.
  return now < since ? 0.0 : seconds_of(now.since_start - since.since_start) * 1000.0;
}

}  // namespace tegul::perf
