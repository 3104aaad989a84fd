#pragma once
// Toasts: the desktop notifications of new messages and calls, under the
// program's name and icon and with the sound the user chose. A click on one
// brings the main window forward and, for a message, opens its conversation.
// On Linux they go through the desktop's notification service.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#include <tl/expected.hpp>

#include "desktop/notifications.hpp"
#include "json/uuid.hpp"
#include "runtime/channel.hpp"
#include "settings/values.hpp"

namespace tegul::app {
struct AppMessage;
}

namespace tegul::notify {

// Where a click on a toast leads: the conversation of the message, in the
// chat session that was current when the toast was made.
struct ToastTarget {
  json::Uuid conversation;
  std::uint64_t chat_generation = 0;
  friend bool operator==(const ToastTarget&, const ToastTarget&) = default;
};

struct ToastRequest {
  std::string title;  // the first, bold line
  std::string body;   // the second line
  settings::NotifySound sound = settings::NotifySound::standard;
  std::optional<ToastTarget> target;  // none: a click only brings the window forward
};

// Shows one toast; failures are logged, never reported. Blocks: call it off
// the UI thread (a job of the blocking pool, or a thread of its own).
void show_toast(ToastRequest request);

// The conversations of clicked toasts, for the application's subscription:
// the receiver the first time, none afterwards. The window itself is brought
// forward by the desktop event Open that the same click sends.
std::optional<plat::rt::Receiver<ToastTarget>> toast_activation_receiver_take();

// What the application does with a clicked toast's conversation: the chat
// screen opens it, unless the chat session has changed since.
app::AppMessage toast_activation_message(const ToastTarget& target);

// The folder of the program's own local files: $XDG_DATA_HOME/tegul (or
// %LOCALAPPDATA%\Tegul), else the configuration folder; none without either.
std::optional<std::filesystem::path> local_app_folder();

// The toasts' icon as a file ("brand/tegul-notification.png" under `base`),
// written only when missing or different.
tl::expected<std::filesystem::path, std::error_code> toast_icon_file(const std::filesystem::path& base);

// The toasts of one notification service. show_toast uses one for the whole
// process on the session bus; tests make their own.
class Toaster {
 public:
  using MakeNotifications = std::function<std::unique_ptr<plat::desktop::Notifications>(
      plat::desktop::Notifications::ActionHandler, plat::desktop::Notifications::ClosedHandler)>;
  // Makes sure the icon exists once per toaster, before its first toast, and
  // gives its file; else the error text.
  using RegisterIcon = std::function<tl::expected<std::filesystem::path, std::string>()>;

  struct Options {
    MakeNotifications make_notifications;  // empty: the session bus's service
    RegisterIcon register_icon;            // empty: toast_icon_file in local_app_folder
  };

  explicit Toaster(Options options = {});
  ~Toaster();
  Toaster(const Toaster&) = delete;
  Toaster& operator=(const Toaster&) = delete;

  void show(ToastRequest request);

 private:
  void activated(std::uint32_t id);
  void closed(std::uint32_t id);

  RegisterIcon register_icon_;
  std::once_flag registered_;
  std::string icon_;  // written once, under registered_
  std::mutex lock_;
  std::unordered_map<std::uint32_t, std::optional<ToastTarget>> shown_;  // the toasts still on screen
  bool told_no_service_ = false;
  std::unique_ptr<plat::desktop::Notifications> notifications_;
};

}  // namespace tegul::notify
