// From process start to the login screen's first frame, and the resident
// memory 5 s after start, in light graphics. Runs the real program a few
// times with a fresh configuration folder (so it shows the login screen) and
// prints the figures. Needs a display: run it under Xvfb.
//
//   xvfb-run -a login_start_bench [runs]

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
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program; run_once copies the list to build the child's
// environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// An empty figure means it could not be measured, and main then leaves it out of the median rather
// than counting it as zero.
struct Run {
  std::optional<double> first_frame_ms;
  std::optional<long> rss_kib;
};

// The resident set of a process in KiB, from /proc.
std::optional<long> resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  // Also reached for a process that has exited but was not waited for yet: its status has no VmRSS
  // line.
  return std::nullopt;
}

// Waits for the line "first_frame" on the pipe, at most `limit`.
bool wait_first_frame(int fd, std::chrono::milliseconds limit) {
  // Gathers everything read so far, because one read may end inside the marker, as in "first_fr"
  // and then "ame\n".
  std::string seen;
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    // Worked out anew each round, so other output from the program cannot stretch the limit. It is
    // clamped to 0 below because poll takes a negative timeout as no limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find("first_frame\n") != std::string::npos) return true;
  }
  return false;
}

Run run_once(const std::string& program, int index) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tegul-start-bench-" + std::to_string(getpid()) + "-" + std::to_string(index));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "runtime");
  std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  const std::vector<std::string> ours = {
      "TEGUL_GRAPHICS=light",
      "TEGUL_BENCH_FIRST_FRAME=1",
      "TEGUL_PERF=0",
      "TEGUL_CONFIG_DIR=" + (dir / "config").string(),
      "TEGUL_LOG_DIR=" + (dir / "logs").string(),
      "TEGUL_INSTANCE=bench-" + std::to_string(getpid()) + "-" + std::to_string(index),
      "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
      "TEGUL_API_URL=http://127.0.0.1:9"};
  env.insert(env.end(), ours.begin(), ours.end());
  // These pointers lead into the strings of env, so env must not change or go away before the
  // spawn.
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  // Taken before the spawn, so that creating the process counts towards the first frame.
  const auto started = Clock::now();
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this end open, a child that died early would give no end of file, and
  // wait_first_frame would sit out its 20 s.
  close(out[1]);
  Run run;
  if (spawned == 0) {
    if (wait_first_frame(out[0], std::chrono::seconds(20)))
      run.first_frame_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    // Counts from the start, not from the frame: a frame at 400 ms leaves about 4.6 s to sleep,
    // and one after 5 s leaves none.
    std::this_thread::sleep_until(started + std::chrono::seconds(5));
    run.rss_kib = resident_kib(pid);
    kill(pid, SIGTERM);
    int status = 0;
    // The child must have ended before its folder is removed below; waiting also reaps it.
    waitpid(pid, &status, 0);
  }
  close(out[0]);
  std::filesystem::remove_all(dir);
  return run;
}

// Sorts its own copy. An even count gives the upper of the two middle values: 100, 120, 140, 160
// gives 140.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // atoi turns text that is no number into 0, which max raises to one run.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string program = TEGUL_PROGRAM;
  std::vector<double> frames, rss;
  for (int i = 0; i < runs; ++i) {
    const Run r = run_once(program, i);
    std::printf("run %d: first frame %s ms, resident %s MiB\n", i + 1,
                r.first_frame_ms ? std::to_string(*r.first_frame_ms).c_str() : "none",
                r.rss_kib ? std::to_string(*r.rss_kib / 1024.0).c_str() : "none");
    if (r.first_frame_ms) frames.push_back(*r.first_frame_ms);
    if (r.rss_kib) rss.push_back(*r.rss_kib / 1024.0);
  }
  std::printf("median over %d runs: start to first frame %.1f ms (goal 250), resident at 5 s %.1f MiB (goal 60)\n",
              runs, median(frames), median(rss));
  return frames.empty() ? 1 : 0;
}
