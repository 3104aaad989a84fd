#pragma once
// The application state: the one record the toolkit's run loop owns for the
// whole process. It is touched only on the user-interface thread, inside the
// update functions of this area; views read it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

#include "calls/audio_engine.hpp"
#include "calls/ringtone.hpp"
#include "calls/records.hpp"
#include "media/player/player.hpp"
#include "media/temp_store.hpp"
#include "net/api/client.hpp"
#include "screens/login/login.hpp"
#include "settings/settings.hpp"
#include "tray/model.hpp"
#include "tk/application.hpp"
#include "tk/window.hpp"
#include "update/status.hpp"

namespace tegul::chat {
struct ChatState;
struct KeptOutbox;
}
namespace tegul::plugins {
struct PluginHost;
}
namespace tegul::net {
class SessionStore;
}

namespace tegul::app {

struct AppMessage;

// What the main window shows.
namespace screen {
// At start, while the session is restored.
struct Loading {};
// No session, a sign-out or an invalid server configuration; the form's
// error line can carry the configuration error.
struct Login {
  login::LoginState form;
};
// After sign-in or a session restore.
struct Chat {
  std::shared_ptr<chat::ChatState> state;  // never empty
};
// The session could not be restored for want of a connection; retries on
// its own with a growing pause.
struct Offline {
  std::uint32_t attempt = 1;   // shown to the user
  std::uint32_t retry_in = 4;  // seconds to the next automatic attempt
  bool server_down = false;    // the internet answers, the service does not
  bool probing = false;        // an attempt is under way
};
}  // namespace screen
using Screen = std::variant<screen::Loading, screen::Login, screen::Chat, screen::Offline>;

// Message id to the monotonic instant of a send or an echo, for the
// "send_to_echo" measure. Each map hashes with a seed of its own.
struct SeededHash {
  SeededHash();  // draws a fresh seed
  std::size_t operator()(std::uint64_t value) const noexcept;
  std::uint64_t seed;
};
using EchoTimes = std::unordered_map<std::uint64_t, tk::Instant, SeededHash>;

// Where a named measure goes: the performance log, or a test's recorder.
using MeasureSink = void (*)(std::string_view name, double ms, std::optional<std::string_view> detail);

// The pop-out window of a watched stream.
struct PopoutWindow {
  calls::StreamKey stream;
  tk::WindowId window{};
  bool always_on_top = true;
  float width = 0.0f, height = 0.0f;  // the last known inner size
  std::uint64_t resize_generation = 0;
  bool opened = false;
  std::optional<bool> capture_applied;  // the capture exclusion last applied to it
};

// Starts the ring of an incoming call on the output device (none: the
// system's default) at the volume in percent; none when it cannot start.
using RingtoneStart = std::function<std::optional<calls::RingtoneHandle>(std::optional<std::string> device,
                                                                         std::uint8_t volume)>;

// The media viewer's running video player and the viewer item (the
// viewer's load generation) it plays. Dropping the handle stops the player.
struct VideoPlayer {
  VideoPlayer(media::VideoPlayerHandle h, std::uint64_t i) : handle(std::move(h)), item(i) {}
  media::VideoPlayerHandle handle;
  std::uint64_t item = 0;
};
// Starts a video player on a local file.
using VideoPlayerStart = std::function<media::VideoPlayerHandle(const std::string& file)>;

// The in-game overlay window: opening until it reports ready, then shown;
// no record when there is none.
struct OverlayWindow {
  enum class State : std::uint8_t { opening = 0, shown = 1 };
  std::optional<tk::WindowId> window;  // told when it reports ready
  std::uint64_t generation = 0;        // which opening it is, so a late report of an earlier one is told apart
  float width = 0.0f, height = 0.0f;
  std::uint8_t corner = 0;
  std::optional<bool> capture_applied;
  State state = State::opening;
};

// The streams the running call was last asked to receive: the call's
// generation, the keys and whether its conversation is watched.
struct WatchedStreams {
  std::uint64_t call = 0;
  std::vector<calls::StreamKey> keys;
  bool watching = false;
  friend bool operator==(const WatchedStreams&, const WatchedStreams&) = default;
};

struct App {
  Screen screen;
  settings::Settings settings;
  std::string api_url;
  std::string gateway_url;
  std::optional<std::string> config_error;  // the first failed URL scheme check
  net::ApiClient api;
  std::optional<std::string> pending_invite;  // an invitation waiting for the chat screen
  // What an expired session left unsent; the writer's next sign-in sends it.
  std::shared_ptr<chat::KeptOutbox> kept_outbox;
  update::UpdateStatus update_status;
  std::optional<tk::Instant> update_event_at;  // when the last check outcome arrived
  media::TempStoreHandle temp_store;  // downloaded media of this session; none without a media folder
  std::shared_ptr<plugins::PluginHost> plugins;  // none without a configuration folder
  std::uint64_t chat_generation = 0;
  // Raised by "Tentar agora": the gateway connects again at once while the
  // chat screen's other work, sends included, goes on.
  std::uint64_t gateway_attempt = 0;
  std::optional<calls::CallHandle> call;
  std::uint64_t call_generation = 0;
  std::uint64_t picker_generation = 0;  // raised each time the share picker opens
  // The audio engine of the voice settings' tests while no call runs.
  std::optional<calls::AudioEngine> audio_test;
  std::optional<calls::RingtoneHandle> ringtone;  // the ring of the incoming call, while it rings
  bool ringtone_failed = false;                   // it could not start for the current invitation
  RingtoneStart ringtone_start;                   // none: the audio output
  std::optional<VideoPlayer> video_player;        // the media viewer's, while it plays a video
  VideoPlayerStart video_player_start;            // none: the real player
  // How long the user has been idle, none when it cannot be told; none: the system's.
  std::optional<std::chrono::milliseconds> (*idle_time)() = nullptr;
  std::optional<PopoutWindow> popout_window;
  std::optional<WatchedStreams> watched_streams_sent;  // what the running call was last told to receive
  std::optional<OverlayWindow> overlay_window;
  std::uint64_t overlay_generation = 0;  // raised each time an overlay window is opened
  std::optional<std::uint64_t> call_window_call;  // the call whose screen spot was last asked
  bool call_window_flag = false;                  // the main window is hidden from capture for the call
  // The running call may still think a device view (the voice settings or
  // its device menu) is shown, and report the audio status for it.
  bool call_hears_device_view = false;
  bool maximize_on_show = false;
  bool main_minimized = false;
  bool window_shown = true;
  std::optional<tk::Instant> hidden_since;  // when the main window was hidden to the tray
  bool tray_available = false;
  bool autostart_enabled = false;
  std::optional<tray::TrayState> tray_state_sent;  // what the tray thread was last told
  std::optional<std::pair<std::uint32_t, bool>> badge_shown;  // the taskbar count and mute switch last shown
  std::uint64_t view_fingerprint = 0;
  bool view_generation = false;
  EchoTimes echo_sent_at;  // answers that arrived before their echo
  EchoTimes echo_seen_at;  // echoes that arrived before their answer
  // The clock of "now" in the update functions.
  const tk::Clock* clock = &tk::system_clock();
  MeasureSink measure = nullptr;  // none: the performance log
  std::optional<std::string> probe_url;  // none: the service's web site
  // Who is told of the first screen after loading, once.
  std::function<void()> on_first_screen;

  tk::Instant now() const { return clock->now(); }
  void record(std::string_view name, double ms, std::optional<std::string_view> detail = std::nullopt) const;
};

// The chat screen's state, when the chat screen is shown.
chat::ChatState* chat_screen(App& app);
const chat::ChatState* chat_screen(const App& app);
// The login form, when the login screen is shown.
login::LoginState* login_screen(App& app);

// What start-up fixes for boot.
struct BootOptions {
  tk::window::Settings main_window;  // an invisible window means a hidden start
  bool tray_available = false;       // the tray icon exists
  // Ends the run once the main window has shown its first frame (used when
  // the program is started by tests).
  bool quit_after_first_frame = false;
  const tk::Clock* clock = nullptr;  // none: the system clock
  // The store of the refresh token; none: the user's credential vault.
  std::shared_ptr<net::SessionStore> session_store;
  MeasureSink measure = nullptr;
  std::optional<std::string> probe_url;  // none: the service's web site
  std::function<void()> on_first_screen;  // see App (start-up measures)
};

}  // namespace tegul::app
