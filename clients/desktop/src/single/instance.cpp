#include "single/instance.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <spdlog/spdlog.h>

#include "config/private_files.hpp"
#include "config/text.hpp"
#include "threads/names.hpp"
#include "tray/desktop_events.hpp"

namespace tegul::single {
namespace fs = std::filesystem;

namespace {

constexpr int ack_wait_ms = 2500;
constexpr qint64 retry_pause_ms = 20;
constexpr char wake_byte = 'S';
constexpr char ack_byte = 'A';

spdlog::logger& log() {
  static auto logger = spdlog::default_logger()->clone("tegul::tray::system::single");
  return *logger;
}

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

// Whether the peer of a connection runs as this user.
bool same_user(qintptr descriptor) {
  struct ucred cred {};
  socklen_t size = sizeof cred;
  return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 &&
         cred.uid == ::getuid();
}

void wake_loop(QLocalServer& server, const WakeHandler& on_wake) {
  for (;;) {
    if (!server.waitForNewConnection(-1)) return;  // the socket failed
    while (QLocalSocket* peer = server.nextPendingConnection()) {
      if (same_user(peer->socketDescriptor()) &&
          (peer->bytesAvailable() > 0 || peer->waitForReadyRead(ack_wait_ms))) {
        char byte = 0;
        if (peer->getChar(&byte) && byte == wake_byte) {
          log().info("outra execução pediu para mostrar a janela");
          on_wake();
          peer->putChar(ack_byte);
          peer->waitForBytesWritten(ack_wait_ms);
        }
      }
      peer->abort();
      delete peer;
    }
  }
}

// One wake over one connection; true once it was answered before the deadline.
bool ask_once(const fs::path& socket, const QDeadlineTimer& deadline) {
  QLocalSocket peer;
  peer.connectToServer(QString::fromStdString(socket.string()));
  if (!peer.waitForConnected(static_cast<int>(deadline.remainingTime()))) return false;
  peer.putChar(wake_byte);
  if (!peer.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
  while (peer.bytesAvailable() == 0) {
    if (deadline.hasExpired() || !peer.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return false;
  }
  char byte = 0;
  return peer.getChar(&byte) && byte == ack_byte;
}

// Asks the running instance to come forward; true once it answered in time.
// An instance that holds the lock but does not listen yet (it is starting)
// or drops the wake is asked again until the deadline.
bool ask_to_show(const fs::path& socket) {
  const QDeadlineTimer deadline(ack_wait_ms);
  while (!ask_once(socket, deadline)) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(retry_pause_ms, deadline.remainingTime())));
  }
  return true;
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
  auto listening = std::make_shared<std::promise<bool>>();
  std::future<bool> listens = listening->get_future();
  QThread* thread = QThread::create([socket = *socket, on_wake = or_default(std::move(on_wake)), listening] {
    plat::threads::name_current("tegul-single");
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(socket.string());
    // Whoever holds the lock owns the socket's name: a file left there is a
    // dead instance's.
    QLocalServer::removeServer(name);
    const bool up = server.listen(name);
    listening->set_value(up);
    if (!up) return;  // unreachable, but the instance runs on
    wake_loop(server, on_wake);
  });
  if (thread == nullptr) {
    log().warn("a instância única não conseguiu escutar error={}", "no thread");
    return false;
  }
  // Never stopped: the thread lives as long as the process.
  thread->start();
  return listens.get();
}

void single_instance_release() {
  Slot& s = slot();
  std::lock_guard guard(s.lock);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
}

}  // namespace tegul::single
