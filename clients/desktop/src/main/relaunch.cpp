/*
 * Starts a program with a copy of this process's environment in which chosen variables are
 * replaced. The environment is first built as plain strings, then passed on as the pointer arrays
 * that posix_spawn takes.
 */
#include "main/relaunch.hpp"

#include <spawn.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace tegul::startup {

std::vector<std::string> environment_with(std::span<const std::string> base, std::span<const EnvSetting> settings) {
  std::vector<std::string> out;
  out.reserve(base.size() + settings.size());
  // Compares the name up to the equals sign, so a setting for "PATH" replaces "PATH=x" but leaves
  // "PATHS=x" alone.
  auto overridden = [&](const std::string& entry) {
    for (const EnvSetting& s : settings)
      if (entry.size() > s.name.size() && entry.starts_with(s.name) && entry[s.name.size()] == '=') return true;
    return false;
  };
  for (const std::string& entry : base)
    if (!overridden(entry)) out.push_back(entry);
  for (const EnvSetting& s : settings) out.push_back(s.name + "=" + s.value);
  return out;
}

bool start_detached(const std::filesystem::path& program, std::span<const std::string> args,
                    std::span<const EnvSetting> settings) {
  std::vector<std::string> base;
  for (char** e = environ; e && *e; ++e) base.emplace_back(*e);
  std::vector<std::string> env = environment_with(base, settings);

  std::string file = program.string();
  std::vector<std::string> argv_text;
  argv_text.reserve(args.size() + 1);
  argv_text.push_back(file);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  // These point into argv_text and env, which must not change or go away before the spawn; both
  // arrays end with a null pointer.
  std::vector<char*> argv, envp;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn returns the error number itself, so 0 means started.
  return ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0;
}

}  // namespace tegul::startup
