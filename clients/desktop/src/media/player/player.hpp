#pragma once
// The video player of the media viewer. `spawn_video_player` starts a thread
// "tegul-video" that opens the file and its sound output and then plays:
// it obeys commands from the interface, keeps half a second of sound in the
// output's ring, decodes frames and paces them against a clock that follows
// the sound device (the wall clock when there is no sound), and reports
// events back. At most two frames wait at the interface at a time; a slow
// interface makes the player drop frames, never queue them.
//
// The thread is a thin driver around `PlayerCore`, which does one command or
// one pass at a time against an injectable clock, so tests can play a file
// step by step.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "media/decode.hpp"
#include "media/player/audio.hpp"
#include "media/player/source.hpp"
#include "runtime/channel.hpp"
#include "runtime/clock.hpp"

namespace tegul::media {

namespace command {
struct Play {};
struct Pause {};
struct Seek {
  Duration position{0};
};
struct SetMuted {
  bool muted = false;
};
struct Close {};
}  // namespace command
using PlayerCommand = std::variant<command::Play, command::Pause, command::Seek, command::SetMuted, command::Close>;

namespace player_event {
struct Opened {
  Duration duration{0};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool has_audio = false;
};
struct Frame {
  ImageHandle image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Duration pts{0};
};
struct Ended {};
struct Error {
  std::string text;
};
}  // namespace player_event
using PlayerEvent = std::variant<player_event::Opened, player_event::Frame, player_event::Ended, player_event::Error>;

// The command channel: unbounded, many senders, the player thread receives.
class PlayerCommands {
 public:
  void send(PlayerCommand command);
  // The next command, waiting until `deadline` at most; none when it passed.
  std::optional<PlayerCommand> next(std::chrono::steady_clock::time_point deadline);
  // Waits until `deadline` or until a command is waiting, without taking it.
  void wait(std::chrono::steady_clock::time_point deadline);
  void add_sender();
  void drop_sender();
  bool closed() const;  // every sender gone and nothing waiting

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<PlayerCommand> queue_;
  std::size_t senders_ = 0;
};

// The interface's end of a running player. Dropping it sends Close.
class VideoPlayerHandle {
 public:
  VideoPlayerHandle(std::shared_ptr<PlayerCommands> commands, std::shared_ptr<std::atomic<std::uint64_t>> in_flight,
                    plat::rt::Receiver<PlayerEvent> events);
  VideoPlayerHandle(VideoPlayerHandle&& other) noexcept;
  VideoPlayerHandle& operator=(VideoPlayerHandle&&) = delete;
  ~VideoPlayerHandle();

  void send(PlayerCommand command);
  // One Frame event reached the interface (never below zero).
  void frame_received();
  std::uint64_t frames_in_flight() const { return in_flight_->load(); }
  plat::rt::Receiver<PlayerEvent>& events() { return events_; }

 private:
  std::shared_ptr<PlayerCommands> commands_;
  std::shared_ptr<std::atomic<std::uint64_t>> in_flight_;
  plat::rt::Receiver<PlayerEvent> events_;
};

// What a player runs against: the clock, the sound device and how a file is
// opened. Without a device of its own the player takes the system's default
// output (looked up on its own thread), unless `system_audio` is off: then
// it plays silently.
struct PlayerEnvironment {
  plat::rt::Clock* clock = nullptr;  // the system clock when none
  PlayerAudioDevice* audio_device = nullptr;
  bool system_audio = true;
  std::function<tl::expected<std::unique_ptr<VideoSource>, SourceError>(const std::string& path, bool want_audio,
                                                                       std::uint32_t rate)>
      open = media_player_start;
};

// The clock that paces frames: the sound device's frame count while there is
// sound, else the wall clock.
struct PlayerClock {
  bool audio_driven = false;
  std::uint32_t rate = 0;
  bool initial_audio_driven = false;
  std::uint32_t initial_rate = 0;
  std::uint64_t start_frames = 0;
  Duration base{0};  // position when the clock started; while stopped, the frozen position
  std::optional<plat::rt::Instant> started;
};
Duration player_clock_position(const PlayerClock& clock, plat::rt::Instant now, std::uint64_t frames_played);

inline constexpr std::uint32_t largest_frame_width = 1280;

class PlayerCore {
 public:
  using Send = std::function<void(PlayerEvent)>;
  PlayerCore(PlayerEnvironment environment, Send send, std::shared_ptr<std::atomic<std::uint64_t>> in_flight);

  // Opens the sound output and the file; sends Opened, or Error and the
  // player is done.
  bool open(const std::string& path);
  void command(const PlayerCommand& command);
  // One pass while playing; gives how long the thread may rest before the
  // next (at most 8 ms).
  Duration pass();
  bool active() const { return playing_ && !ended_; }
  bool done() const { return done_; }
  const PlayerClock& clock() const { return clock_; }
  Duration position() const;

 private:
  plat::rt::Instant now() const;
  std::uint64_t frames_played() const;
  bool sound_ran_out() const;
  bool stale() const;
  void fail(std::string text);
  void feed_audio();
  void read_video();
  void switch_clock();
  Duration present();
  void seek(Duration position);
  void present_frame(VideoFrame frame, bool forced);
  std::optional<FrameRead> next_frame(Duration not_before);
  void start_clock();

  PlayerEnvironment env_;
  Send send_;
  std::shared_ptr<std::atomic<std::uint64_t>> in_flight_;
  PlayerClock clock_;
  std::optional<PlayerAudioOutput> audio_;
  std::vector<std::int16_t> pending_samples_;
  std::size_t pending_at_ = 0;
  std::unique_ptr<VideoSource> source_;
  std::optional<VideoFrame> pending_frame_;
  Duration duration_{0};
  plat::rt::Instant last_sent_{};
  std::optional<Duration> audio_seek_target_;
  bool playing_ = false;
  bool ended_ = false;
  bool video_ended_ = false;
  bool audio_ended_ = false;
  bool done_ = false;
};

// The player thread's whole life: open, then commands and passes until
// Close, the last sender gone, or a read error.
void media_player_loop(const std::string& path, std::shared_ptr<PlayerCommands> commands,
                       plat::rt::Sender<PlayerEvent> events, std::shared_ptr<std::atomic<std::uint64_t>> in_flight,
                       PlayerEnvironment environment);

VideoPlayerHandle spawn_video_player(std::string path, PlayerEnvironment environment = {});

}  // namespace tegul::media
