// The program's start and memory beside the floor, and what calls leave
// behind.
//
// "start": the real program on its login screen (fresh configuration
// folder) and the barest Qt window that paints one line of text, at the
// program's window size, one after the other on the same display, in the
// light renderer against a raster window and in the rich one against an
// OpenGL window: from process start to the first frame on screen (the
// program's loading screen) and to its first screen after loading (the login
// screen), and the resident memory 5 s after start, each run and as medians
// with their spread, with the largest mappings of the last run of each (from
// /proc/PID/smaps). The cache folder is the bench's own, kept from run to
// run as an installed system's is (the graphics driver keeps its shaders
// there too); each run also starts the program once more without its own
// folder in it, as the first start after installation does. Run it on cores
// of its own (taskset) with enough runs for the spread to be narrower than
// the change looked for.
//
// "calls": two real programs meet in the voice room on the stand-in media
// server three times in a row, each time both with their camera on (the
// programs' test pattern camera) and one sharing a window; the resident
// memory of each before the call, while sharing and 10 s after leaving.
//
// "chat": the real program in the light renderer, its session restored
// from the keyring, on the chat screen after READY, with the fake service's
// friend writing 5,000 messages into the open conversation; its resident
// memory once they are all in and it has settled, beside the bare raster
// window's 5 s after start, taken in turns, each run and as medians, with
// the largest mappings of the last run of each.
//
// The call run makes its own network namespace (run it as root) and needs
// the test run's display, keyring and sound server, as /work/tools/run-env
// gives:
//
//   e2e_memory_bench [--program FILE] [--beside FILE] [start [runs]] [chat [runs]] [calls [count]]
//
// Start and calls by default. --program runs another build of the program
// (an older one, for figures to set these beside) in place of this build's;
// --beside starts another build too, in turns with the others in the start
// run, so that a change is told from the machine's load of the moment.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "call_program.hpp"
#include "display.hpp"
#include "screens/chat/state.hpp"

#include <QImage>

extern char** environ;

namespace tegul::e2e {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

int call_count = 3;
constexpr int chat_messages = 5000;
std::string program_file = TEGUL_PROGRAM;
std::string beside_file;

// The resident set of a process in KiB, from /proc.
std::optional<long> resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return std::nullopt;
}

std::string mib(std::optional<long> kib) {
  if (!kib) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", double(*kib) / 1024.0);
  return text;
}

// The resident memory of a process by what it maps (a file's name, [heap],
// or anonymous memory), largest first.
std::vector<std::pair<std::string, long>> mapped(pid_t pid) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::map<std::string, long> by_name;
  std::string line, name;
  while (std::getline(smaps, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first.find('-') != std::string::npos && first.find(':') == std::string::npos) {
      std::string perms, offset, device, inode;
      name.clear();
      words >> perms >> offset >> device >> inode >> name;
      if (name.empty()) name = "[anonymous]";
      if (name.rfind("/usr/lib/", 0) == 0 || name.rfind("/lib/", 0) == 0) name = fs::path(name).filename();
    } else if (first == "Rss:") {
      long kib = 0;
      words >> kib;
      by_name[name] += kib;
    }
  }
  std::vector<std::pair<std::string, long>> out(by_name.begin(), by_name.end());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

// When the program's lines came on the pipe, from `started`: the line
// "first_frame", and with `screen_line` also "first_screen" (the bare window
// has no screen but its first frame); all within `limit`.
struct Frames {
  std::optional<double> first_frame_ms, first_screen_ms;
};
constexpr auto screen_limit = std::chrono::milliseconds(4500);
Frames wait_frames(int fd, Clock::time_point started, bool screen_line, std::chrono::milliseconds limit) {
  Frames frames;
  std::string seen;
  const auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - started).count(); };
  auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
    if (!frames.first_frame_ms && seen.find("first_frame\n") != std::string::npos) frames.first_frame_ms = since();
    if (!frames.first_screen_ms && seen.find("first_screen\n") != std::string::npos) frames.first_screen_ms = since();
    if (frames.first_frame_ms && (!screen_line || frames.first_screen_ms)) break;
    // A build that does not tell its first screen is not waited for past
    // the moment the memory is taken.
    if (frames.first_frame_ms) until = std::min(until, started + screen_limit);
  }
  return frames;
}

struct StartRun {
  std::optional<double> first_frame_ms;
  std::optional<double> first_screen_ms;  // the first screen after loading
  std::optional<long> rss_kib;
  std::vector<std::pair<std::string, long>> mapped;
};

// The bench's own folders, apart from every other run's.
fs::path bench_folder(const std::string& name) {
  return fs::temp_directory_path() / ("tegul-memory-bench-" + std::to_string(getpid()) + "-" + name);
}

// One start of a program, with a fresh configuration folder so the real
// program shows its login screen; ended 5 s after its start. The cache
// folder is `cache` when given, else the environment's.
StartRun run_once(const std::vector<std::string>& argv, const std::string& renderer, int index, bool screen_line,
                  const std::optional<fs::path>& cache = std::nullopt) {
  const auto dir = bench_folder(std::to_string(index));
  fs::remove_all(dir);
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TEGUL_", 6) != 0) env.emplace_back(*e);
  const std::vector<std::string> ours = {
      "TEGUL_GRAPHICS=" + renderer,
      "TEGUL_BENCH_FIRST_FRAME=1",
      "TEGUL_PERF=0",
      "TEGUL_CONFIG_DIR=" + (dir / "config").string(),
      "TEGUL_LOG_DIR=" + (dir / "logs").string(),
      "TEGUL_INSTANCE=bench-" + std::to_string(getpid()) + "-" + std::to_string(index),
      "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
      "TEGUL_API_URL=http://127.0.0.1:9"};
  env.insert(env.end(), ours.begin(), ours.end());
  if (cache) {
    std::erase_if(env, [](const std::string& v) { return v.starts_with("XDG_CACHE_HOME="); });
    env.push_back("XDG_CACHE_HOME=" + cache->string());
  }
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto started = Clock::now();
  const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  StartRun run;
  if (spawned == 0) {
    const Frames frames = wait_frames(out[0], started, screen_line, std::chrono::seconds(20));
    run.first_frame_ms = frames.first_frame_ms;
    run.first_screen_ms = frames.first_screen_ms;
    std::this_thread::sleep_until(started + std::chrono::seconds(5));  // the figure is taken at 5 s
    run.rss_kib = resident_kib(pid);
    run.mapped = mapped(pid);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(out[0]);
  fs::remove_all(dir);
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The middle half and the whole range of a figure's runs, so that a change
// can be told from the machine's noise.
std::string spread(std::vector<double> v) {
  if (v.empty()) return "no runs";
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  char text[96];
  std::snprintf(text, sizeof text, "middle half %.0f-%.0f, all %.0f-%.0f", v[n / 4], v[std::min(n - 1, 3 * n / 4)],
                v.front(), v.back());
  return text;
}

struct Medians {
  double first_frame_ms = 0;
  double first_screen_ms = 0;
  double rss_mib = 0;
  std::string first_frame_spread, first_screen_spread;
};

// `when`: when the resident memory was taken.
Medians report(const char* what, const std::vector<StartRun>& runs, const char* when = "at 5 s") {
  std::vector<double> frames, screens, rss;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const StartRun& r = runs[i];
    const std::string frame = r.first_frame_ms ? "first frame " + std::to_string(int(*r.first_frame_ms)) + " ms, " : "";
    const std::string screen = r.first_screen_ms ? ", first screen " + std::to_string(int(*r.first_screen_ms)) + " ms" : "";
    std::printf("  %-22s run %zu: %sresident %s %s MiB%s\n", what, i + 1, frame.c_str(), when, mib(r.rss_kib).c_str(),
                screen.c_str());
    if (r.first_frame_ms) frames.push_back(*r.first_frame_ms);
    if (r.first_screen_ms) screens.push_back(*r.first_screen_ms);
    if (r.rss_kib) rss.push_back(double(*r.rss_kib) / 1024.0);
  }
  return {median(frames), median(screens), median(rss), spread(frames), spread(screens)};
}

void print_mapped(const char* what, const std::vector<std::pair<std::string, long>>& mapped) {
  std::printf("  largest mappings of %s, MiB:", what);
  const std::size_t shown = std::min<std::size_t>(mapped.size(), 12);
  for (std::size_t i = 0; i < shown; ++i)
    std::printf("%s %s %.1f", i == 0 ? "" : ",", mapped[i].first.c_str(), double(mapped[i].second) / 1024.0);
  std::printf("\n");
}

int run_start(int runs) {
  bool all = true;
  struct Pair {
    const char* renderer;
    const char* bare_name;
    const char* bare_program;
    double rss_allowance;  // MiB over the bare window the program may take
  };
  for (const Pair& p : {Pair{"light", "bare raster window", BARE_WINDOW_LIGHT, 30},
                        Pair{"rich", "bare OpenGL window", BARE_WINDOW_RICH, 50}}) {
    std::printf("%s renderer, %d runs each, taken in turns:\n", p.renderer, runs);
    const fs::path kept_cache = bench_folder("cache");
    fs::remove_all(kept_cache);
    std::vector<StartRun> bare, program, first, beside;
    // A start of each beforehand fills the kept cache folder, as earlier
    // starts on an installed system have.
    run_once({p.bare_program}, p.renderer, 0, false, kept_cache);
    run_once({program_file}, p.renderer, 0, true, kept_cache);
    for (int i = 0; i < runs; ++i) {
      bare.push_back(run_once({p.bare_program}, p.renderer, i, false, kept_cache));
      program.push_back(run_once({program_file}, p.renderer, i, true, kept_cache));
      fs::remove_all(kept_cache / "tegul");  // made again by this start
      first.push_back(run_once({program_file}, p.renderer, i, true, kept_cache));
      if (!beside_file.empty()) beside.push_back(run_once({beside_file}, p.renderer, i, true, kept_cache));
    }
    fs::remove_all(kept_cache);
    const Medians b = report(p.bare_name, bare), t = report("Tegul", program);
    const Medians f = report("Tegul, first start", first);
    const Medians o = beside.empty() ? Medians{} : report("the build beside", beside);
    print_mapped((std::string(p.bare_name) + " (last run)").c_str(), bare.back().mapped);
    print_mapped("Tegul (last run)", program.back().mapped);
    const double ratio = b.first_frame_ms > 0 ? t.first_frame_ms / b.first_frame_ms : 0;
    std::printf("  medians: first frame %.0f ms beside %.0f ms (%.2fx), resident %.1f MiB beside %.1f MiB (+%.1f MiB,"
                " allowed +%.0f)\n",
                t.first_frame_ms, b.first_frame_ms, ratio, t.rss_mib, b.rss_mib, t.rss_mib - b.rss_mib,
                p.rss_allowance);
    // The program's first frame is its loading screen; its first screen, the
    // login screen, comes once no session was found to restore.
    std::printf("  first frame spread, ms: Tegul %s; %s %s\n", t.first_frame_spread.c_str(), p.bare_name,
                b.first_frame_spread.c_str());
    std::printf("  first screen (login): median %.0f ms beside the bare window's first frame %.0f ms (%.2fx), spread %s\n",
                t.first_screen_ms, b.first_frame_ms, b.first_frame_ms > 0 ? t.first_screen_ms / b.first_frame_ms : 0,
                t.first_screen_spread.c_str());
    const auto line = [&](const char* what, const Medians& m) {
      std::printf("  %s: first frame %.0f ms (%.2fx), spread %s; first screen %.0f ms (%.2fx), spread %s;"
                  " resident %.1f MiB (+%.1f)\n",
                  what, m.first_frame_ms, b.first_frame_ms > 0 ? m.first_frame_ms / b.first_frame_ms : 0,
                  m.first_frame_spread.c_str(), m.first_screen_ms,
                  b.first_frame_ms > 0 ? m.first_screen_ms / b.first_frame_ms : 0, m.first_screen_spread.c_str(),
                  m.rss_mib, m.rss_mib - b.rss_mib);
    };
    line("first start after installation (no cache folder of its own)", f);
    if (!beside.empty()) line("the build beside", o);
    std::printf("\n");
    all = all && !program.empty() && program.front().first_frame_ms.has_value();
  }
  return all ? 0 : 1;
}

// Both programs' resident memory at one moment.
struct Sample {
  std::optional<long> ana, bruno;
};

// With TEGUL_BENCH_SMAPS set to a folder, each figure of the call run also
// keeps both programs' /proc/PID/smaps and thread names there, named by the
// side and the moment, for a closer look.
void keep_smaps(pid_t pid, const std::string& name) {
  const char* folder = std::getenv("TEGUL_BENCH_SMAPS");
  if (!folder) return;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ofstream(fs::path(folder) / (name + ".smaps")) << std::ifstream(proc + "/smaps").rdbuf();
  std::error_code ignored;
  std::ofstream threads(fs::path(folder) / (name + ".threads"));
  for (const auto& task : fs::directory_iterator(proc + "/task", ignored)) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    std::getline(comm, line);
    threads << line << "\n";
  }
}

class CallMemory : public CallProgram {
 protected:
  Sample sample(const std::string& moment = {}) {
    if (!moment.empty())
      for (Side* side : {&ana, &bruno}) keep_smaps(side->program->pid(), side->name + "-" + moment);
    return {resident_kib(ana.program->pid()), resident_kib(bruno.program->pid())};
  }

  // Samples once a second for `span`; the largest of each.
  Sample peak_over(std::chrono::seconds span) {
    Sample peak;
    for (auto end = Clock::now() + span; Clock::now() < end;) {
      const Sample s = sample();
      if (s.ana && (!peak.ana || *s.ana > *peak.ana)) peak.ana = s.ana;
      if (s.bruno && (!peak.bruno || *s.bruno > *peak.bruno)) peak.bruno = s.bruno;
      std::this_thread::sleep_for(std::chrono::seconds(1));  // a measuring interval, not a wait for a result
    }
    return peak;
  }

  void click_side(Side& side, tk::Point at) { ASSERT_TRUE(screen::click(side.window, at)); }

  // Where the side's window shows what the twin draws in `area`, looked for
  // along its row, up to `reach` pixels either way: the place with the
  // fewest pixels unlike the twin's.
  std::optional<tk::Rect> where_shown(const Side& side, tk::Rect area, int reach = 40) {
    twin->harness->frame();
    const fs::path picture = config.path() / "twin.png";
    if (!twin->harness->save_png(twin->harness->main(), picture.string())) return std::nullopt;
    const QImage expected(QString::fromStdString(picture.string()));
    const int x0 = int(area.x), y0 = int(area.y), w = int(area.width), h = int(area.height);
    const auto band = screen::pixels(side.window, {float(x0 - reach), float(y0), float(w + 2 * reach), float(h)});
    if (!band) return std::nullopt;
    const int band_width = w + 2 * reach;
    std::optional<std::pair<std::size_t, int>> best;
    for (int shift = -reach; shift <= reach; ++shift) {
      std::size_t differing = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const QColor c = expected.pixelColor(x0 + x, y0 + y);
          differing += near((*band)[std::size_t(y) * band_width + x + reach + shift],
                            {float(c.redF()), float(c.greenF()), float(c.blueF()), 1})
                           ? 0
                           : 1;
        }
      if (!best || differing < best->first) best = {differing, shift};
    }
    if (!best || best->first > std::size_t(w * h / 10)) return std::nullopt;
    area.x += float(best->second);
    return area;
  }

  // One call: both join, both turn their camera on, Ana shares the plain
  // window until Bruno sees it, 10 s of it, and both leave.
  void one_call(int number, const tk::Rect& room, Sample& during) {
    ASSERT_NO_FATAL_FAILURE(join_the_room(room, 2u * number));
    // Each sees the other's tile: both are in the room.
    const auto avatar = twin_text_in("B", "call-panel");
    ASSERT_TRUE(avatar) << "the twin draws no tile of the other person";
    const tk::Point in_avatar{avatar->x - 6, avatar->center().y};
    ASSERT_TRUE(shows_colour(ana, in_avatar, bruno_avatar)) << "Ana sees Bruno's tile";
    ASSERT_TRUE(shows_colour(bruno, in_avatar, ana_avatar)) << "Bruno sees Ana's tile";
    // Bruno's controls stay where they are now; Ana's grow with her share.
    const auto camera = twin->harness->find_id("call-camera");
    const auto bruno_leave = twin->harness->find_id("call-leave");
    ASSERT_TRUE(camera && bruno_leave);
    // The controls stand centred under the stage, beside a round-trip time
    // that reads differently in each window: the camera is clicked where
    // each window shows what the twin shows there.
    for (Side* side : {&ana, &bruno}) {
      const auto shown = where_shown(*side, *camera);
      ASSERT_TRUE(shown) << side->name << "'s window shows no camera control";
      ASSERT_NO_FATAL_FAILURE(click_side(*side, shown->center()));
    }
    twin->harness->click(camera->center());
    ASSERT_TRUE(twin->wait_for([&] { return twin->chat()->call_ui->snapshot.camera_on; }));
    const auto share = twin->harness->find_id("call-share");
    ASSERT_TRUE(share);
    const auto share_shown = where_shown(ana, *share);
    ASSERT_TRUE(share_shown) << "Ana's window shows no share control";
    ASSERT_NO_FATAL_FAILURE(share_the_plain_window(ana, share_shown->center()));
    bool seen = false;
    for (auto end = Clock::now() + std::chrono::seconds(60); !seen && Clock::now() < end;)
      seen = shown_in(bruno, &PlainWindow::near) > 20'000;
    ASSERT_TRUE(seen) << "Bruno's window never showed the shared window";
    during = peak_over(std::chrono::seconds(10));
    const auto ana_leave = twin->harness->find_id("call-leave");
    ASSERT_TRUE(ana_leave);
    ASSERT_NO_FATAL_FAILURE(click_side(ana, ana_leave->center()));
    ASSERT_NO_FATAL_FAILURE(click_side(bruno, bruno_leave->center()));
    ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("DELETE", call_path()).size() == 2u * number; }));
    twin->harness->click(ana_leave->center());
    ASSERT_TRUE(twin->wait_for([&] { return !twin->chat()->call_ui; }));
  }
};

TEST_F(CallMemory, CallsWithCameraAndScreenShare) {
  NEEDS_X_DISPLAY();
  program_env = {{"TEGUL_TEST_CAMERA", "1"}};
  program_file = tegul::e2e::program_file;
  PlainWindow shared;
  ASSERT_TRUE(shared.shown());
  std::optional<tk::Rect> room;
  ASSERT_NO_FATAL_FAILURE(start_both_signed_in(true, room));
  std::this_thread::sleep_for(std::chrono::seconds(5));  // both settle on the chat screen before the first figure

  for (Side* side : {&ana, &bruno})
    print_mapped(("before the first call, " + side->name).c_str(), mapped(side->program->pid()));
  std::printf("resident memory in MiB: before the call, largest while sharing, 10 s after leaving\n");
  for (int number = 1; number <= call_count; ++number) {
    const Sample before = sample("before-" + std::to_string(number));
    Sample during;
    ASSERT_NO_FATAL_FAILURE(one_call(number, *room, during));
    std::this_thread::sleep_for(std::chrono::seconds(10));  // the figure is taken 10 s after leaving
    const Sample after = sample("after-" + std::to_string(number));
    std::printf("  call %d: Ana (shares, camera) %s / %s / %s   Bruno (camera) %s / %s / %s\n", number,
                mib(before.ana).c_str(), mib(during.ana).c_str(), mib(after.ana).c_str(), mib(before.bruno).c_str(),
                mib(during.bruno).c_str(), mib(after.bruno).c_str());
    std::fflush(stdout);
  }
  for (Side* side : {&ana, &bruno}) {
    print_mapped(("10 s after the last call, " + side->name).c_str(), mapped(side->program->pid()));
  }
  for (Side* side : {&ana, &bruno}) side->program->stop();
  if (const char* keep = std::getenv("TEGUL_BENCH_KEEP_LOGS"))
    for (Side* side : {&ana, &bruno})
      fs::copy(side->logs(), fs::path(keep) / side->name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// The chat runs, in turns: each test run is one of the bare window and one
// of the program, and main prints the medians after the last.
std::vector<StartRun> bare_chat_runs, chat_runs;

class ChatMemory : public Program {
 protected:
  // The conversation the program opened: the one whose messages it asked
  // for first.
  std::optional<std::string> open_conversation() {
    const auto record = record_of(port);
    if (!record) return std::nullopt;
    for (const Asked& a : record->requests) {
      const std::string prefix = "/api/channels/", suffix = "/messages";
      if (a.method == "GET" && a.path.starts_with(prefix) && a.path.ends_with(suffix))
        return a.path.substr(prefix.size(), a.path.size() - prefix.size() - suffix.size());
    }
    return std::nullopt;
  }

  // The newest message the program has marked read in the conversation.
  std::uint64_t read_up_to(const std::string& channel) {
    std::uint64_t newest = 0;
    const auto record = record_of(port);
    if (!record) return 0;
    for (const Asked& a : record->to("PUT", "/api/channels/" + channel + "/read")) {
      const auto body = json::parse_value(a.body);
      const json::Value* id = body && body->as_object() ? body->as_object()->find("message_id") : nullptr;
      if (id && id->as_u64()) newest = std::max(newest, *id->as_u64());
    }
    return newest;
  }
};

// Messages of everyday lengths, each told apart by its number.
std::string chat_text(int n) {
  static const char* const words[] = {"Bom dia, pessoal!", "Alguém viu o relatório de ontem?",
                                      "Vou subir a nova versão depois do almoço, se ninguém se opuser.",
                                      "ok", "Combinado. Eu reviso as notas e mando um resumo para todo mundo até sexta."};
  return std::string(words[n % 5]) + " #" + std::to_string(n);
}

TEST_F(ChatMemory, FiveThousandMessagesInTheOpenConversation) {
  NEEDS_X_DISPLAY();
  ASSERT_TRUE(private_keyring()) << "the session is restored from the test run's keyring";
  const int index = static_cast<int>(chat_runs.size());
  bare_chat_runs.push_back(run_once({BARE_WINDOW_LIGHT}, "light", index, false));

  program_file = tegul::e2e::program_file;
  start_service(true);
  ASSERT_NO_FATAL_FAILURE(keep_session(session_token));
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_TRUE(chat_shown());
  const auto channel = open_conversation();
  ASSERT_TRUE(channel) << "no conversation was opened";
  std::this_thread::sleep_for(std::chrono::seconds(2));  // its first page drawn before the others come
  const auto written = Clock::now();
  for (int n = 1; n <= chat_messages; ++n)
    ASSERT_NO_FATAL_FAILURE(order("friend-writes", R"({"channel_id":")" + *channel + R"(","content":")" +
                                                       chat_text(n) + R"("})"));
  const double writing_s = std::chrono::duration<double>(Clock::now() - written).count();
  // The fake numbers what is written from 1001 on: the program has them all
  // when it marks the last one read (the window has the focus, so each one
  // shown is marked). Without the focus, the figure is taken all the same.
  const std::uint64_t last = 1000 + chat_messages;
  bool all_read = false;
  for (auto end = Clock::now() + std::chrono::seconds(60); !all_read && Clock::now() < end;) {
    all_read = read_up_to(*channel) >= last;
    if (!all_read) std::this_thread::sleep_for(std::chrono::milliseconds(200));  // polling the fake's record
  }
  std::this_thread::sleep_for(std::chrono::seconds(5));  // the figure is taken 5 s after the last is in
  StartRun run;
  run.rss_kib = resident_kib(program->pid());
  run.mapped = mapped(program->pid());
  chat_runs.push_back(run);
  std::printf("  run %d: %d messages written in %.1f s, the last %s; resident %s MiB (bare window %s MiB)\n",
              index + 1, chat_messages, writing_s, all_read ? "marked read" : "never marked read",
              mib(run.rss_kib).c_str(), mib(bare_chat_runs.back().rss_kib).c_str());
  std::fflush(stdout);
  EXPECT_TRUE(program->running()) << "the program ended";
  program->stop();
}

int report_chat() {
  if (chat_runs.empty()) return 1;
  const Medians b = report("bare raster window", bare_chat_runs),
                t = report("Tegul, chat screen", chat_runs, "5 s after the last message");
  print_mapped("bare raster window (last run)", bare_chat_runs.back().mapped);
  print_mapped("Tegul on the chat screen (last run)", chat_runs.back().mapped);
  std::printf("  medians: resident %.1f MiB (%.1f MB) on the chat screen with %d messages, beside %.1f MiB for the bare"
              " window (+%.1f MiB)\n\n",
              t.rss_mib, t.rss_mib * 1.048576, chat_messages, b.rss_mib, t.rss_mib - b.rss_mib);
  return 0;
}

}  // namespace
}  // namespace tegul::e2e

int main(int argc, char** argv) {
  // The stand-in server's script and the fixtures are found from the source
  // tree, as the test run tells its programs.
  setenv("TEGUL_SOURCE_DIR", TEGUL_SOURCE_TREE, 0);
  // The namespace comes first, before any thread exists, so every program
  // this one starts lives in it too.
  tegul::e2e::standin_problem = tegul::e2e::standin.start();
  int start_runs = 0, chat_runs = 0;
  bool calls = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--program" && i + 1 < argc) tegul::e2e::program_file = argv[++i];
    if (arg == "--beside" && i + 1 < argc) tegul::e2e::beside_file = argv[++i];
    const bool counted = i + 1 < argc && std::atoi(argv[i + 1]) > 0;
    if (arg == "start") start_runs = counted ? std::atoi(argv[++i]) : 3;
    if (arg == "chat") chat_runs = counted ? std::atoi(argv[++i]) : 3;
    if (arg == "calls") {
      calls = true;
      if (counted) tegul::e2e::call_count = std::atoi(argv[++i]);
    }
  }
  if (start_runs == 0 && chat_runs == 0 && !calls) start_runs = 3, calls = true;
  int result = 0;
  if (start_runs > 0) result |= tegul::e2e::run_start(start_runs);
  // The chat and call runs are tests of the programs' fixtures, each mode
  // run on its own.
  int gtest_argc = 1;
  ::testing::InitGoogleTest(&gtest_argc, argv);
  const auto run_tests = [](const char* filter, int repeat) {
    GTEST_FLAG_SET(filter, filter);
    GTEST_FLAG_SET(repeat, repeat);
    return RUN_ALL_TESTS();
  };
  if (chat_runs > 0) {
    std::printf("chat screen, light renderer, %d runs each, taken in turns:\n", chat_runs);
    result |= run_tests("ChatMemory.*", chat_runs);
    result |= tegul::e2e::report_chat();
  }
  if (calls) result |= run_tests("CallMemory.*", 1);
  tegul::e2e::standin.stop();
  return result;
}
