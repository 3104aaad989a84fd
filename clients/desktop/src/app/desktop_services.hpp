#pragma once
// The desktop's services that the core's actions hand work to: the file
// dialogs, the desktop's handlers of links and files, the program's entry
// among the programs started with the session, and the desktop's own
// programs (the screen clip tool), the notifications and the taskbar's
// badge. The system's own until something else is set (tests set fakes).
// Used on the UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <tl/expected.hpp>

namespace plat::desktop {
class FileDialogs;
class Shell;
}  // namespace plat::desktop

namespace tegul::notify {
struct ToastRequest;
}  // namespace tegul::notify

namespace tegul::app {

struct DesktopServices {
  std::shared_ptr<plat::desktop::FileDialogs> dialogs;
  std::shared_ptr<plat::desktop::Shell> shell;
  // Writes or removes the start-with-the-session entry (hidden: started
  // hidden), and reads whether it is set now.
  std::function<tl::expected<void, std::error_code>(bool enable, bool hidden)> autostart_write;
  std::function<bool()> autostart_is_set;
  // Whether the system's theme is light now.
  std::function<bool()> system_light;
  // Starts a new copy of the program with this one's arguments, handing over
  // the single instance; false when it did not start (this copy then keeps
  // running and holds the single instance again). Start-up sets it; without
  // one nothing starts.
  std::function<bool()> relaunch;
  // Starts a program with its arguments without waiting for it; whether it
  // started.
  std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> start_program;
  // Shows a desktop notification, and puts the unread count on the
  // taskbar's button. Both block: they are called off the UI thread.
  std::function<void(const notify::ToastRequest&)> toast;
  std::function<void(std::uint32_t count, bool muted)> taskbar_badge;
};

// The system's file dialogs as the program shows them: in the interface
// language, and with Qt's dialog keeping its history in the configuration
// folder.
std::unique_ptr<plat::desktop::FileDialogs> program_file_dialogs();

const DesktopServices& desktop_services();
// Replaces the services; a missing one keeps the system's.
void set_desktop_services(DesktopServices services);

}  // namespace tegul::app
