/*
 * Works on folders and their entries through open descriptors instead of full paths. A folder is
 * opened first and checked afterwards on the descriptor, so the folder that passed is the one used
 * from then on, even if its path is later given to another. Names from callers must pass
 * plain_name before they reach the system, and errors come back as the errno of the call that
 * failed. Each PrivateDir owns its descriptor and closes it when destroyed.
 */
#include "media/private_dir.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tegul::media {
namespace {

namespace fs = std::filesystem;

// Call it right after the failed call: a close in between could overwrite errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

// The folder behind `fd` may be used: a folder, ours, closed to others.
std::error_code check_private(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return last_error();
  if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  // The mask 077 covers all rights of group and others: 0700 passes, while 0750 leaves 050 and is
  // refused.
  if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0) return std::make_error_code(std::errc::permission_denied);
  return {};
}

int open_folder_at(int at, const char* name) {
  // O_NOFOLLOW refuses a link in the last part of the name; links in earlier parts of a longer
  // path are still followed.
  return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

fs::file_time_type modified_time(const struct stat& st) {
  using namespace std::chrono;
  // The file clock may count from another epoch than the system clock, so the time goes through
  // from_sys.
  const auto since_epoch = seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec);
  const auto system = system_clock::time_point(duration_cast<system_clock::duration>(since_epoch));
  return fs::file_time_type::clock::from_sys(system);
}

PrivateDir::Entry entry_of(std::string name, const struct stat& st) {
  using Type = PrivateDir::Entry::Type;
  Type type = S_ISREG(st.st_mode) ? Type::file : S_ISDIR(st.st_mode) ? Type::folder : S_ISLNK(st.st_mode) ? Type::link : Type::other;
  return {std::move(name), type, static_cast<std::uint64_t>(st.st_size), modified_time(st)};
}

// Names in the folder behind `fd` (which stays open).
tl::expected<std::vector<std::string>, std::error_code> names_in(int fd) {
  // closedir also closes the descriptor it was given, so it gets a copy. The copy shares its read
  // position with `fd`, hence the rewind below: without it a second listing would start where the
  // first ended.
  const int copy = ::dup(fd);
  if (copy < 0) return tl::unexpected(last_error());
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    const std::error_code error = last_error();
    ::close(copy);
    return tl::unexpected(error);
  }
  ::rewinddir(dir);
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// Deletes depth first, since a folder must be empty before it can go. A link is not a folder to
// this stat, so the link itself is unlinked and its target stays.
std::error_code remove_at(int at, const std::string& name, int depth) {
  struct stat st {};
  if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return last_error();
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(at, name.c_str(), 0) == 0 ? std::error_code() : last_error();
  // Each level keeps a descriptor open and a call on the stack. The named entry is depth 0, so a
  // folder at depth 32 is still entered and one at 33 is refused.
  if (depth > 32) return std::make_error_code(std::errc::too_many_links);
  const int inner = open_folder_at(at, name.c_str());
  if (inner < 0) return last_error();
  std::error_code first;
  if (auto names = names_in(inner)) {
    for (const std::string& n : *names) {
      // One failure does not stop the rest; the first error is kept because it tells the cause,
      // where the final removal would just say the folder is not empty.
      if (auto e = remove_at(inner, n, depth + 1); e && !first) first = e;
    }
  } else {
    first = names.error();
  }
  ::close(inner);
  if (::unlinkat(at, name.c_str(), AT_REMOVEDIR) != 0 && !first) first = last_error();
  return first;
}

}  // namespace

bool plain_name(std::string_view name) {
  // A slash would lead out of the folder, and a NUL would cut the name short at c_str(), so the
  // name used would differ from the one checked.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

tl::expected<PrivateDir, std::error_code> PrivateDir::open(const fs::path& path, bool create) {
  if (create) {
    std::error_code ec;
    // A failure here is not reported on its own: the mkdir below then fails and gives the error.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    // A name already there is accepted for now; the open and check below decide whether it will
    // do. An existing folder's mode is not changed.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return tl::unexpected(last_error());
  }
  const int fd = open_folder_at(AT_FDCWD, path.c_str());
  if (fd < 0) return tl::unexpected(last_error());
  if (auto refused = check_private(fd)) {
    ::close(fd);
    return tl::unexpected(refused);
  }
  return PrivateDir(fd, path);
}

// The -1 left behind keeps the other object's destructor from closing the descriptor that moved
// here.
PrivateDir::PrivateDir(PrivateDir&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

PrivateDir& PrivateDir::operator=(PrivateDir&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

PrivateDir::~PrivateDir() {
  if (fd_ >= 0) ::close(fd_);
}

tl::expected<PrivateDir, std::error_code> PrivateDir::child(std::string_view name, bool create) const {
  if (!plain_name(name)) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  const std::string n(name);
  if (create && ::mkdirat(fd_, n.c_str(), 0700) != 0 && errno != EEXIST) return tl::unexpected(last_error());
  const int fd = open_folder_at(fd_, n.c_str());
  if (fd < 0) return tl::unexpected(last_error());
  if (auto refused = check_private(fd)) {
    ::close(fd);
    return tl::unexpected(refused);
  }
  // The joined path is for callers to read; work inside the child goes through its descriptor.
  return PrivateDir(fd, path_ / n);
}

tl::expected<std::vector<PrivateDir::Entry>, std::error_code> PrivateDir::list() const {
  auto names = names_in(fd_);
  if (!names) return tl::unexpected(names.error());
  std::vector<Entry> entries;
  entries.reserve(names->size());
  for (std::string& name : *names) {
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    entries.push_back(entry_of(std::move(name), st));
  }
  return entries;
}

tl::expected<PrivateDir::Entry, std::error_code> PrivateDir::stat(std::string_view name) const {
  if (!plain_name(name)) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  std::string n(name);
  struct stat st {};
  if (::fstatat(fd_, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return tl::unexpected(last_error());
  return entry_of(std::move(n), st);
}

tl::expected<int, std::error_code> PrivateDir::create_new(std::string_view name) const {
  if (!plain_name(name)) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  const std::string n(name);
  // With O_EXCL a name already taken fails, even by a dangling link, so nothing existing is opened
  // or cut short.
  const int fd = ::openat(fd_, n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return tl::unexpected(last_error());
  return fd;
}

tl::expected<int, std::error_code> PrivateDir::open_file(std::string_view name) const {
  if (!plain_name(name)) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  const std::string n(name);
  // Not blocking on a pipe planted under the name; a plain file reads alike.
  const int fd = ::openat(fd_, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return tl::unexpected(last_error());
  // Opening for reading also succeeds on a folder or a pipe, so the type is checked on the open
  // descriptor, where the name can no longer be swapped.
  struct stat st {};
  std::error_code refused;
  if (::fstat(fd, &st) != 0) refused = last_error();
  else if (!S_ISREG(st.st_mode)) refused = std::make_error_code(std::errc::invalid_argument);
  if (refused) {
    ::close(fd);
    return tl::unexpected(refused);
  }
  return fd;
}

std::error_code write_all(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    // A write may take part of the bytes: if 6 of 10 go in, the next round asks for the remaining
    // 4. An interrupted call is repeated, and empty input succeeds without a write.
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    done += static_cast<std::size_t>(wrote);
  }
  return {};
}

std::error_code PrivateDir::write_new(std::string_view name, std::string_view bytes) const {
  auto fd = create_new(name);
  if (!fd) return fd.error();
  std::error_code error = write_all(*fd, bytes);
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(*fd) != 0 && !error) error = last_error();
  // A half-written file is not left under the name. It is this call's own file, as a name already
  // taken returned above.
  if (error) ::unlinkat(fd_, std::string(name).c_str(), 0);
  return error;
}

std::error_code PrivateDir::rename(std::string_view from, std::string_view to) const {
  if (!plain_name(from) || !plain_name(to)) return std::make_error_code(std::errc::invalid_argument);
  const std::string f(from), t(to);
  // The replacement is atomic, so another reader finds either the old file or the new one under
  // `to`.
  return ::renameat(fd_, f.c_str(), fd_, t.c_str()) == 0 ? std::error_code() : last_error();
}

std::error_code PrivateDir::remove(std::string_view name) const {
  if (!plain_name(name)) return std::make_error_code(std::errc::invalid_argument);
  return remove_at(fd_, std::string(name), 0);
}

}  // namespace tegul::media
