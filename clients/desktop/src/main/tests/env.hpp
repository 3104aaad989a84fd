#pragma once
// Test helpers: environment variables set for one scope, and a fresh folder
// under the system's temporary folder that is removed afterwards.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tegul::testing {

class ScopedEnv {
 public:
  // Each pair sets a variable; a none value unsets it.
  ScopedEnv(std::initializer_list<std::pair<const char*, std::optional<std::string>>> vars);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& file, const std::string& bytes);
std::optional<std::string> read_file(const std::filesystem::path& file);
// The permission bits of the entry itself (a link is not followed); 0 when there is none.
unsigned file_mode(const std::filesystem::path& path);

}  // namespace tegul::testing
