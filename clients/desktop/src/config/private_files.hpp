#pragma once
// Private files: what the program writes about its user (logs, crash
// reports, the pending invitation, downloaded media) goes into folders only
// this user may enter (0700, owned by the user, never a link) as files only
// this user may read (0600, never opened through a link).
//
// The descriptor functions allocate nothing and make only system calls that
// a signal handler may make, so the crash handler uses them as well.

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include <tl/expected.hpp>

namespace tegul::config {

// A file descriptor that closes itself.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle();
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Whether `dir` is already such a folder; changes nothing.
bool is_private_folder(const std::filesystem::path& dir);

// Opens `dir` as a folder descriptor without following a link. A missing
// folder is created 0700 (its missing parents too); an existing one must be a
// folder of this user and loses every right of group and others. -1 with
// errno set otherwise (ELOOP or ENOTDIR for a link, EPERM for another user's
// folder).
int private_folder_open(const char* dir) noexcept;

// Opens `name` (one path component) inside an open private folder, never
// through a link, with `flags` (O_WRONLY, O_CREAT, O_EXCL, O_TRUNC, O_APPEND,
// ...). A file it creates is 0600; an existing one must be a regular file of
// this user and loses every right of group and others. -1 with errno set
// otherwise.
int private_file_open(int folder, const char* name, int flags) noexcept;

// The same with paths and errors.
tl::expected<FileHandle, std::error_code> open_private_folder(const std::filesystem::path& dir);
tl::expected<FileHandle, std::error_code> open_private_file(const std::filesystem::path& file, int flags);

// Makes `dir` and its missing parents, every new one 0700, for a writer
// that keeps what it finds: folders already there keep their owner, mode
// and links. An error when `dir` is still no folder afterwards.
tl::expected<void, std::error_code> make_private_folders(const std::filesystem::path& dir);

// Writes `bytes` as the whole file in its private folder: a temporary sibling
// first, then a rename over the file, so a reader sees the old or the new
// content.
tl::expected<void, std::error_code> write_private_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tegul::config
