#pragma once
// Folders that belong to this user alone, worked on through an open
// descriptor. A folder is opened only when it is a real folder (never a link),
// owned by this user and closed to group and others; everything inside is
// then named relative to that descriptor, and no link is ever followed, so
// another local user cannot point the program at someone else's files.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <tl/expected.hpp>

namespace tegul::media {

class PrivateDir {
 public:
  struct Entry {
    enum class Type : std::uint8_t { file, folder, link, other };
    std::string name;
    Type type = Type::other;
    std::uint64_t size = 0;
    std::filesystem::file_time_type modified;
  };

  // Opens the folder at `path`; with `create`, makes it first (mode 0700,
  // its parents as the system makes them) when it is missing.
  static tl::expected<PrivateDir, std::error_code> open(const std::filesystem::path& path, bool create);

  PrivateDir(PrivateDir&& other) noexcept;
  PrivateDir& operator=(PrivateDir&& other) noexcept;
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;
  ~PrivateDir();

  // A folder inside this one by the same rules; `name` is one plain name.
  tl::expected<PrivateDir, std::error_code> child(std::string_view name, bool create) const;

  const std::filesystem::path& path() const { return path_; }

  // The entries, links and folders included, as they are (nothing followed).
  tl::expected<std::vector<Entry>, std::error_code> list() const;
  // The entry's facts, without following a link.
  tl::expected<Entry, std::error_code> stat(std::string_view name) const;

  // Writes `bytes` to a new file (mode 0600); an existing name is an error.
  std::error_code write_new(std::string_view name, std::string_view bytes) const;
  // Opens a new file (mode 0600) for writing; an existing name is an error.
  // The descriptor is the caller's to close.
  tl::expected<int, std::error_code> create_new(std::string_view name) const;
  // Opens a plain file of this folder for reading, never through a link. The
  // descriptor is the caller's to close.
  tl::expected<int, std::error_code> open_file(std::string_view name) const;
  // Puts a file of this folder in the place of another name, replacing it.
  std::error_code rename(std::string_view from, std::string_view to) const;
  // Deletes a file or a link; a folder with everything in it, never leaving
  // it through a link.
  std::error_code remove(std::string_view name) const;

 private:
  PrivateDir(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
};

// A plain name: not empty, not "." or "..", without "/" or NUL.
bool plain_name(std::string_view name);

// Writes all of `bytes` to an open descriptor.
std::error_code write_all(int fd, std::string_view bytes);

}  // namespace tegul::media
