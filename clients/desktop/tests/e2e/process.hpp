#pragma once
// Child programs for the tests that drive the real client: started with an
// environment of the test's choosing, their output read line by line or kept
// in a file, ended on request or when the test ends.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tegul::e2e {

class Child {
 public:
  struct Options {
    std::vector<std::string> argv;  // the program first
    std::vector<std::pair<std::string, std::string>> env;  // set over the test's own environment
    std::vector<std::string> unset;  // names and prefixes ("TEGUL_") left out of it
    // Where standard output and error go; none: a pipe read_line reads.
    std::optional<std::filesystem::path> output_file;
  };
  explicit Child(Options options);
  ~Child();  // ends the program if it still runs
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // False once the program has ended, by itself or by a signal.
  bool running();
  // The next line of output, within the time given (the last one may end
  // without a line break).
  std::optional<std::string> read_line(std::chrono::milliseconds within);
  // Asks the program to end (SIGTERM), waits for it, and kills it after the
  // time given; its exit status, or none when it had to be killed.
  std::optional<int> stop(std::chrono::milliseconds within = std::chrono::seconds(10));
  // Waits for the program to end by itself, and kills it after the time given.
  std::optional<int> wait(std::chrono::milliseconds within);
  // How the program ended ("exit status 1", "signal 6 (Aborted)"), once it
  // has; empty while it runs.
  const std::string& ended_how() const { return ended_how_; }

 private:
  void ended(int status);

  pid_t pid_ = -1;
  std::string ended_how_;
  int output_ = -1;
  std::string buffer_;
};

// Runs a program to its end and gives its standard output (none when it
// failed to start or ended with a failure status).
std::optional<std::string> run_program(const std::vector<std::string>& argv);

}  // namespace tegul::e2e
