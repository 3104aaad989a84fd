/*
 * Turns a toast request into a desktop notification, and a later click on it into messages.
 * Toaster::show has the icon made before the first toast, hands the notification to the service
 * and keeps the target under the id it returns. A click takes that entry out, sends Open and, if
 * there is a target, puts it in the process-wide activation channel, whose reader can turn it into
 * a chat message. lock_ guards the entries and the told-once flag, so show and the handlers can
 * run on different threads.
 */
#include "notify/toast.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <spdlog/spdlog.h>

#include "app_message/message.hpp"
#include "config/folders.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/message.hpp"
#include "themes/resources.hpp"
#include "tray/desktop_events.hpp"

namespace tegul::notify {
namespace {

namespace fs = std::filesystem;
using i18n::tr;

// The program's name on its toasts, and its desktop entry.
constexpr char app_name[] = "Tegul";
constexpr char desktop_entry[] = "tegul";
// As long as a short toast stays on screen.
constexpr std::int32_t short_duration_ms = 7000;
// Toasts are forgotten when closed; a service that never says so cannot make
// the list grow past this.
constexpr std::size_t shown_limit = 256;

constexpr char log_target[] = "tegul::notify";

// Looked up each time, so a logger registered under the target later (by a
// test, say) takes the lines; toasts are rare.
std::shared_ptr<spdlog::logger> notify_log() {
  if (auto existing = spdlog::get(log_target)) return existing;
  auto made = spdlog::default_logger()->clone(log_target);
  try {
    spdlog::register_logger(made);
  } catch (const spdlog::spdlog_ex&) {
    // Another thread registered it meanwhile; this copy logs the same way.
  }
  return made;
}

// Made on first use and shared by the toaster that sends and the caller that takes the receiver,
// whichever comes first.
plat::rt::TakeOnceChannel<ToastTarget>& activations() {
  static plat::rt::TakeOnceChannel<ToastTarget> c;
  return c;
}

tl::expected<fs::path, std::string> register_icon_in_local_folder() {
  const auto folder = local_app_folder();
  if (!folder) return tl::unexpected(tr("Pasta local do Tegul indisponível"));
  auto file = toast_icon_file(*folder);
  if (!file) return tl::unexpected(file.error().message());
  return std::move(*file);
}

plat::desktop::Notification notification_of(const ToastRequest& request, const std::string& icon) {
  plat::desktop::Notification n;
  n.app_name = app_name;
  n.icon = icon;
  n.summary = request.title;
  n.body = request.body;
  // "default" is the key the notification standard gives to a click on the notification itself.
  n.actions = {{"default", tr("Abrir o Tegul")}};
  n.desktop_entry = desktop_entry;
  n.expire_timeout_ms = short_duration_ms;
  switch (request.sound) {
    case settings::NotifySound::standard: n.sound_name = "message-new-instant"; break;
    case settings::NotifySound::soft: break;  // the desktop's own notification sound
    case settings::NotifySound::silent: n.suppress_sound = true; break;
  }
  return n;
}

}  // namespace

Toaster::Toaster(Options options) : register_icon_(std::move(options.register_icon)) {
  if (!register_icon_) register_icon_ = register_icon_in_local_folder;
  // The action key is ignored: a toast offers just one action, so the id says enough.
  auto on_action = [this](std::uint32_t id, const std::string&) { activated(id); };
  auto on_closed = [this](std::uint32_t id) { closed(id); };
  notifications_ = options.make_notifications
                       ? options.make_notifications(std::move(on_action), std::move(on_closed))
                       : plat::desktop::make_session_notifications(std::move(on_action), std::move(on_closed));
}

Toaster::~Toaster() = default;

void Toaster::show(ToastRequest request) {
  // Threads that arrive during the first call wait for it, so icon_ can be read below without
  // lock_. A failure returns normally and counts as done: it isn't tried again, and the toasts go
  // out with an empty icon.
  std::call_once(registered_, [this] {
    auto icon = register_icon_();
    if (!icon) {
      notify_log()->warn("não foi possível registrar nome e ícone do Tegul nas notificações error={}", icon.error());
      return;
    }
    icon_ = icon->string();
  });
  auto shown = notifications_->show(notification_of(request, icon_));
  std::lock_guard guard(lock_);
  if (!shown) {
    // Without a notification service the program carries on: said once.
    const bool quiet = shown.error().no_service && std::exchange(told_no_service_, true);
    // The first failure for want of a service finds the flag false and warns; later ones find it
    // true and go to debug. Other failures never reach the exchange, so they warn each time and
    // leave the flag alone.
    const auto level = quiet ? spdlog::level::debug : spdlog::level::warn;
    notify_log()->log(level, "não foi possível mostrar a notificação error={}", shown.error().detail);
    return;
  }
  // With 256 entries held, the next toast empties the whole map first. A click on one of the
  // forgotten toasts then does nothing.
  if (shown_.size() >= shown_limit) shown_.clear();
  shown_[*shown] = std::move(request.target);
}

void Toaster::activated(std::uint32_t id) {
  // Copied out so that lock_ is released before anything is sent.
  std::optional<ToastTarget> target;
  {
    std::lock_guard guard(lock_);
    auto it = shown_.find(id);
    if (it == shown_.end()) return;  // another program's notification
    target = it->second;
    // One click uses the entry up; a second one with the same id finds nothing.
    shown_.erase(it);
  }
  tray::desktop_event_send_open();
  if (target) activations().send(*target);
}

void Toaster::closed(std::uint32_t id) {
  std::lock_guard guard(lock_);
  // An id already used by a click, or never known, is simply not found.
  shown_.erase(id);
}

void show_toast(ToastRequest request) {
  static Toaster toaster;
  toaster.show(std::move(request));
}

std::optional<plat::rt::Receiver<ToastTarget>> toast_activation_receiver_take() {
  return activations().take_receiver();
}

app::AppMessage toast_activation_message(const ToastTarget& target) {
  auto open = std::make_shared<chat::ChatMessage>(
      chat::ChatMessage{chat::MessageTag::open_notified_conversation, target.conversation});
  // The generation goes along on the outside, so the receiver can compare it with the current chat
  // session before opening the message.
  return app::boxed(app::AppMessage{app::AppMessageKind::chat, app::ChatBox(std::move(open))}, target.chat_generation);
}

std::optional<fs::path> local_app_folder() {
#if defined(_WIN32)
  // A variable that is set but empty counts as missing, or the result would be a relative path.
  if (const char* local = std::getenv("LOCALAPPDATA"); local && *local) return fs::path(local) / "Tegul";
#else
  if (auto data = config::xdg_base_folder("XDG_DATA_HOME", ".local/share")) return *data / "tegul";
#endif
  return config::config_dir();
}

tl::expected<fs::path, std::error_code> toast_icon_file(const fs::path& base) {
  if (base.empty()) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  std::error_code ec;
  const fs::path folder = fs::absolute(base, ec) / "brand";
  if (ec) return tl::unexpected(ec);
  fs::create_directories(folder, ec);
  if (ec) return tl::unexpected(ec);
  const fs::path file = folder / "tegul-notification.png";

  // The built-in logo's 128-pixel picture.
  std::string_view picture;
  for (const auto& logo : themes::logo_handles(0))
    if (logo.width == 128) picture = logo.bytes;
  {
    // The block closes the reader before the file is opened again for writing. A file that can't
    // be opened counts as missing and falls through to the write.
    std::ifstream in(file, std::ios::binary);
    if (in) {
      const std::string present((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (present == picture) return file;
    }
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(picture.data(), static_cast<std::streamsize>(picture.size()));
  // Closed before the check, because buffered bytes may fail only when they are flushed.
  out.close();
  if (!out) return tl::unexpected(std::make_error_code(std::errc::io_error));
  return file;
}

}  // namespace tegul::notify
