/*
 * Reads machine facts and the process's own CPU, memory and disk figures from the text files under
 * /proc. Memory is reported as it stands, while CPU and disk figures are differences against
 * counters remembered from the last successful refresh. The first successful refresh therefore
 * only sets that baseline and reports zero for them. The baseline belongs to the object, so a
 * caller has to keep using the same one.
 */
#include "perf/system_info.hpp"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string_view>

#include <unistd.h>

namespace tegul::perf {
namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// "Key:   123 kB" lines of the /proc text files; the number, or none.
std::optional<std::uint64_t> field(const std::string& text, std::string_view name) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    // The colon must follow the name directly, so "Swap" does not match a "SwapPss:" line. The
    // size test comes first because it makes the index valid.
    if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
      std::uint64_t value = 0;
      std::istringstream in{std::string(line.substr(name.size() + 1))};
      if (in >> value) return value;
      return std::nullopt;
    }
    at = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> slurp(const char* path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ProcSystemInfo final : public SystemInfo {
 public:
  MachineInfo machine() override {
    MachineInfo info;
    if (auto cpuinfo = slurp("/proc/cpuinfo")) {
      std::istringstream lines(*cpuinfo);
      for (std::string line; std::getline(lines, line);) {
        std::string_view l(line);
        const auto colon = l.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trim(l.substr(0, colon));
        if (name == "processor") ++info.logical_cores;
        // The count is 1 only within the first processor's block, so later blocks cannot supply
        // the name.
        if (name == "model name" && info.logical_cores == 1 && info.cpu_model.empty()) {
          info.cpu_model = std::string(trim(l.substr(colon + 1)));
        }
      }
    }
    if (auto meminfo = slurp("/proc/meminfo")) {
      info.total_ram_bytes = field(*meminfo, "MemTotal").value_or(0) * 1024;
    }
    return info;
  }

  std::optional<ProcessFigures> refresh_process() override {
    auto stat = slurp("/proc/self/stat");
    auto status = slurp("/proc/self/status");
    // The failure returns come before the baseline is touched, so the next good refresh covers the
    // whole time since the last good one.
    if (!stat || !status) return std::nullopt;
    // The fields after the command name, which sits in parentheses.
    const auto close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // The search above runs from the end because the command name may itself contain a closing
    // parenthesis. The + 2 steps over it and the space behind it.
    std::istringstream rest(stat->substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) rest >> skip;  // state .. cmajflt
    std::uint64_t utime = 0, stime = 0;
    if (!(rest >> utime >> stime)) return std::nullopt;

    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t cpu_ticks = utime + stime;
    ProcessFigures f;
    if (have_baseline_) {
      const double wall = std::chrono::duration<double>(now - last_refresh_).count();
      const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
      if (wall > 0 && ticks > 0) {
        // Ticks become seconds, then a share of the elapsed time: 150 ticks at 100 a second over
        // one second give 150. The min keeps the unsigned difference from wrapping if the counter
        // reads lower.
        f.cpu_core_pct = static_cast<double>(cpu_ticks - std::min(cpu_ticks, last_cpu_ticks_)) / ticks / wall * 100.0;
      }
    }
    f.rss_bytes = field(*status, "VmRSS").value_or(0) * 1024;
    // Private memory: pages that only this process maps.
    if (auto rollup = slurp("/proc/self/smaps_rollup")) {
      f.private_bytes = (field(*rollup, "Private_Clean").value_or(0) + field(*rollup, "Private_Dirty").value_or(0) +
                         field(*rollup, "Swap").value_or(0)) * 1024;
    } else {
      // Without the rollup file, anonymous resident memory plus swap stands in for the private
      // pages.
      f.private_bytes = (field(*status, "RssAnon").value_or(0) + field(*status, "VmSwap").value_or(0)) * 1024;
    }
    // Starting from the old totals makes an unreadable file or a missing line count as no traffic
    // since the last refresh.
    std::uint64_t read = last_read_, written = last_write_;
    if (auto io = slurp("/proc/self/io")) {
      read = field(*io, "read_bytes").value_or(last_read_);
      written = field(*io, "write_bytes").value_or(last_write_);
    }
    if (have_baseline_) {
      f.read_bytes = read > last_read_ ? read - last_read_ : 0;
      f.write_bytes = written > last_write_ ? written - last_write_ : 0;
    }
    last_read_ = read;
    last_write_ = written;
    last_cpu_ticks_ = cpu_ticks;
    last_refresh_ = now;
    have_baseline_ = true;
    return f;
  }

 private:
  // False until a refresh succeeds; until then the remembered counters mean nothing.
  bool have_baseline_ = false;
  std::chrono::steady_clock::time_point last_refresh_;
  std::uint64_t last_cpu_ticks_ = 0;
  std::uint64_t last_read_ = 0;
  std::uint64_t last_write_ = 0;
};

}  // namespace

std::unique_ptr<SystemInfo> system_info() { return std::make_unique<ProcSystemInfo>(); }

}  // namespace tegul::perf
