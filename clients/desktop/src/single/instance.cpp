#include "single/instance.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include "config/private_files.hpp"
#include "config/text.hpp"
#include "threads/names.hpp"
#include "tray/desktop_events.hpp"

namespace tegul::single {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds ack_wait{2500};
constexpr std::chrono::milliseconds retry_pause{20};
constexpr char wake_byte = 'S';
constexpr char ack_byte = 'A';

spdlog::logger& log() {
  static auto logger = spdlog::default_logger()->clone("tegul::tray::system::single");
  return *logger;
}

std::string errno_text(int error) { return std::error_code(error, std::system_category()).message(); }

// The process-wide slot: the descriptor of the lock file this process holds.
struct Slot {
  std::mutex lock;
  int fd = -1;
};
Slot& slot() {
  static Slot s;
  return s;
}

std::optional<fs::path> names_path(const std::string& name) {
  auto dir = runtime_dir();
  if (!dir) return std::nullopt;
  return *dir / name;
}

WakeHandler or_default(WakeHandler on_wake) {
  return on_wake ? std::move(on_wake) : WakeHandler(tray::desktop_event_send_open);
}

// The socket's address; none when the path does not fit in one.
std::optional<sockaddr_un> address_of(const fs::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = socket.native();
  if (text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// A descriptor closed when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int value) : fd(value) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Whether the descriptor can be read from (or has hung up) before `until`.
bool readable_by(int fd, Clock::time_point until) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// One byte from a descriptor that poll found readable; none at its end or on an error.
std::optional<char> read_byte(int fd) {
  char byte = 0;
  ssize_t n;
  do n = ::read(fd, &byte, 1);
  while (n < 0 && errno == EINTR);
  return n == 1 ? std::optional<char>(byte) : std::nullopt;
}

bool write_byte(int fd, char byte) {
  ssize_t n;
  do n = ::send(fd, &byte, 1, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n == 1;
}

// Whether the peer of a connection runs as this user.
bool same_user(int descriptor) {
  struct ucred cred {};
  socklen_t size = sizeof cred;
  return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
}

// Answers wakes on the listening socket for the rest of the process.
void wake_loop(int server, const WakeHandler& on_wake) {
  for (;;) {
    const int accepted = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      log().warn("a instância única parou de escutar error={}", errno_text(errno));
      return;
    }
    const Fd peer(accepted);
    if (!same_user(peer.fd) || !readable_by(peer.fd, Clock::now() + ack_wait)) continue;
    if (read_byte(peer.fd) != wake_byte) continue;
    log().info("outra execução pediu para mostrar a janela");
    on_wake();
    (void)write_byte(peer.fd, ack_byte);
  }
}

// One wake over one connection; true once it was answered before `until`.
bool ask_once(const sockaddr_un& address, Clock::time_point until) {
  const Fd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (peer.fd < 0) return false;
  // A local connection is made or refused at once; a full queue counts as
  // no answer and is asked again.
  if (::connect(peer.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
  if (!write_byte(peer.fd, wake_byte)) return false;
  return readable_by(peer.fd, until) && read_byte(peer.fd) == ack_byte;
}

// Asks the running instance to come forward; true once it answered in time.
// An instance that holds the lock but does not listen yet (it is starting)
// or drops the wake is asked again until the deadline.
bool ask_to_show(const fs::path& socket) {
  const auto address = address_of(socket);
  if (!address) return false;
  const auto until = Clock::now() + ack_wait;
  while (!ask_once(*address, until)) {
    const auto now = Clock::now();
    if (now >= until) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(retry_pause, until - now));
  }
  return true;
}

// A socket listening at `socket`, open to this user only; -1 with the cause
// in the log when it cannot be had.
int listen_at(const fs::path& socket) {
  const auto address = address_of(socket);
  if (!address) {
    log().warn("a instância única não conseguiu escutar error={}", "socket path too long");
    return -1;
  }
  Fd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (server.fd < 0) {
    log().warn("a instância única não conseguiu escutar error={}", errno_text(errno));
    return -1;
  }
  // Whoever holds the lock owns the socket's name: a file left there is a
  // dead instance's.
  (void)::unlink(socket.c_str());
  if (::bind(server.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::chmod(socket.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(server.fd, SOMAXCONN) != 0) {
    log().warn("a instância única não conseguiu escutar error={}", errno_text(errno));
    return -1;
  }
  return std::exchange(server.fd, -1);
}

}  // namespace

std::string single_instance_suffix(std::optional<std::string_view> value) {
  if (!value || !config::is_utf8(*value)) return {};
  std::string kept;
  for (char c : *value) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (alnum && kept.size() < 32) kept += c;
  }
  return kept.empty() ? std::string() : "." + kept;
}

SingleInstanceNames single_instance_names(std::optional<std::string_view> instance_value) {
  const std::string suffix = single_instance_suffix(instance_value);
  return {"Tegul.Instance" + suffix, "Tegul.Instance.Show" + suffix};
}

std::optional<fs::path> runtime_dir() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR")) {
    fs::path dir(xdg);
    if (dir.is_absolute() && config::is_private_folder(dir)) return dir;
  }
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec) / ("tegul-" + std::to_string(::getuid()));
  if (ec) return std::nullopt;
  if (!config::open_private_folder(dir)) return std::nullopt;  // someone else's, or a link
  return dir;
}

bool single_instance_acquire(const std::string& mutex_name) {
  auto path = names_path(mutex_name + ".lock");
  if (!path) {
    log().warn("instância única indisponível error={}", "no runtime folder");
    return false;
  }
  const int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (errno != EACCES && errno != EPERM) {
      log().warn("instância única indisponível error={}", std::error_code(errno, std::system_category()).message());
    }
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return true;
    log().warn("instância única indisponível error={}", std::error_code(error, std::system_category()).message());
    return false;
  }
  Slot& s = slot();
  std::lock_guard guard(s.lock);
  if (s.fd >= 0) ::close(s.fd);  // a second hold replaces the first
  s.fd = fd;
  return false;
}

bool single_instance_start(bool wake, WakeHandler on_wake) {
  const char* value = std::getenv("TEGUL_INSTANCE");
  const SingleInstanceNames names =
      single_instance_names(value ? std::optional<std::string_view>(value) : std::nullopt);
  if (!single_instance_acquire(names.mutex)) {
    single_instance_spawn_listener(names, std::move(on_wake));
    return false;
  }
  if (!wake) return true;
  auto socket = names_path(names.show);
  if (socket && ask_to_show(*socket)) return true;
  // No answer in time: the running instance may have gone meanwhile.
  if (single_instance_acquire(names.mutex)) return true;
  single_instance_spawn_listener(names, std::move(on_wake));
  return false;
}

bool single_instance_spawn_listener(const SingleInstanceNames& names, WakeHandler on_wake) {
  auto socket = names_path(names.show);
  if (!socket) return false;
  // Listening before the thread starts: a wake right after this returns is
  // queued for it, and the start waits for no thread.
  const int server = listen_at(*socket);
  if (server < 0) return false;
  try {
    // Never stopped: the thread lives as long as the process.
    plat::threads::start("tegul-single", [server, on_wake = or_default(std::move(on_wake))] {
      wake_loop(server, on_wake);
      ::close(server);
    }).detach();
  } catch (const std::system_error& e) {
    log().warn("a instância única não conseguiu escutar error={}", e.what());
    ::close(server);
    return false;
  }
  return true;
}

void single_instance_release() {
  Slot& s = slot();
  std::lock_guard guard(s.lock);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
}

}  // namespace tegul::single
