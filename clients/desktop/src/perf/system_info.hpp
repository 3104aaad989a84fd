#pragma once
// What the performance log learns about the machine and about its own
// process. The system form reads /proc; tests hand in their own figures.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tegul::perf {

struct MachineInfo {
  std::string cpu_model;           // brand text of the first processor, trimmed
  std::uint64_t logical_cores = 0; // 0 when none is listed
  std::uint64_t total_ram_bytes = 0;
};

// The own process since the previous refresh.
struct ProcessFigures {
  double cpu_core_pct = 0.0;  // of one logical processor, may exceed 100
  std::uint64_t rss_bytes = 0;
  std::uint64_t private_bytes = 0;
  std::uint64_t read_bytes = 0;   // read from storage since the previous refresh
  std::uint64_t write_bytes = 0;  // written to storage since the previous refresh
};

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  // Read once per run.
  virtual MachineInfo machine() = 0;
  // Refreshes the own process; none when it cannot be read. The first call
  // is the baseline of the CPU and disk figures.
  virtual std::optional<ProcessFigures> refresh_process() = 0;
};

// The running system's figures for the calling process.
std::unique_ptr<SystemInfo> system_info();

}  // namespace tegul::perf
