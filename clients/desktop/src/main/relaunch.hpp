#pragma once
// Starting the program again: a new process of the program's own file with
// the given arguments and the inherited environment with some variables set,
// not waited for.

#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tegul::startup {

struct EnvSetting {
  std::string name;
  std::string value;
};

// The environment `base` (NAME=value entries) with each setting in place of
// an entry of its name, or added at the end.
std::vector<std::string> environment_with(std::span<const std::string> base, std::span<const EnvSetting> settings);

// Starts `program` with `args` (those after the program's name) and this
// process's environment changed by `settings`. False when it did not start.
bool start_detached(const std::filesystem::path& program, std::span<const std::string> args,
                    std::span<const EnvSetting> settings);

}  // namespace tegul::startup
