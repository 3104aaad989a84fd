/*
 * Starts a program with posix_spawn, hands its output to the test line by line or to a file, and
 * turns its end into an exit status and a short text. The process id doubles as the state: it is
 * positive until the program is reaped and -1 afterwards or when the start failed, which turns
 * later waits and signals into no-ops. Reaping goes through ended, so a status is recorded when it
 * is collected. run_program chains these steps for a command whose whole output is wanted.
 */
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <utility>
#include <thread>

extern char** environ;

namespace tegul::e2e {

namespace {

// The pointers lead into the strings themselves, so texts must stay alive and unchanged until the
// spawn; the closing null marks the end of argv and envp.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Names in unset match as prefixes, while names in env match only up to the "=": setting PATH
// drops the inherited PATH but leaves PATH_EXTRA alone.
bool left_out(const std::string& entry, const Child::Options& o) {
  for (const auto& name : o.unset)
    if (entry.starts_with(name)) return true;
  for (const auto& [name, value] : o.env)
    if (entry.starts_with(name + "=")) return true;
  return false;
}

}  // namespace

Child::Child(Options options) {
  std::vector<std::string> envp_text;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    if (!left_out(entry, options)) envp_text.push_back(std::move(entry));
  }
  for (const auto& [name, value] : options.env) envp_text.push_back(name + "=" + value);
  std::vector<char*> argv = pointers(options.argv);
  std::vector<char*> envp = pointers(envp_text);

  int fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.output_file) {
    const std::string path = options.output_file->string();
    posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Error output duplicates descriptor 1, so both streams append to one open file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else if (::pipe2(fds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  }
  if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up its writing end; while it stayed open, read_line would never see the
  // output end.
  if (fds[1] >= 0) ::close(fds[1]);
  output_ = fds[0];
}

Child::~Child() {
  stop(std::chrono::seconds(5));
  if (output_ >= 0) ::close(output_);
}

std::optional<std::string> Child::read_line(std::chrono::milliseconds within) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (true) {
    // Buffered lines go first, before the clock is looked at: one read of "a\nb\n" answers two
    // calls.
    if (auto at = buffer_.find('\n'); at != std::string::npos) {
      std::string line = buffer_.substr(0, at);
      buffer_.erase(0, at + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (output_ < 0 || left.count() <= 0) return std::nullopt;
    pollfd p{output_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(output_, chunk, sizeof chunk);
    if (n <= 0) {
      // The output ended: what is left is its last line.
      ::close(output_);
      // Later calls now return none at once, and the destructor has nothing left to close.
      output_ = -1;
      if (buffer_.empty()) return std::nullopt;
      return std::exchange(buffer_, {});
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool Child::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  // waitpid hands out the status once only, so it is recorded here.
  ended(status);
  return false;
}

void Child::ended(int status) {
  pid_ = -1;
  if (WIFEXITED(status))
    ended_how_ = "exit status " + std::to_string(WEXITSTATUS(status));
  else if (WIFSIGNALED(status))
    ended_how_ = "signal " + std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status)) + ")";
  else
    ended_how_ = "status " + std::to_string(status);
}

std::optional<int> Child::stop(std::chrono::milliseconds within) {
  if (pid_ <= 0) return std::nullopt;
  ::kill(pid_, SIGTERM);
  return wait(within);
}

std::optional<int> Child::wait(std::chrono::milliseconds within) {
  if (pid_ <= 0) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + within;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      ended(status);
      return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polling the child's end
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  ended(status);
  return std::nullopt;
}

std::optional<std::string> run_program(const std::vector<std::string>& argv) {
  Child child({argv, {}, {}, std::nullopt});
  if (!child.started()) return std::nullopt;
  // The output is drained before waiting, because a child that fills the pipe blocks until
  // somebody reads.
  std::string out;
  while (auto line = child.read_line(std::chrono::seconds(30))) out += *line + "\n";
  // The output closed: the program is ending.
  if (child.wait(std::chrono::seconds(30)) != 0) return std::nullopt;
  return out;
}

}  // namespace tegul::e2e
