// Opening the room library from the very bytes that were checked: the file
// is read once, its digest taken while the bytes go into a sealed file in
// memory, and only that in-memory copy is opened, so nothing can swap the
// file between the check and the load.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <spdlog/spdlog.h>

#include "calls/room_library/library.hpp"

namespace tegul::calls::room_library {
namespace {

// Far above any build of the library; a bigger file is refused unread.
constexpr std::uint64_t size_limit = std::uint64_t{512} << 20;

// Closes its descriptor at the end of the scope, which covers the many early returns of
// open_checked. It cannot be copied, as two owners would close the same number twice; a negative
// value is held but never closed.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// One write may take only part of the data, so it goes on from where the last one stopped. An
// interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from running
// for ever.
bool write_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Two digits for each byte, the high half first: 0x0f becomes "0f". The digits are lower-case
// because open_checked compares the result as text.
std::string hex(const unsigned char* bytes, unsigned length) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

}  // namespace

std::string_view pinned_sha256() { return TEGUL_ROOM_LIBRARY_SHA256; }

tl::expected<void*, LoadError> open_checked(const std::filesystem::path& file, std::string_view sha256, int flags) {
  // An empty path is not absolute either, so it ends here as `missing`.
  if (!file.is_absolute()) {
    spdlog::warn("room library refused: not an absolute path file={}", file.string());
    return tl::unexpected(LoadError::missing);
  }
  // From here on the file is reached through this descriptor, not its name, so putting another
  // file at that path does not change what is read.
  const Descriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    spdlog::warn("room library not found at {}", file.string());
    return tl::unexpected(LoadError::missing);
  }
  struct stat about {};
  if (::fstat(in.get(), &about) != 0 || !S_ISREG(about.st_mode) ||
      static_cast<std::uint64_t>(about.st_size) > size_limit) {
    spdlog::warn("room library refused: not a plain file of a library's size file={}", file.string());
    return tl::unexpected(LoadError::altered);
  }
  // Without MFD_ALLOW_SEALING the kernel would refuse the seals added further down.
  const Descriptor copy(::memfd_create("room-library", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (copy.get() < 0 || !digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
    spdlog::warn("room library did not load: no memory to check it in");
    return tl::unexpected(LoadError::unloadable);
  }
  std::vector<char> chunk(std::size_t{1} << 20);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(in.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      spdlog::warn("room library did not load: it could not be read file={}", file.string());
      return tl::unexpected(LoadError::unloadable);
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    // Counted again while reading, since the file can grow after its size was taken.
    if (total > size_limit) {
      spdlog::warn("room library refused: it grew while read file={}", file.string());
      return tl::unexpected(LoadError::altered);
    }
    const auto length = static_cast<std::size_t>(n);
    // The digest and the copy are fed from the same chunk, so the sum describes the very bytes
    // that will be loaded.
    if (EVP_DigestUpdate(digest.get(), chunk.data(), length) != 1 || !write_all(copy.get(), chunk.data(), length)) {
      spdlog::warn("room library did not load: its copy could not be made");
      return tl::unexpected(LoadError::unloadable);
    }
  }
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned sum_length = 0;
  if (EVP_DigestFinal_ex(digest.get(), sum, &sum_length) != 1) return tl::unexpected(LoadError::unloadable);
  if (hex(sum, sum_length) != sha256) {
    spdlog::warn("room library refused: its SHA-256 is not the one this build expects file={}", file.string());
    return tl::unexpected(LoadError::altered);
  }
  // Sealed, the copy cannot change any more, not even through this process.
  if (::fcntl(copy.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    spdlog::warn("room library did not load: its copy could not be sealed");
    return tl::unexpected(LoadError::unloadable);
  }
  // The copy has no path of its own, so dlopen is given its entry under /proc. `copy` must still
  // be open at this point; once the library is loaded, its mappings outlive the descriptor.
  const std::string opened = "/proc/self/fd/" + std::to_string(copy.get());
  void* handle = ::dlopen(opened.c_str(), flags);
  if (handle == nullptr) {
    // dlerror may return null, which must not reach the formatter as a string.
    const char* cause = ::dlerror();
    spdlog::warn("room library did not load: {}", cause ? cause : "?");
    return tl::unexpected(LoadError::unloadable);
  }
  return handle;
}

}  // namespace tegul::calls::room_library
