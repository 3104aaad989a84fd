#pragma once
// WebAssembly text turned into a module's bytes by the wabt package's
// wat2wasm, for the tests and the benchmarks.

#include <spawn.h>
#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

#include "env.hpp"

extern char** environ;

namespace tegul::plugins::testing {

inline std::optional<std::string> wat_to_wasm(const std::string& text) {
  tegul::testing::TempDir dir;
  const std::string in = (dir / "module.wat").string(), out = (dir / "module.wasm").string();
  tegul::testing::write_file(in, text);
  std::vector<std::string> args{"wat2wasm", in, "-o", out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, "wat2wasm", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return tegul::testing::read_file(out);
}

}  // namespace tegul::plugins::testing
