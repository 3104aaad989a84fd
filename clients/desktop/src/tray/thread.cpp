/*
 * Runs the tray's model on its own thread and feeds it through a queue. The starting thread waits
 * for the model's first look, creates the icon with it and stores the queue, thread and icon in
 * one locked slot. State updates and the autostart switch then go through that slot to the queue,
 * while other menu choices go out as desktop events. Stopping empties the slot, queues `Quit`
 * behind whatever is already waiting, joins the thread and only then removes the icon.
 */
#include "tray/thread.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include <spdlog/spdlog.h>

#include "autostart/autostart.hpp"
#include "settings/file.hpp"
#include "threads/names.hpp"
#include "tray/native_log.hpp"

namespace tegul::tray {
namespace {

// The loop's end marker. As the queue is first in, first out, messages sent before it are still
// applied.
struct Quit {};
using Message = std::variant<TrayState, ToggleAutostart, Quit>;

// The command channel: unbounded, many senders, the tray thread receives.
class Commands {
 public:
  void send(Message m) {
    {
      std::lock_guard guard(lock_);
      items_.push_back(std::move(m));
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    arrived_.notify_one();
  }
  Message wait() {
    std::unique_lock guard(lock_);
    // The predicate covers a message that came before the wait began, as well as spurious
    // wake-ups.
    arrived_.wait(guard, [this] { return !items_.empty(); });
    Message m = std::move(items_.front());
    items_.pop_front();
    return m;
  }

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<Message> items_;
};

// The jthread joins when destroyed, but the loop does not look at stop requests. Send `Quit` or
// detach before letting a handle go, or the join waits on an idle queue.
struct TrayHandle {
  std::shared_ptr<Commands> commands;
  std::jthread thread;
  std::shared_ptr<TrayIcon> icon;
};

struct Slot {
  std::mutex lock;
  std::optional<TrayHandle> handle;
};
Slot& slot() {
  static Slot s;
  return s;
}

// Atomics, so the two getters can read them from other threads without the slot's lock.
std::atomic<bool> present{false};
std::atomic<bool> hidden_start{false};

AutostartAccess program_autostart() {
  return {
      [] { return autostart::autostart_is_set(autostart::run_value_name); },
      [](bool enable, bool hidden) -> tl::expected<void, std::string> {
        if (auto written = autostart::autostart_write(enable, hidden); !written) {
          return tl::unexpected(written.error().message());
        }
        return {};
      },
      [] { return settings::settings_load().tray.start_hidden; },
  };
}

// A copy of the model's first state, so the starting thread can create the icon without touching
// the model.
struct FirstLook {
  std::uint8_t icon_kind;
  std::string tooltip;
  std::vector<TrayMenuEntry> menu;
};

// Starts the thread; the first look comes through `answer`.
std::optional<std::jthread> start_thread(const std::shared_ptr<Commands>& commands, TrayOptions& options,
                                         std::promise<FirstLook> answer) {
  // `is_set` alone decides: when it is empty the whole access is replaced, not just the missing
  // callback.
  AutostartAccess autostart = options.autostart.is_set ? options.autostart : program_autostart();
  // The closure owns copies or shared references of all it uses, so a detached thread outlives its
  // caller safely. A promise is move-only; the shared_ptr around it keeps the closure copyable.
  auto body = [commands, icon = options.icon, autostart = std::move(autostart), tr = options.tr,
               language = options.language, answer = std::make_shared<std::promise<FirstLook>>(
                                                    std::move(answer))]() mutable {
    try {
      // The model lives on this thread's stack and dies with it, along with the autostart
      // callbacks it was given.
      TrayModel model(*icon, std::move(autostart), std::move(tr), language);
      answer->set_value(FirstLook{model.icon_kind(), model.tooltip(), model.menu()});
      for (;;) {
        Message m = commands->wait();
        if (std::holds_alternative<Quit>(m)) return;
        if (auto* state = std::get_if<TrayState>(&m)) {
          model.apply(*state);
        } else {
          model.apply(ToggleAutostart{});
        }
      }
    } catch (...) {
      // A failed thread ends like a stopped one: tray_stop still joins it, and
      // a start that never got its answer gives up after its wait.
    }
  };
  try {
    return plat::threads::start("tegul-tray", std::move(body));
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

}  // namespace

bool tray_icon_thread(bool hidden, TrayOptions options) {
  bool created = false;
  if (options.icon) {
    auto commands = std::make_shared<Commands>();
    std::promise<FirstLook> answer;
    std::future<FirstLook> first = answer.get_future();
    if (auto thread = start_thread(commands, options, std::move(answer))) {
      if (first.wait_for(options.answer_wait) != std::future_status::ready) {
        native_log().warn("o ícone da bandeja não respondeu");
        // Nothing will ever show its look: once it answers, it ends.
        commands->send(Quit{});
        // `Quit` is already queued, so a late thread delivers its unread answer, takes that
        // message and returns. Joining here would block start-up for as long as the thread hangs.
        thread->detach();
      } else {
        FirstLook look = first.get();
        if (auto made = options.icon->create(look.icon_kind, look.tooltip, look.menu); !made) {
          native_log().warn("não foi possível criar o ícone da bandeja error={}", made.error());
          // `thread` is joined as it leaves scope below; without this message that join would not
          // return.
          commands->send(Quit{});
        } else {
          std::lock_guard guard(slot().lock);
          // An earlier tray is let go: its thread runs on unseen.
          if (slot().handle && slot().handle->thread.joinable()) slot().handle->thread.detach();
          // The detach above has to come first: assigning over a joinable jthread joins it, and
          // the old thread was sent no `Quit`.
          slot().handle = TrayHandle{commands, std::move(*thread), options.icon};
          created = true;
        }
      }
    }
  }
  present = created;
  hidden_start = hidden && created;
  return created;
}

void tray_notify(const TrayState& state) {
  // Sending under the slot's lock puts the message either ahead of the `Quit` from `tray_stop` or,
  // once the slot is empty, nowhere.
  std::lock_guard guard(slot().lock);
  if (slot().handle) slot().handle->commands->send(state);
}

void tray_menu_handler(std::string_view id) {
  MenuAction action = tray_menu_action(id);
  if (auto* event = std::get_if<DesktopEvent>(&action)) {
    desktop_event_send(*event);
  } else if (std::holds_alternative<ToggleAutostart>(action)) {
    std::lock_guard guard(slot().lock);
    if (slot().handle) slot().handle->commands->send(ToggleAutostart{});
  }
}

void tray_stop() {
  present = false;
  std::optional<TrayHandle> handle;
  {
    std::lock_guard guard(slot().lock);
    // Taking the handle out makes a second call find nothing, and lets the join below run without
    // the lock, so notifiers are not held up.
    handle.swap(slot().handle);
  }
  if (!handle) return;
  handle->commands->send(Quit{});
  if (handle->thread.joinable()) handle->thread.join();
  handle->icon->remove();
}

bool tray_present() { return present; }
bool tray_hidden_start() { return hidden_start; }

}  // namespace tegul::tray
