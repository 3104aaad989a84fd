#pragma once
// Crash reports: when the program dies of a fatal signal, an uncaught
// exception or one of its own fatal errors, a four-line report is written to
// the log folder before the process ends as it would have:
//
//   Tegul {version} caiu em {stamp}
//   thread: {name}
//   lugar: {file}:{line}
//   motivo: {message}
//
// named "crash-{stamp}.txt" with the local time as "%Y%m%d-%H%M%S". Only the
// ten newest reports are kept. The writer uses only async-signal-safe calls:
// no allocation, no locks, no stdio.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tegul::startup {

inline constexpr std::size_t crash_keep = 10;

// Gives the full name of the calling thread, "" when it has none; must be
// async-signal-safe (the named-thread registry's reader is).
using ThreadNameSource = const char* (*)() noexcept;

// Installs the handlers of fatal signals and std::terminate with the log
// folder of log_dir(). Without a log folder nothing is installed (false).
// Without a name source every thread counts as unnamed.
bool install_crash_hook(ThreadNameSource thread_name = nullptr);
// The same with a given folder (created on the first crash).
void install_crash_hook_in(const std::filesystem::path& log_folder, ThreadNameSource thread_name = nullptr);

// Where a call was written, as std::source_location tells it, from the
// compiler built-ins that both compilers the program builds with offer.
struct CallSite {
  const char* file = "?";
  unsigned line = 0;
  static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

// A fatal internal error: writes the report with the caller's place and the
// message, then aborts.
[[noreturn]] void fatal(std::string_view message, CallSite where = CallSite::current());

struct CrashInfo {
  const char* thread = "";   // "" or null: "sem nome"
  const char* file = "?";
  unsigned long line = 0;
  std::string_view message;  // empty data(): "(sem texto)"
};

// Writes one report into the installed folder and keeps the newest ten;
// every failure is skipped silently. Async-signal-safe.
void crash_report_write(const CrashInfo& info) noexcept;

// The names that are crash reports: "crash-" ... ".txt", in their order.
std::vector<std::string> crash_file_names_retain(std::vector<std::string> names);

}  // namespace tegul::startup
