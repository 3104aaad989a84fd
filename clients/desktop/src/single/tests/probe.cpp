// Runs the single-instance check as start-up does. Prints "first" and stays
// until its standard input closes, printing "woken" for each wake; or prints
// "second" and exits with 3. "--hidden" starts it hidden.
#include <cstdio>
#include <string_view>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "single/instance.hpp"

int main(int argc, char** argv) {
  // Logs go to standard error: standard output is what the tests read.
  spdlog::set_default_logger(spdlog::stderr_color_mt("probe"));
  const bool hidden = argc > 1 && std::string_view(argv[1]) == "--hidden";
  const bool must_exit = tegul::single::single_instance_start(!hidden, [] {
    std::fputs("woken\n", stdout);
    std::fflush(stdout);
  });
  if (must_exit) {
    std::fputs("second\n", stdout);
    return 3;
  }
  std::fputs("first\n", stdout);
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
