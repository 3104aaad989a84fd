/*
 * Checks crash reports made in two ways: written directly in the test process, or left behind by a
 * child process that dies inside EXPECT_EXIT. Either way the hook is first installed for a folder,
 * and what it left there is read back from disk. The folder is how a dead child's report reaches
 * the test, so tests that need the lines go through report_lines, which expects exactly one report
 * in it.
 */
#include <csignal>
#include <ctime>
#include <regex>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "env.hpp"
#include "main/crash.hpp"

namespace tegul::startup {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Directory order is unspecified, so the names are sorted; their fixed-width stamps then put the
// oldest report first. The folder must exist, as directory_iterator throws otherwise.
std::vector<std::string> reports(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return crash_file_names_retain(names);
}

// The one report in the folder, as its four lines.
std::vector<std::string> report_lines(const std::filesystem::path& folder) {
  auto names = reports(folder);
  EXPECT_EQ(names.size(), 1u);
  // EXPECT_EQ does not stop the function, so this return keeps names[0] from being read in an
  // empty list.
  if (names.empty()) return {};
  auto text = read_file(folder / names[0]);
  std::vector<std::string> lines;
  std::string line;
  for (char c : text.value_or("")) {
    if (c == '\n') { lines.push_back(line); line.clear(); } else { line.push_back(c); }
  }
  // Whatever follows the last line feed is still in `line` here and would be missing from the
  // result.
  EXPECT_TRUE(line.empty()) << "the report ends with a line feed";
  // The stamp in the name and in the first line is the same local time.
  std::smatch m;
  EXPECT_TRUE(std::regex_match(names[0], m, std::regex(R"(crash-(\d{8}-\d{6})\.txt)"))) << names[0];
  if (!lines.empty()) {
    EXPECT_EQ(lines[0], "Tegul 0.2.6 caiu em " + m[1].str());
  }
  return lines;
}

// A fatal error outside any macro: compilers count the lines of a call
// inside a macro's arguments differently.
[[noreturn]] void stop_the_loop() { fatal("não foi possível iniciar o laço"); }
constexpr unsigned stop_the_loop_line = __LINE__ - 1;

// Sources of the thread name handed to the hook: reports made with this one say "tegul-fundo",
// those made with unnamed say "sem nome".
const char* named() noexcept { return "tegul-fundo"; }
const char* unnamed() noexcept { return ""; }

class CrashReport : public ::testing::Test {
 protected:
  // The "fast" style forks the running test, so the child writes into the same `logs` folder. The
  // "threadsafe" style would run the test anew in the child, with another TempDir, and the parent
  // would find no report.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
  TempDir dir;
  // Built from `dir`, which must stay declared above it. None of these folders exist yet, so a
  // report can only appear if they are created on the way.
  std::filesystem::path logs = dir / "not/yet/there";
};

TEST_F(CrashReport, FormatOfADirectWrite) {
  install_crash_hook_in(logs, unnamed);
  crash_report_write({"", "src/x.cpp", 42, "linha um\nlinha dois"});
  auto lines = report_lines(logs);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "thread: sem nome");
  EXPECT_EQ(lines[2], "lugar: src/x.cpp:42");
  EXPECT_EQ(lines[3], "motivo: linha um");  // a message's own line breaks stay
  EXPECT_EQ(lines[4], "linha dois");
}

TEST_F(CrashReport, ReportsAreTheUsersAloneAndNeverWrittenThroughALink) {
  install_crash_hook_in(logs, unnamed);
  crash_report_write({"", "f", 1, "m"});
  auto names = reports(logs);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(testing::file_mode(logs / names[0]), 0600u);
  EXPECT_EQ(testing::file_mode(logs), 0700u);

  // Links at every name the next seconds could give point at another file.
  std::filesystem::remove(logs / names[0]);
  write_file(dir / "victim", "meu");
  const std::time_t now = std::time(nullptr);
  // Seven names, from one second back to five ahead. The first report had to be deleted before
  // this, since its name can be among them and create_symlink throws where an entry exists.
  for (std::time_t t = now - 1; t <= now + 5; ++t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    char name[64];
    std::strftime(name, sizeof name, "crash-%Y%m%d-%H%M%S.txt", &local);
    std::filesystem::create_symlink(dir / "victim", logs / name);
  }
  crash_report_write({"", "f", 1, "m"});
  EXPECT_EQ(read_file(dir / "victim"), "meu");
}

TEST_F(CrashReport, KeepsTheTenNewest) {
  std::vector<std::string> old;
  // Days 10 to 20 keep two digits, so name order is date order. With the new report there are
  // twelve, and keeping ten removes days 10 and 11, which leaves old[2], day 12, in front.
  for (int i = 0; i < 11; ++i) old.push_back("crash-200001" + std::to_string(10 + i) + "-000000.txt");
  for (const auto& n : old) write_file(logs / n, "x");
  // Each of these resembles a report only in part, by its prefix, stamp or extension, so it must
  // neither be deleted nor count towards the ten.
  for (const char* other : {"crash-20000101-000000.log", "perf-20000101-000000.jsonl", "notes.txt"}) {
    write_file(logs / other, "x");
  }
  install_crash_hook_in(logs, unnamed);
  crash_report_write({"", "f", 1, "m"});
  auto left = reports(logs);
  ASSERT_EQ(left.size(), 10u);
  // The two smallest old names went; the new report, the greatest, stayed.
  EXPECT_EQ(left.front(), old[2]);
  EXPECT_GT(left.back(), old.back());
  for (const char* other : {"crash-20000101-000000.log", "perf-20000101-000000.jsonl", "notes.txt"}) {
    EXPECT_TRUE(std::filesystem::exists(logs / other)) << other;
  }
}

TEST_F(CrashReport, ASegmentationFaultLeavesAReportAndStillKills) {
  // The volatile pointer and target keep the compiler from dropping the write to null.
  // KilledBySignal(SIGSEGV) requires that the process still dies of the original signal after
  // reporting, not by a normal exit.
  EXPECT_EXIT(
      {
        install_crash_hook_in(logs, named);
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  auto lines = report_lines(logs);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "thread: tegul-fundo");
  // A signal brings no source position, so the place is a hexadecimal address and the line number
  // is 0.
  EXPECT_THAT(lines[2], ::testing::MatchesRegex("lugar: .*0x[0-9a-f]+:0"));
  EXPECT_EQ(lines[3], "motivo: sinal SIGSEGV");
}

[[noreturn]] void raise_error() { throw std::runtime_error("estado impossível: 3"); }
// An exception that tries to leave a noexcept function ends in std::terminate, which is how the
// hook gets to see it.
void throws_through_noexcept() noexcept { raise_error(); }

TEST_F(CrashReport, AnUncaughtExceptionGivesItsText) {
  // The last argument is matched against the child's standard error, so the text must be printed
  // there as well as saved in the report.
  EXPECT_EXIT(
      {
        install_crash_hook_in(logs, unnamed);
        std::thread([] { throws_through_noexcept(); }).join();
      },
      ::testing::KilledBySignal(SIGABRT), "estado impossível");
  auto lines = report_lines(logs);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "thread: sem nome");
  EXPECT_EQ(lines[3], "motivo: estado impossível: 3");
}

TEST_F(CrashReport, AnExceptionWithoutTextAndAFatalError) {
  EXPECT_EXIT(
      {
        install_crash_hook_in(logs, unnamed);
        std::set_terminate(std::get_terminate());
        try {
          throw 7;
        } catch (...) {
          // Called inside the handler, so the int is still the current exception when the
          // terminate handler runs. An int has no what(), hence the "(sem texto)" expected below.
          std::terminate();
        }
      },
      ::testing::KilledBySignal(SIGABRT), "");
  auto lines = report_lines(logs);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "motivo: (sem texto)");

  // Without this the first report could still be there beside the second, and report_lines accepts
  // only one.
  std::filesystem::remove_all(logs);
  EXPECT_EXIT(
      {
        install_crash_hook_in(logs, named);
        stop_the_loop();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  lines = report_lines(logs);
  ASSERT_EQ(lines.size(), 4u);
  // stop_the_loop_line is __LINE__ - 1 taken directly below stop_the_loop, so no line, not even a
  // comment, may come between the two.
  EXPECT_THAT(lines[2], ::testing::EndsWith("crash_tests.cpp:" + std::to_string(stop_the_loop_line)));
  EXPECT_EQ(lines[3], "motivo: não foi possível iniciar o laço");
}

}  // namespace
}  // namespace tegul::startup
