/*
 * Tests the performance log from its on/off switch and file naming up to whole runs with a writer
 * thread. The writer loop is driven on the test's own thread by a scripted inbox that moves a
 * virtual clock, so seconds of logging pass without real waiting and sample times are exact. The
 * lines are then read back from a temporary folder, parsed and compared by key. The last tests go
 * through the log's start and stop, where the order of start, events and stop decides what reaches
 * the file.
 */
#include <deque>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "env.hpp"
#include "json/value.hpp"
#include "perf/log.hpp"

namespace tegul::perf {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  // A line break at the end of the file adds no empty entry, so the size is the number of records.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Lists whatever is in the folder, not just log files. The sort is needed because directory
// iteration has no defined order.
std::vector<std::string> perf_files(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PerfSwitch, OffOnlyForOffInAnyCaseAndZero) {
  for (const char* off : {"off", "OFF", "Off", "oFf", "0"}) EXPECT_FALSE(perf_switch_on(off)) << off;
  // Surrounding blanks are not trimmed and "false" is no off word, so each of these leaves the log
  // on, as does the empty text.
  for (const char* on : {"1", "on", "false", "", " off", "off ", "00", "offf"}) EXPECT_TRUE(perf_switch_on(on)) << on;
  EXPECT_TRUE(perf_switch_on(std::nullopt));
}

TEST(PerfFile, KeepsFortyNineOldFilesAndLeavesOtherNamesAlone) {
  TempDir dir;
  // Gives perf-20260101000.jsonl to perf-20260101059.jsonl, equal in length, so byte order is
  // number order.
  for (int i = 0; i < 60; ++i) testing::write_file(dir / ("perf-2026010" + std::to_string(1000 + i) + ".jsonl"), "");
  testing::write_file(dir / "crash-20250101-000000.txt", "x");
  testing::write_file(dir / "perf-x.txt", "x");
  // Of the 60 old logs the lowest 11 go, numbers 1000 to 1010 at the end of their names, which
  // leaves 49 and makes 1011 the first survivor.
  auto opened = perf_open_log_file(dir.path(), "20261217-100000");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->path, dir / "perf-20261217-100000.jsonl");
  auto names = perf_files(dir.path());
  EXPECT_EQ(names.size(), 52u);  // 49 old ones, the new one and the two others
  EXPECT_EQ(names.front(), "crash-20250101-000000.txt");
  EXPECT_EQ(names[1], "perf-20260101011.jsonl");  // the 11 lowest are gone
}

TEST(PerfFile, OnlyTheUserCanReadTheLog) {
  TempDir dir;
  const auto folder = dir / "logs";
  std::filesystem::create_directory(folder);
  // The folder starts out readable by others, so the 0700 below shows that opening the log
  // tightens an existing folder too.
  std::filesystem::permissions(folder, std::filesystem::perms(0755));
  auto opened = perf_open_log_file(folder, "S");
  ASSERT_TRUE(opened);
  EXPECT_EQ(testing::file_mode(opened->path), 0600u);
  EXPECT_EQ(testing::file_mode(folder), 0700u);
}

TEST(PerfFile, SameSecondTakesASuffixUntilNineAreTaken) {
  TempDir dir;
  ASSERT_TRUE(perf_open_log_file(dir.path(), "S"));
  auto second = perf_open_log_file(dir.path(), "S");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->path.filename(), "perf-S-1.jsonl");
  // With the plain name and -1 already taken, these eight calls use up -2 to -9. Ten files then
  // exist for the stamp, and the next call has to fail.
  for (int n = 2; n <= 9; ++n) ASSERT_TRUE(perf_open_log_file(dir.path(), "S"));
  auto none = perf_open_log_file(dir.path(), "S");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "não foi possível escolher um nome de arquivo livre");
  EXPECT_EQ(none.error().code, std::errc::file_exists);
}

TEST(PerfChannel, FullChannelDropsAndKeepsOrder) {
  PerfChannel channel(2);
  EXPECT_TRUE(channel.try_send(PerfEvent{"a", {}, 0, 0}));
  EXPECT_TRUE(channel.try_send(PerfEvent{"b", {}, 0, 0}));
  // The channel holds two messages, so the third is refused at once instead of waiting for room or
  // pushing out an older one.
  EXPECT_FALSE(channel.try_send(PerfEvent{"c", {}, 0, 0}));
  EXPECT_EQ(std::get<PerfEvent>(*channel.wait(0ms)).name, "a");
  EXPECT_EQ(std::get<PerfEvent>(*channel.wait(0ms)).name, "b");
  EXPECT_FALSE(channel.wait(0ms));
  channel.close();
  // Once closed, the channel refuses both ways of sending, although it is empty and has room.
  EXPECT_FALSE(channel.try_send(PerfEvent{"d", {}, 0, 0}));
  EXPECT_FALSE(channel.send(StopWriter{}));
}

// Messages due at instants of a virtual clock; waiting past the last one
// moves the clock to the deadline.
class ScriptedInbox final : public Inbox {
 public:
  explicit ScriptedInbox(plat::rt::VirtualClock& clock) : clock_(clock) {}
  // Messages must be added in time order, since wait looks only at the front of the queue.
  void at(Duration when, PerfMessage m) { script_.emplace_back(when, std::move(m)); }
  // The writer stalls: the clock jumps while it writes the message before.
  void stall(Duration when, Duration how_long) { stalls_.emplace_back(when, how_long); }

  std::optional<PerfMessage> wait(Duration max) override {
    const Duration now = clock_.now().since_start;
    // A message is due if its instant lies within the allowed wait. An overdue one is handed out
    // too, with the clock left where it is, because the clock only moves forward.
    if (!script_.empty() && script_.front().first <= now + max) {
      if (script_.front().first > now) clock_.advance(script_.front().first - now);
      PerfMessage m = std::move(script_.front().second);
      script_.pop_front();
      for (auto& [when, how_long] : stalls_) {
        // A stall applies only when the clock stands exactly at its instant as the message is
        // taken out. The jump happens before the message is returned, so the writer already sees
        // the later time.
        if (when == clock_.now().since_start) clock_.advance(how_long);
      }
      return m;
    }
    // Nothing is due in time, so the full wait passes on the virtual clock; this is what brings
    // the writer to its next sample.
    clock_.advance(max);
    return std::nullopt;
  }

 private:
  plat::rt::VirtualClock& clock_;
  std::deque<std::pair<Duration, PerfMessage>> script_;
  std::vector<std::pair<Duration, Duration>> stalls_;
};

class FakeSystem final : public SystemInfo {
 public:
  MachineInfo machine() override { return {"Test CPU", 4, 8ull << 30}; }
  std::optional<ProcessFigures> refresh_process() override {
    // Call 1 is the writer's baseline, call 2 serves the first sample and call 3 the second, which
    // thus gets no figures.
    if (++refreshes == 3) return std::nullopt;  // the second sample loses the process
    return ProcessFigures{50.0, 100ull << 20, 60ull << 20, 2048, 1024};
  }
  int refreshes = 0;
};

// A parsed line, read by key; a missing key reads as a marked value.
struct J {
  // Borrowed from the parsed values, which must outlive it. Null stands for a missing key, and
  // indexing a null J gives another null J, so chained lookups need no checks.
  const json::Value* v = nullptr;
  J operator[](std::string_view k) const {
    return J{v && v->as_object() ? v->as_object()->find(k) : nullptr};
  }
  // The three readers never return null, so a test can dereference at once; a missing key or wrong
  // type shows up as a failed comparison and not as a crash.
  const std::uint64_t* as_u64() const {
    static const std::uint64_t missing = UINT64_MAX;
    return v && v->as_u64() ? v->as_u64() : &missing;
  }
  const double* as_f64() const {
    static const double missing = -12345.0;
    return v && v->as_f64() ? v->as_f64() : &missing;
  }
  const std::string* as_string() const {
    static const std::string missing = "(missing)";
    return v && v->as_string() ? v->as_string() : &missing;
  }
};

// The records point into values. Moving the struct keeps those pointers good because the vector's
// storage moves along, but the records of a copy would still point into the original.
struct LoopRun {
  std::vector<std::string> lines;
  std::vector<json::Value> values;
  std::vector<J> records;
};

// Runs the writer loop to its end on the calling thread and reads back what it wrote. The script
// must therefore contain a StopWriter, and counters and gauges have to be set before the call
// unless they are meant to stay at their defaults.
LoopRun run_loop(ScriptedInbox& inbox, plat::rt::VirtualClock& clock, PerfCounters& counters,
                 PerfGauges& gauges, CacheStats* caches = nullptr) {
  TempDir dir;
  auto opened = perf_open_log_file(dir.path(), "T");
  // An ASSERT cannot be used here, as it returns without a value and this function has to return
  // one.
  EXPECT_TRUE(opened);
  WriterContext w;
  w.inbox = &inbox;
  w.file = std::move(opened->file);
  w.clock = &clock;
  // The zero point of the run: sample times and the duration are measured from here.
  w.started = clock.now();
  w.counters = &counters;
  w.gauges = &gauges;
  w.caches = caches;
  w.system = std::make_unique<FakeSystem>();
  // 3 MiB and 1 MiB; the expected video_mb of 4.0 covers both, with video_parked_mb at 1.0.
  w.video_memory = [] { return VideoFrameMemory{3ull << 20, 1ull << 20}; };
  w.renderer = "light";
  perf_writer_loop(std::move(w));
  LoopRun run;
  run.lines = lines_of(opened->path);
  for (const std::string& line : run.lines) {
    auto v = json::parse_value(line);
    EXPECT_TRUE(v) << line;
    if (v) run.values.push_back(std::move(*v));
  }
  // Done in a second pass because values may move its elements while it grows, which would leave
  // earlier pointers dangling.
  for (const json::Value& v : run.values) run.records.push_back(J{&v});
  return run;
}

std::string type_of(const J& v) { return *v["type"].as_string(); }

TEST(PerfWriter, EventsInOrderSamplesEverySecondAndTheSummary) {
  plat::rt::VirtualClock clock;
  PerfCounters counters;
  PerfGauges gauges;
  CacheStats caches;
  // Updates of 3 and 5 ms give the first sample an average of 4 and a maximum of 5. That sample
  // uses them up, so the second one reports 0.
  perf_record_update(3ms, counters);
  perf_record_update(5ms, counters);
  gauges.screen_phase = 2;
  gauges.gateway_state = 3;
  gauges.messages_in_memory = 12;
  caches[Cache::arte].misses += 2;
  caches[Cache::arte].bytes = 1ull << 20;
  ScriptedInbox inbox(clock);
  inbox.at(200ms, PerfEvent{"gateway_connect", std::nullopt, 200, 150.25});
  inbox.at(1500ms, PerfEvent{"rest_request", "GET /api/users/{id} ok", 1500, 40.0});
  // Stopping at 2.5 seconds leaves room for the samples at 1000 and 2000 ms and makes the duration
  // 2.5.
  inbox.at(2500ms, StopWriter{});

  LoopRun run = run_loop(inbox, clock, counters, gauges, &caches);
  std::vector<std::string> types;
  for (const auto& r : run.records) types.push_back(type_of(r));
  // The fourth record is the cache line after the first sample; the second sample has none behind
  // it.
  EXPECT_EQ(types, (std::vector<std::string>{"run_start", "event", "sample", "event", "event", "sample", "run_end"}));
  ASSERT_EQ(run.records.size(), 7u);

  EXPECT_EQ(*run.records[0]["logical_cores"].as_u64(), 4u);
  EXPECT_EQ(*run.records[0]["total_ram_mb"].as_u64(), 8192u);
  EXPECT_EQ(*run.records[0]["app_version"].as_string(), "0.2.6");

  const J first = run.records[2];
  EXPECT_EQ(*first["t_ms"].as_u64(), 1000u);
  EXPECT_EQ(*first["cpu_core_pct"].as_f64(), 50.0);
  // The 50 percent of one processor, spread over the four logical cores of the fake machine.
  EXPECT_EQ(*first["cpu_pct"].as_f64(), 12.5);
  EXPECT_EQ(*first["rss_mb"].as_f64(), 100.0);
  EXPECT_EQ(*first["disk_read_kb"].as_f64(), 2.0);
  EXPECT_EQ(*first["update_ms_avg"].as_f64(), 4.0);
  EXPECT_EQ(*first["update_ms_max"].as_f64(), 5.0);
  EXPECT_EQ(*first["screen"].as_string(), "chat");
  EXPECT_EQ(*first["gateway"].as_string(), "reconnecting");
  EXPECT_EQ(*first["messages_in_memory"].as_u64(), 12u);
  EXPECT_EQ(*first["video_mb"].as_f64(), 4.0);
  EXPECT_EQ(*first["video_parked_mb"].as_f64(), 1.0);

  // The cache line follows its sample, with the sample's time.
  EXPECT_EQ(*run.records[3]["name"].as_string(), "cache");
  EXPECT_EQ(*run.records[3]["t_ms"].as_u64(), 1000u);
  EXPECT_EQ(*run.records[3]["ms"].as_f64(), 1.0);
  EXPECT_EQ(*run.records[3]["detail"].as_string(), "arte acertos=0 faltas=2 descartes=0 unidos=0 bytes=1048576");

  // The second sample lost the process: zeros there, interface figures kept.
  const J second = run.records[5];
  EXPECT_EQ(*second["t_ms"].as_u64(), 2000u);
  EXPECT_EQ(*second["rss_mb"].as_f64(), 0.0);
  EXPECT_EQ(*second["update_ms_avg"].as_f64(), 0.0);
  EXPECT_EQ(*second["screen"].as_string(), "chat");

  const J end = run.records[6];
  EXPECT_EQ(*end["duration_s"].as_f64(), 2.5);
  // The lost sample still counts and enters the statistics as zeros, which is why the minimum of
  // rss_mb is 0 while the maximum is 100.
  EXPECT_EQ(*end["summary"]["samples"].as_u64(), 2u);
  EXPECT_EQ(*end["summary"]["rss_mb"]["max"].as_f64(), 100.0);
  EXPECT_EQ(*end["summary"]["rss_mb"]["min"].as_f64(), 0.0);
  EXPECT_EQ(*end["summary"]["disk_read_kb_total"].as_f64(), 2.0);
}

TEST(PerfWriter, StalledWriterCatchesUpAtOnce) {
  plat::rt::VirtualClock clock;
  PerfCounters counters;
  PerfGauges gauges;
  ScriptedInbox inbox(clock);
  inbox.at(500ms, PerfEvent{"slow_update", "chat", 500, 20.0});
  inbox.stall(500ms, 5s);  // writing that event took five seconds
  // By 5500 ms the samples of seconds 1 to 5 are overdue. Stopping at 5600 comes before the one
  // due at 6000, so exactly five are written.
  inbox.at(5600ms, StopWriter{});
  perf_record_view(2ms, counters);

  LoopRun run = run_loop(inbox, clock, counters, gauges);
  std::vector<std::uint64_t> sample_times;
  for (const auto& r : run.records) {
    if (type_of(r) == "sample") sample_times.push_back(*r["t_ms"].as_u64());
  }
  // Every overdue sample is written at once, each at the time it was taken;
  // the first one carries what accumulated during the stall.
  EXPECT_EQ(sample_times, (std::vector<std::uint64_t>{5500, 5500, 5500, 5500, 5500}));
  auto first_sample = std::find_if(run.records.begin(), run.records.end(),
                                   [](const J& r) { return type_of(r) == "sample"; });
  EXPECT_EQ(*(*first_sample)["view_calls"].as_u64(), 1u);
}

TEST(PerfWriter, StopBeforeTheFirstSample) {
  plat::rt::VirtualClock clock;
  PerfCounters counters;
  PerfGauges gauges;
  ScriptedInbox inbox(clock);
  inbox.at(10ms, PerfEvent{"startup_to_first_view", std::nullopt, 10, 9.5});
  inbox.at(20ms, StopWriter{});
  LoopRun run = run_loop(inbox, clock, counters, gauges);
  // The start record, the event and the end record; no sample was due within 20 ms.
  ASSERT_EQ(run.lines.size(), 3u);
  EXPECT_EQ(run.lines[1], R"({"type":"event","t_ms":10,"name":"startup_to_first_view","ms":9.5,"detail":null})");
  EXPECT_NE(run.lines[2].find(R"("samples":0,)"), std::string::npos);
  // Nothing was added to the totals, so their negative zero start value shows, sign included.
  EXPECT_NE(run.lines[2].find(R"("disk_read_kb_total":-0.0,"disk_write_kb_total":-0.0)"), std::string::npos);
}

struct LogFixture {
  plat::rt::VirtualClock clock;
  PerfCounters counters;
  PerfGauges gauges;
  CacheStats caches;
  // Declared last because members are built in order and the log takes the four above.
  PerfLog log{clock, counters, gauges, caches};
};

TEST(PerfLogRun, OffWritesNothing) {
  for (const char* off : {"off", "OFF", "0"}) {
    TempDir dir;
    LogFixture f;
    StartOptions options;
    options.perf_switch = off;
    options.log_folder = dir.path();
    EXPECT_FALSE(f.log.start(options));
    f.log.event("send_to_echo", 1.0);
    EXPECT_FALSE(f.log.started_at());
    EXPECT_TRUE(perf_files(dir.path()).empty());
  }
  LogFixture f;
  // The switch keeps its default here, which leaves the log on, so it is the missing folder that
  // makes the start fail.
  StartOptions no_folder;
  EXPECT_FALSE(f.log.start(no_folder));
}

TEST(PerfLogRun, TheProgramsEntryWithTheSwitchOff) {
  TempDir dir;
  testing::ScopedEnv env{{"TEGUL_PERF", "Off"}, {"TEGUL_LOG_DIR", dir.path().string()}};
  EXPECT_FALSE(perf_start());
  perf_event("startup_to_first_view", 10.0);
  perf_frame_tick(plat::rt::system_clock().now());
  EXPECT_FALSE(perf_started_at());
  // These counters are shared by the whole process, so the check also relies on no earlier test
  // having counted a frame in them.
  EXPECT_EQ(perf_counters().frames.load(), 0u);  // frames count only while the log runs
  EXPECT_TRUE(perf_files(dir.path()).empty());
}

TEST(PerfLogRun, AWholeRunOnItsOwnThread) {
  TempDir dir;
  LogFixture f;
  f.log.event("before_start", 1.0);  // dropped: the log is not running yet
  // Moves the clock off zero, so that the times below prove to be measured from the start of the
  // log and not of the clock.
  f.clock.advance(7s);
  StartOptions options;
  options.perf_switch = "1";
  options.log_folder = dir.path() / "logs";
  options.stamp = "20261217-120000";
  // An hour is never reached on the virtual clock, so no sample mixes with the events and the file
  // has exactly four lines.
  options.period = std::chrono::hours(1);
  options.system_info = [] { return std::make_unique<FakeSystem>(); };
  options.renderer = "rich";
  auto handle = f.log.start(options);
  ASSERT_TRUE(handle);
  ASSERT_TRUE(f.log.started_at());
  EXPECT_EQ(f.log.started_at()->since_start, 7s);
  // The event times drop the part below a millisecond and read 1234, while the duration keeps it
  // and reads 1.234567.
  f.clock.advance(1234567us);
  f.log.event("startup_to_first_view", 1234.567);
  f.log.event("rest_request", 12.0, "GET /api/me ok");
  // The file is read only after the stop; both events sent before it must be there, ahead of the
  // end record.
  perf_stop(std::move(handle));
  f.log.event("after_stop", 1.0);  // dropped: the writer has gone

  const auto file = dir.path() / "logs" / "perf-20261217-120000.jsonl";
  auto lines = lines_of(file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find(R"("renderer":"rich","build":)"), std::string::npos);
  EXPECT_EQ(lines[1], R"({"type":"event","t_ms":1234,"name":"startup_to_first_view","ms":1234.567,"detail":null})");
  EXPECT_EQ(lines[2], R"({"type":"event","t_ms":1234,"name":"rest_request","ms":12.0,"detail":"GET /api/me ok"})");
  EXPECT_EQ(lines[3].rfind(R"({"type":"run_end","duration_s":1.234567,)", 0), 0u) << lines[3];
  perf_stop(std::nullopt);  // an empty handle does nothing
}

TEST(PerfLogRun, StopAfterTheWriterEndedReturns) {
  TempDir dir;
  LogFixture f;
  StartOptions options;
  options.log_folder = dir.path();
  options.stamp = "S";
  options.system_info = [] { return std::make_unique<FakeSystem>(); };
  auto handle = f.log.start(options);
  ASSERT_TRUE(handle);
  // Ends the writer behind the handle's back. perf_stop must then still return, and the file must
  // hold a single end record.
  ASSERT_TRUE(handle->channel->send(StopWriter{}));
  perf_stop(std::move(handle));
  auto lines = lines_of(dir / "perf-S.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind(R"({"type":"run_end",)", 0), 0u);
}

TEST(PerfLogRun, FolderThatCannotBeMadeLeavesTheLogOff) {
  TempDir dir;
  // A plain file stands where a parent folder is needed, so creating the log folder fails whatever
  // rights the user has.
  testing::write_file(dir / "plain", "x");
  LogFixture f;
  StartOptions options;
  options.log_folder = dir / "plain" / "logs";
  EXPECT_FALSE(f.log.start(options));
  EXPECT_FALSE(f.log.started_at());
}

}  // namespace
}  // namespace tegul::perf
