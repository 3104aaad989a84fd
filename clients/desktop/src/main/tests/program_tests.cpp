// Starts the built program in a child process with its own configuration and
// log folders and a short life, and reads what it logs.

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "display.hpp"
#include "env.hpp"
#include "main/relaunch.hpp"

extern char** environ;

namespace tegul::startup {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Outcome {
  int status = -1;      // the exit status, -1 when it did not exit normally
  std::string output;   // standard output and error of the program and of any program it started
};

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ProgramTest : public ::testing::Test {
 protected:
  testing::TempDir config, logs;

  struct Running {
    pid_t pid = 0;
    int output = -1;  // the read end of the program's standard output and error
  };

  // Starts the program with its own folders and instance; a short life
  // unless `long_lived`.
  Running start(std::vector<std::string> args, std::vector<EnvSetting> env, std::vector<std::string> unset = {},
                bool long_lived = false) {
    env.push_back({"TEGUL_CONFIG_DIR", config.path().string()});
    env.push_back({"TEGUL_LOG_DIR", logs.path().string()});
    if (!long_lived) env.push_back({"TEGUL_TEST_QUIT_AFTER_FIRST_FRAME", "1"});
    // An instance of its own, apart from any other copy of the program.
    env.push_back({"TEGUL_INSTANCE", "test" + std::to_string(::getpid())});
    std::vector<std::string> base;
    for (char** e = environ; *e; ++e) {
      std::string entry(*e);
      bool drop = entry.starts_with("TEGUL_") || entry.starts_with("SPDLOG_LEVEL=");
      for (const auto& name : unset) drop = drop || entry.starts_with(name + "=");
      if (!drop) base.push_back(entry);
    }
    std::vector<std::string> envp_text = environment_with(base, env);
    std::vector<std::string> argv_text{TEGUL_PROGRAM};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envp_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    Running r;
    const int spawned = ::posix_spawn(&r.pid, TEGUL_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    EXPECT_EQ(spawned, 0);
    r.output = fds[0];
    return r;
  }

  // Reads output until `until` shows in it, or to its end when `until` is
  // empty (the program and all it started closed it), within a minute.
  static void read_output(int fd, std::string& out, std::string_view until = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      if (!until.empty() && out.find(until) != std::string::npos) return;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return;
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }

  static Outcome finish(Running r, std::string output = {}) {
    Outcome out;
    out.output = std::move(output);
    read_output(r.output, out.output);
    ::close(r.output);
    int status = 0;
    if (::waitpid(r.pid, &status, 0) == r.pid && WIFEXITED(status)) out.status = WEXITSTATUS(status);
    return out;
  }

  // Takes what the program has written so far, without waiting.
  static void read_available(int fd, std::string& out) {
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return;
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Runs the program until it and everything it started closed their output.
  Outcome run(std::vector<std::string> args, std::vector<EnvSetting> env, std::vector<std::string> unset = {}) {
    return finish(start(std::move(args), std::move(env), std::move(unset)));
  }
};

constexpr const char* shown_without_tray = "bandeja tray_active=false start_hidden=false";
constexpr const char* gpu_fallback = "a GPU não respondeu; reabrindo no modo leve";

TEST_F(ProgramTest, StartsOnTheDisplayAndEndsWithSuccess) {
  NEEDS_X_DISPLAY();
  for (const char* mode : {"light", "rich"}) {
    const Outcome o = run({}, {{"TEGUL_GRAPHICS", mode}}, {"QT_QPA_PLATFORM"});
    EXPECT_EQ(o.status, 0) << mode << "\n" << o.output;
    EXPECT_THAT(o.output, HasSubstr(shown_without_tray)) << mode;
  }
}

// The performance log of a run, or nothing when the run wrote none.
std::optional<std::string> perf_log(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("perf-") && name.ends_with(".jsonl")) {
      std::ifstream in(entry.path());
      return std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return std::nullopt;
}

TEST_F(ProgramTest, TheFirstViewIsMeasuredInThePerformanceLog) {
  NEEDS_X_DISPLAY();
  const Outcome o = run({}, {{"TEGUL_GRAPHICS", "light"}}, {"QT_QPA_PLATFORM"});
  ASSERT_EQ(o.status, 0) << o.output;
  const auto log = perf_log(logs.path());
  ASSERT_TRUE(log) << "no perf-*.jsonl in the log folder";
  EXPECT_EQ(count(*log, "\"name\":\"startup_to_first_view\""), 1) << *log;
}

TEST_F(ProgramTest, TellsTheStartUpBenchItsFirstFrameAndThenItsFirstScreen) {
  NEEDS_X_DISPLAY();
  // A fresh start: the loading screen first, then the login screen.
  Running r = start({}, {{"TEGUL_GRAPHICS", "light"}, {"TEGUL_BENCH_FIRST_FRAME", "1"}, {"TEGUL_PERF", "0"},
                         {"TEGUL_API_URL", "http://127.0.0.1:9"}},
                    {"QT_QPA_PLATFORM"}, true);
  std::string output;
  read_output(r.output, output, "first_screen\n");
  ::kill(r.pid, SIGTERM);
  const Outcome o = finish(r, std::move(output));
  const auto frame = o.output.find("first_frame\n"), screen = o.output.find("first_screen\n");
  ASSERT_NE(frame, std::string::npos) << o.output;
  ASSERT_NE(screen, std::string::npos) << o.output;
  EXPECT_LT(frame, screen);
  EXPECT_EQ(count(o.output, "first_screen\n"), 1) << o.output;
}

TEST_F(ProgramTest, AnOffPerformanceLogWritesNothing) {
  const Outcome o = run({}, {{"TEGUL_GRAPHICS", "light"}, {"QT_QPA_PLATFORM", "offscreen"}, {"TEGUL_PERF", "off"}});
  ASSERT_EQ(o.status, 0) << o.output;
  EXPECT_FALSE(perf_log(logs.path()));
}

TEST_F(ProgramTest, StartsOnTheOffscreenPlatform) {
  const Outcome o = run({}, {{"TEGUL_GRAPHICS", "light"}, {"QT_QPA_PLATFORM", "offscreen"}});
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_THAT(o.output, HasSubstr(shown_without_tray));
  EXPECT_THAT(o.output, Not(HasSubstr(gpu_fallback)));
}

TEST_F(ProgramTest, KeepsTheInvitationOfItsCommandLineAndStartsHiddenOnlyWithATray) {
  const Outcome o = run({"--hidden", "https://tegul.app/convite/abcd2345"},
                        {{"TEGUL_GRAPHICS", "light"}, {"QT_QPA_PLATFORM", "offscreen"}});
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_EQ(testing::read_file(config / "convite-pendente.txt"), "ABCD2345");
  // Without a tray icon a hidden start would leave no way back to the window.
  EXPECT_THAT(o.output, HasSubstr(shown_without_tray));
}

TEST_F(ProgramTest, ARichRendererFailureSavesLightModeAndStartsAgainInLightMode) {
  const Outcome o = run({"--hidden"}, {{"TEGUL_TEST_FAIL_RENDERER", "rich"}, {"QT_QPA_PLATFORM", "offscreen"}});
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_EQ(count(o.output, gpu_fallback), 1) << o.output;
  // Both starts got as far as the tray; the second one ran to its end in light mode.
  EXPECT_EQ(count(o.output, "bandeja tray_active="), 2) << o.output;
  const auto saved = testing::read_file(config / "settings.json");
  ASSERT_TRUE(saved.has_value());
  EXPECT_THAT(*saved, HasSubstr(R"("graphics": "light")"));
}

TEST_F(ProgramTest, ALightRendererFailureEndsWithAFailureStatusAndNoRelaunch) {
  // "leve" wins over the rich setting, so the failure is one of light mode.
  const Outcome o = run({}, {{"TEGUL_GRAPHICS", "leve"}, {"TEGUL_TEST_FAIL_RENDERER", "light"},
                             {"QT_QPA_PLATFORM", "offscreen"}});
  EXPECT_NE(o.status, 0) << o.output;
  EXPECT_THAT(o.output, Not(HasSubstr(gpu_fallback)));
  // The tray comes after the first frame, which a failed renderer never shows.
  EXPECT_EQ(count(o.output, "bandeja tray_active="), 0) << o.output;
  EXPECT_FALSE(std::filesystem::exists(config / "settings.json"));
}

TEST_F(ProgramTest, ASecondStartLeavesItsInvitationAndEndsAtOnce) {
  const std::vector<EnvSetting> env{{"TEGUL_GRAPHICS", "light"}, {"QT_QPA_PLATFORM", "offscreen"}};
  Running first = start({}, env, {}, true);
  std::string first_output;
  read_output(first.output, first_output, "bandeja tray_active=");
  ASSERT_THAT(first_output, HasSubstr("bandeja tray_active=")) << first_output;

  // A hidden start wakes nobody; a normal one brings the first to the front,
  // which the first tells before it answers.
  constexpr const char* woken = "outra execução pediu para mostrar a janela";
  for (const char* extra : {"--tray", ""}) {
    std::vector<std::string> args{"tegul://convite/WXYZ2345"};
    if (*extra) args.push_back(extra);
    std::filesystem::remove(config / "convite-pendente.txt");
    const Outcome second = run(args, env);
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_THAT(second.output, Not(HasSubstr("bandeja tray_active="))) << "the second start stops before the tray";
    EXPECT_EQ(testing::read_file(config / "convite-pendente.txt"), "WXYZ2345") << extra;
    read_available(first.output, first_output);
    EXPECT_EQ(count(first_output, woken), *extra ? 0 : 1) << extra << "\n" << first_output;
  }

  ::kill(first.pid, SIGTERM);
  finish(first, std::move(first_output));
}

// The sections of a program file, each with a copy of its bytes (none for a
// section that takes no room in the file).
struct Section {
  Elf64_Shdr header;
  std::string bytes;
};
std::vector<Section> read_sections(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto at = [&]<typename T>(std::size_t offset, T& value) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return true;
  };
  std::vector<Section> sections;
  Elf64_Ehdr header{};
  if (!at(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return sections;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    Section section{};
    if (!at(header.e_shoff + i * sizeof(Elf64_Shdr), section.header)) continue;
    const auto& h = section.header;
    if (h.sh_type != SHT_NOBITS && h.sh_offset <= bytes.size() && bytes.size() - h.sh_offset >= h.sh_size) {
      section.bytes = bytes.substr(h.sh_offset, h.sh_size);
    }
    sections.push_back(std::move(section));
  }
  return sections;
}

// The libraries a program file names for the loader to open with it.
std::vector<std::string> needed_libraries(const std::string& file) {
  const std::vector<Section> sections = read_sections(file);
  std::vector<std::string> names;
  for (const Section& section : sections) {
    if (section.header.sh_type != SHT_DYNAMIC || section.header.sh_link >= sections.size()) continue;
    const std::string& strings = sections[section.header.sh_link].bytes;
    for (std::size_t d = 0; d + sizeof(Elf64_Dyn) <= section.bytes.size(); d += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      std::memcpy(&entry, section.bytes.data() + d, sizeof entry);
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.size()) {
        names.emplace_back(strings.c_str() + entry.d_un.d_val);
      }
    }
  }
  return names;
}

// The program and what it opens beside it name no file of the build's
// folders: they keep nothing of the build's in what they load at run time
// (debugging sections aside, which are never loaded). The room library is
// installed beside them.
TEST(ProgramFile, LoadsNothingByAPathOfTheBuild) {
  const auto folder = std::filesystem::path(TEGUL_PROGRAM).parent_path();
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "room-library.node")) << "scripts/setup fetches it";
  for (const char* file :
       {"tegul", "tegul_video.so", "tegul_background.so", "tegul_room.so", "libtegul_napi_stand_ins.so", "tk_rich.so"}) {
    const std::vector<Section> sections = read_sections((folder / file).string());
    ASSERT_FALSE(sections.empty()) << file;
    for (const Section& section : sections) {
      if ((section.header.sh_flags & SHF_ALLOC) == 0) continue;
      EXPECT_EQ(section.bytes.find(TEGUL_SOURCE_DIR), std::string::npos) << file;
    }
  }
}

// FFmpeg, OpenCV, protobuf, Qt's OpenGL library and all they pull in stay
// out of the start: the modules beside the program bring them on first use.
TEST(ProgramFile, StartsWithoutTheLibrariesOfItsModulesAndHasThemBeside) {
  struct Case {
    const char* module;
    std::vector<std::string> kept_out;  // beginnings of library names
    const char* module_needs;
  };
  const Case cases[] = {
      {"tegul_video.so", {"libav", "libsw"}, "libavcodec.so"},
      {"tegul_background.so", {"libopencv", "libtbb", "liblapack", "libblas"}, "libopencv_dnn.so"},
      {"tegul_room.so", {"libprotobuf"}, "libprotobuf.so"},
      {"tk_rich.so", {"libQt6OpenGL"}, "libQt6OpenGL.so"},
  };
  const auto needed = needed_libraries(TEGUL_PROGRAM);
  EXPECT_THAT(needed, ::testing::Contains(::testing::StartsWith("libQt6Core.so")));
  for (const auto& c : cases) {
    for (const auto& name : needed) {
      for (const auto& prefix : c.kept_out) EXPECT_NE(name.rfind(prefix, 0), 0u) << name;
    }
    const auto module = std::filesystem::path(TEGUL_PROGRAM).parent_path() / c.module;
    EXPECT_THAT(needed_libraries(module.string()), ::testing::Contains(::testing::StartsWith(c.module_needs)))
        << c.module;
  }
}

}  // namespace
}  // namespace tegul::startup
