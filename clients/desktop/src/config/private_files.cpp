/*
 * Opens, creates and writes files and folders that only the current user may reach. On POSIX
 * systems the opening functions end in kept_private, which checks the open descriptor and narrows
 * its rights, and files are then opened relative to their folder's descriptor. Writing goes to a
 * temporary file that is renamed over the target. On Windows the descriptor functions report that
 * they are not supported, and writing uses a plain stream.
 */
#include "config/private_files.hpp"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tegul::config {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    // The other handle is emptied first, its descriptor moves into this one, and the old
    // descriptor lands in gone, which closes it at the end of the block.
    FileHandle gone(std::exchange(fd_, std::exchange(other.fd_, -1)));
  }
  return *this;
}

#if defined(_WIN32)

// The opening functions of this branch all fail, so they hand out no descriptor to close.
FileHandle::~FileHandle() = default;

bool is_private_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  // A symbolic link to a folder does not count, since its own status is read.
  return std::filesystem::is_directory(std::filesystem::symlink_status(dir, ec));
}

int private_folder_open(const char*) noexcept {
  errno = ENOSYS;
  return -1;
}

int private_file_open(int, const char*, int) noexcept {
  errno = ENOSYS;
  return -1;
}

tl::expected<FileHandle, std::error_code> open_private_folder(const std::filesystem::path&) {
  return tl::unexpected(std::make_error_code(std::errc::function_not_supported));
}

tl::expected<FileHandle, std::error_code> open_private_file(const std::filesystem::path&, int) {
  return tl::unexpected(std::make_error_code(std::errc::function_not_supported));
}

tl::expected<void, std::error_code> make_private_folders(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return tl::unexpected(ec);
  return {};
}

// The user's profile folders are private on this system already.
tl::expected<void, std::error_code> write_private_file(const std::filesystem::path& file, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return tl::unexpected(ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // A failed open, write or close each leaves the stream in a failed state, so this one check
  // covers all three.
  if (!out) return tl::unexpected(std::make_error_code(std::errc::io_error));
  return {};
}

#else

namespace {

// Counts the terminating zero, so the longest accepted path has 4095 bytes.
constexpr std::size_t path_capacity = 4096;

// Keeps errno across a clean-up call.
void close_keeping_errno(int fd) noexcept {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

int open_folder(const char* dir) noexcept { return ::open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

// mkdir -p with 0700 for every folder it makes; the last one too.
void make_folders(const char* dir) noexcept {
  char path[path_capacity];
  const std::size_t size = std::strlen(dir);
  if (size == 0 || size >= path_capacity) return;
  std::memcpy(path, dir, size + 1);
  // Starting at 1 keeps the leading slash of an absolute path from being cut to an empty text:
  // "/a/b" makes "/a", then "/a/b".
  for (std::size_t i = 1; i <= size; ++i) {
    if (i == size || path[i] == '/') {
      const char saved = path[i];
      // The path is cut here for one mkdir and then restored. Its failures are ignored, an
      // existing folder among them; callers learn the outcome by opening or examining the folder.
      path[i] = '\0';
      ::mkdir(path, 0700);
      path[i] = saved;
    }
  }
}

std::error_code last_error() { return {errno, std::system_category()}; }

// Keeps an open descriptor when it is of the kind asked for (S_IFDIR or
// S_IFREG) and this user's, with every right of group and others taken away;
// else closes it: -1 with errno set.
int kept_private(int fd, mode_t kind) noexcept {
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    close_keeping_errno(fd);
    return -1;
  }
  // The checks use the descriptor rather than the path, so they concern the file actually opened
  // even if its name changes meanwhile.
  if ((st.st_mode & S_IFMT) != kind || st.st_uid != ::geteuid()) {
    ::close(fd);
    // Set after the close, which may change errno.
    errno = (st.st_mode & S_IFMT) != kind ? EINVAL : EPERM;
    return -1;
  }
  // Owner and special bits stay: 0755 becomes 0700 and 0644 becomes 0600.
  if ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 07700) != 0) {
    close_keeping_errno(fd);
    return -1;
  }
  return fd;
}

}  // namespace

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

bool is_private_folder(const std::filesystem::path& dir) {
  struct stat st {};
  // lstat does not follow a link, so a link to a private folder gives false. Nothing is changed
  // here, unlike in private_folder_open.
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

int private_folder_open(const char* dir) noexcept {
  if (dir == nullptr || dir[0] == '\0') {
    errno = ENOENT;
    return -1;
  }
  int fd = open_folder(dir);
  // Folders are made only when the path is missing; other failures pass through kept_private with
  // their errno.
  if (fd < 0 && errno == ENOENT) {
    make_folders(dir);
    fd = open_folder(dir);
  }
  return kept_private(fd, S_IFDIR);
}

int private_file_open(int folder, const char* name, int flags) noexcept {
  // The name must be a single path component, so a slash cannot lead the open into another folder.
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr) {
    errno = EINVAL;
    return -1;
  }
  // The mode 0600 applies only when the flags create the file; an existing file is narrowed by
  // kept_private.
  return kept_private(::openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC, 0600), S_IFREG);
}

tl::expected<FileHandle, std::error_code> open_private_folder(const std::filesystem::path& dir) {
  // The parent path of a bare file name is empty and stands for the current folder, whose rights
  // are then narrowed like any other's.
  const std::string text = dir.empty() ? std::string(".") : dir.string();
  if (text.size() >= path_capacity) return tl::unexpected(std::make_error_code(std::errc::filename_too_long));
  FileHandle folder(private_folder_open(text.c_str()));
  if (!folder) return tl::unexpected(last_error());
  return folder;
}

tl::expected<FileHandle, std::error_code> open_private_file(const std::filesystem::path& file, int flags) {
  auto folder = open_private_folder(file.parent_path());
  if (!folder) return tl::unexpected(folder.error());
  FileHandle opened(private_file_open(folder->get(), file.filename().c_str(), flags));
  // The folder's descriptor closes on return; the opened file does not depend on it.
  if (!opened) return tl::unexpected(last_error());
  return opened;
}

tl::expected<void, std::error_code> make_private_folders(const std::filesystem::path& dir) {
  const std::string text = dir.empty() ? std::string(".") : dir.string();
  if (text.size() >= path_capacity) return tl::unexpected(std::make_error_code(std::errc::filename_too_long));
  make_folders(text.c_str());
  struct stat st {};
  // make_folders reports nothing, so the result is judged here. stat follows links, so a link to a
  // folder is accepted, and the rights of an existing folder are left as they are.
  if (::stat(text.c_str(), &st) != 0) return tl::unexpected(last_error());
  if (!S_ISDIR(st.st_mode)) return tl::unexpected(std::make_error_code(std::errc::not_a_directory));
  return {};
}

tl::expected<void, std::error_code> write_private_file(const std::filesystem::path& file, std::string_view bytes) {
  auto folder = open_private_folder(file.parent_path());
  if (!folder) return tl::unexpected(folder.error());
  const std::string name = file.filename().string();
  const std::string temp = name + ".tmp";
  // Whatever lies at the temporary name (a link among them) goes first.
  ::unlinkat(folder->get(), temp.c_str(), 0);
  // O_EXCL makes the open fail if something has taken the temporary name again since the unlink.
  FileHandle out(private_file_open(folder->get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL));
  if (!out) return tl::unexpected(last_error());
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(out.get(), bytes.data() + done, bytes.size() - done);
    // An interrupted write is repeated from the same offset; a partial one continues after the
    // bytes already written.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The error is saved before unlinkat can overwrite errno.
      const std::error_code ec = last_error();
      ::unlinkat(folder->get(), temp.c_str(), 0);
      return tl::unexpected(ec);
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on
  // incomplete content. release takes the descriptor out of the handle so that the result of close
  // can be checked without a second close. Until the rename succeeds, the earlier file stays
  // intact.
  if (::fsync(out.get()) != 0 || ::close(out.release()) != 0 ||
      ::renameat(folder->get(), temp.c_str(), folder->get(), name.c_str()) != 0) {
    const std::error_code ec = last_error();
    ::unlinkat(folder->get(), temp.c_str(), 0);
    return tl::unexpected(ec);
  }
  return {};
}

#endif

}  // namespace tegul::config
