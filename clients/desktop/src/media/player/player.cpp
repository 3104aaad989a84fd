/*
 * Plays a video on a thread of its own, with commands coming in through a locked queue and events
 * going back over a channel. The thread loop opens the source, takes the waiting commands first
 * and then runs one pass at a time: top up the sound, read at most one picture, settle which clock
 * rules, then show, hold or drop the picture. Position is a base plus the time counted since the
 * clock started, so code that stops the clock or changes how it counts must first store the
 * current position in the base. The in-flight counter is shared by both ends: the core raises it
 * for each frame sent and the interface lowers it. Opening must succeed before a pass or a seek,
 * because both use the source.
 */
#include "media/player/player.hpp"

#include <algorithm>
#include <thread>

#include "i18n/tr.hpp"
#include "media/scale.hpp"
#include "threads/names.hpp"

namespace tegul::media {
namespace {

using namespace std::chrono_literals;
using plat::rt::Instant;

// Longest block on the command queue while paused or ended; a new command wakes the thread sooner.
constexpr Duration stopped_wait = 40ms;
constexpr Duration longest_rest = 8ms;
// A frame at most this far ahead of the clock counts as due, which spares a very short sleep.
constexpr Duration early_margin = 3ms;
constexpr Duration late_limit = 120ms;
// With no frame sent for this long, late frames are shown rather than dropped, so a slow decoder
// still moves the picture.
constexpr Duration stale_after = 250ms;
constexpr std::size_t event_capacity = 4096;

// Clamped at zero, so an instant that lies before the start cannot give a negative time.
Duration elapsed(Instant from, Instant to) { return to > from ? to.since_start - from.since_start : Duration{0}; }

}  // namespace

// Commands --------------------------------------------------------------------

void PlayerCommands::send(PlayerCommand command) {
  {
    std::lock_guard guard(lock_);
    queue_.push_back(std::move(command));
  }
  changed_.notify_all();
}

std::optional<PlayerCommand> PlayerCommands::next(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  // The predicate is checked before sleeping, so a deadline already past turns this into a plain
  // poll that still finds a queued command.
  changed_.wait_until(guard, deadline, [&] { return !queue_.empty() || senders_ == 0; });
  // The queue decides, not the sender count: commands left by a sender that has gone are still
  // delivered.
  if (queue_.empty()) return std::nullopt;
  PlayerCommand command = std::move(queue_.front());
  queue_.pop_front();
  return command;
}

void PlayerCommands::wait(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  changed_.wait_until(guard, deadline, [&] { return !queue_.empty() || senders_ == 0; });
}

void PlayerCommands::add_sender() {
  std::lock_guard guard(lock_);
  ++senders_;
}

void PlayerCommands::drop_sender() {
  {
    std::lock_guard guard(lock_);
    if (senders_ > 0) --senders_;
  }
  // Wakes a waiting player thread so that it notices the last sender has gone instead of sleeping
  // until its deadline.
  changed_.notify_all();
}

bool PlayerCommands::closed() const {
  std::lock_guard guard(lock_);
  return senders_ == 0 && queue_.empty();
}

VideoPlayerHandle::VideoPlayerHandle(std::shared_ptr<PlayerCommands> commands,
                                     std::shared_ptr<std::atomic<std::uint64_t>> in_flight,
                                     plat::rt::Receiver<PlayerEvent> events)
    : commands_(std::move(commands)), in_flight_(std::move(in_flight)), events_(std::move(events)) {
  commands_->add_sender();
}

// The sender count is not raised here: the registration moves along with commands_, and the null
// pointer left behind tells the other handle's destructor to do nothing.
VideoPlayerHandle::VideoPlayerHandle(VideoPlayerHandle&& other) noexcept
    : commands_(std::move(other.commands_)), in_flight_(other.in_flight_), events_(std::move(other.events_)) {}

VideoPlayerHandle::~VideoPlayerHandle() {
  if (!commands_) return;
  // Close is queued before the sender is dropped, so the queue cannot look closed while Close is
  // still waiting.
  commands_->send(command::Close{});
  commands_->drop_sender();
}

void VideoPlayerHandle::send(PlayerCommand command) { commands_->send(std::move(command)); }

void VideoPlayerHandle::frame_received() {
  std::uint64_t seen = in_flight_->load();
  // A failed exchange reloads seen, so the zero check is repeated on the fresh value and the
  // unsigned counter cannot wrap.
  while (seen > 0 && !in_flight_->compare_exchange_weak(seen, seen - 1)) {
  }
}

// Clock -----------------------------------------------------------------------

Duration player_clock_position(const PlayerClock& clock, Instant now, std::uint64_t frames_played) {
  if (!clock.started) return clock.base;
  if (clock.audio_driven) {
    const std::uint64_t frames = frames_played > clock.start_frames ? frames_played - clock.start_frames : 0;
    const double seconds = static_cast<double>(frames) / static_cast<double>(clock.rate == 0 ? 1 : clock.rate);
    return clock.base + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
  }
  return clock.base + elapsed(*clock.started, now);
}

// Core ------------------------------------------------------------------------

PlayerCore::PlayerCore(PlayerEnvironment environment, Send send,
                       std::shared_ptr<std::atomic<std::uint64_t>> in_flight)
    : env_(std::move(environment)), send_(std::move(send)), in_flight_(std::move(in_flight)) {
  if (!env_.clock) env_.clock = &plat::rt::system_clock();
}

Instant PlayerCore::now() const { return env_.clock->now(); }

std::uint64_t PlayerCore::frames_played() const {
  return audio_ ? audio_->shared().frames_played.load(std::memory_order_acquire) : 0;
}

Duration PlayerCore::position() const { return player_clock_position(clock_, now(), frames_played()); }

// True without an output, or once the stream has ended, the pending samples are all pushed and the
// ring holds less than one stereo pair.
bool PlayerCore::sound_ran_out() const {
  return !audio_ || (audio_ended_ && pending_at_ == pending_samples_.size() && audio_->readable() < 2);
}

bool PlayerCore::stale() const { return elapsed(last_sent_, now()) >= stale_after; }

// Ends the player for good: the loop leaves as soon as it sees done_. A failed seek reports its
// error without coming through here.
void PlayerCore::fail(std::string text) {
  send_(player_event::Error{std::move(text)});
  done_ = true;
}

bool PlayerCore::open(const std::string& path) {
  PlayerAudioDevice* device = env_.audio_device ? env_.audio_device
                              : env_.system_audio ? system_player_audio()
                                                  : nullptr;
  // The output is opened before the file because the source needs its rate. If no output opens,
  // the source is asked for no sound and the wall clock paces the video.
  audio_ = player_audio_open(device);
  auto opened = env_.open(path, audio_.has_value(), audio_ ? audio_->rate() : 0);
  if (!opened) {
    audio_.reset();
    fail(opened.error().codec_missing
             ? i18n::tr("Este computador não tem o codec para tocar este vídeo. Dá para abrir no player do computador.")
             : opened.error().text);
    return false;
  }
  source_ = std::move(*opened);
  if (!source_->has_audio) audio_.reset();
  duration_ = source_->duration;
  send_(player_event::Opened{duration_, source_->display_width, source_->display_height, source_->has_audio});
  clock_ = PlayerClock{};
  // Set before start_clock, which reads audio_driven to decide whether to record start_frames. The
  // initial copies let a seek restore the sound clock after switch_clock has left it.
  clock_.audio_driven = clock_.initial_audio_driven = audio_.has_value();
  clock_.rate = clock_.initial_rate = audio_ ? audio_->rate() : 0;
  last_sent_ = now();
  playing_ = true;
  start_clock();
  return true;
}

void PlayerCore::start_clock() {
  // A Play while already playing must not move the start, or the time counted so far would be lost
  // from the position.
  if (!clock_.started) {
    clock_.started = now();
    if (clock_.audio_driven) clock_.start_frames = frames_played();
  }
  if (audio_) audio_->shared().paused.store(false, std::memory_order_release);
}

void PlayerCore::command(const PlayerCommand& cmd) {
  if (std::holds_alternative<command::Play>(cmd)) {
    // Replaying from the end rewinds first. playing_ is still false at this point, so the seek
    // also shows the first picture itself.
    if (ended_) seek(Duration{0});
    if (done_) return;
    playing_ = true;
    start_clock();
  } else if (std::holds_alternative<command::Pause>(cmd)) {
    playing_ = false;
    // Must come before the reset below: with started empty, position() would just return the old
    // base.
    clock_.base = position();
    clock_.started.reset();
    if (audio_) audio_->shared().paused.store(true, std::memory_order_release);
  } else if (auto* s = std::get_if<command::Seek>(&cmd)) {
    seek(s->position);
  } else if (auto* m = std::get_if<command::SetMuted>(&cmd)) {
    if (audio_) audio_->shared().muted.store(m->muted, std::memory_order_release);
  }
}

// Sound is fed first so that decoding a slow picture is less likely to starve the output, and the
// clock is settled before present compares against it. Both reads can fail, hence the repeated
// done_ checks. Zero means run again at once.
Duration PlayerCore::pass() {
  if (done_ || !active()) return Duration{0};
  if (audio_) feed_audio();
  if (done_) return Duration{0};
  read_video();
  if (done_) return Duration{0};
  switch_clock();
  return present();
}

void PlayerCore::feed_audio() {
  // After a seek the callback must first empty the ring of the old sound;
  // nothing new goes in before it has, so no new sound is thrown away.
  if (audio_->shared().flush.load(std::memory_order_acquire)) return;
  // Half a second in stereo frames; the ring counts single samples, hence the division by two
  // below. At 48000 that is 24000 frames, or 48000 samples.
  const std::size_t target_frames = audio_->rate() / 2;
  for (;;) {
    if (pending_at_ < pending_samples_.size()) {
      // A push may take only part of the samples; pending_at_ remembers where the next pass goes
      // on.
      pending_at_ += audio_->push(std::span(pending_samples_).subspan(pending_at_));
      if (pending_at_ < pending_samples_.size()) return;  // the ring is full
      pending_samples_.clear();
      pending_at_ = 0;
    }
    if (audio_->readable() / 2 >= target_frames || audio_ended_) return;
    AudioRead read = source_->read_audio();
    if (auto* error = std::get_if<SourceError>(&read)) return fail(error->text);
    if (std::holds_alternative<EndOfStream>(read)) {
      audio_ended_ = true;
      continue;
    }
    AudioChunk& chunk = std::get<AudioChunk>(read);
    // The first sound after a seek may begin before the target. Chunks that end by then are
    // skipped whole, and the one that spans it is trimmed so that sound and picture start
    // together.
    if (audio_seek_target_) {
      const Duration target = *audio_seek_target_;
      const std::size_t n = chunk.samples.size();
      const auto length = std::chrono::duration_cast<Duration>(
          std::chrono::duration<double>(double(n / 2) / double(audio_->rate())));
      if (chunk.timestamp + length <= target) continue;
      if (target > chunk.timestamp) {
        const double seconds = std::chrono::duration<double>(target - chunk.timestamp).count();
        // Two samples per frame: a chunk at 1.0 s with the target at 1.25 s and rate 48000 loses
        // 12000 frames, 24000 samples. The mask below keeps the cut even when n is odd, so left
        // and right do not swap.
        std::size_t cut = std::min<std::size_t>(n, 2 * static_cast<std::size_t>(seconds * audio_->rate()));
        cut &= ~std::size_t(1);
        chunk.samples.erase(chunk.samples.begin(), chunk.samples.begin() + static_cast<std::ptrdiff_t>(cut));
      }
      audio_seek_target_.reset();
    }
    pending_samples_.insert(pending_samples_.end(), chunk.samples.begin(), chunk.samples.end());
  }
}

std::optional<FrameRead> PlayerCore::next_frame(Duration not_before) {
  if (source_->cached_frame) {
    VideoFrame frame = std::move(*source_->cached_frame);
    // Moving out leaves the optional engaged, so without the reset the emptied frame would be
    // handed out again.
    source_->cached_frame.reset();
    return FrameRead{std::move(frame)};
  }
  return source_->read_frame(not_before);
}

// Holds one decoded frame at a time. A read that gives neither a frame, an end nor an error leaves
// everything as it was, and the next pass tries again.
void PlayerCore::read_video() {
  if (pending_frame_ || video_ended_) return;
  Duration not_before{0};
  // Tells the source which frames are already too late to matter: at position 5 s, those before
  // 4.88 s. When stale the bound stays zero, so that some picture gets through.
  if (!stale()) not_before = std::max(Duration{0}, position() - late_limit);
  auto read = next_frame(not_before);
  if (auto* error = std::get_if<SourceError>(&*read)) return fail(error->text);
  if (std::holds_alternative<EndOfStream>(*read)) video_ended_ = true;
  if (auto* frame = std::get_if<VideoFrame>(&*read)) pending_frame_ = std::move(*frame);
}

// Hands pacing to the wall clock when the sound ends before the video. The position is taken while
// the sound clock still rules, and started is moved to now; otherwise the time already in the base
// would be counted twice.
void PlayerCore::switch_clock() {
  if (!sound_ran_out() || !clock_.audio_driven) return;
  clock_.base = position();
  if (clock_.started) clock_.started = now();
  clock_.audio_driven = false;
}

Duration PlayerCore::present() {
  const Duration p = position();
  if (!pending_frame_) {
    if (!video_ended_) return Duration{0};
    // The pictures are over but sound remains, so the end is announced only after it has played
    // out.
    if (audio_ && !sound_ran_out()) return longest_rest;
    playing_ = false;
    ended_ = true;
    clock_.base = p;
    clock_.started.reset();
    send_(player_event::Ended{});
    return Duration{0};
  }
  // At position 1000 ms, a frame at 1033 rests 8 ms, one at 1005 rests 5 ms, and one at 1002 is
  // shown at once.
  if (pending_frame_->pts > p + early_margin) return std::min(pending_frame_->pts - p, longest_rest);
  VideoFrame frame = std::move(*pending_frame_);
  pending_frame_.reset();
  // At position 1000 ms a frame at 870 is dropped, while one at 880 is just in time.
  if (frame.pts + late_limit < p && !stale()) return Duration{0};  // too late: dropped
  present_frame(std::move(frame), false);
  return Duration{0};
}

void PlayerCore::present_frame(VideoFrame frame, bool forced) {
  // With two frames waiting, this one is dropped and last_sent_ stays put, so the picture can
  // become stale. A forced frame, from a seek while stopped, goes out regardless.
  if (!forced && in_flight_->load() > 1) return;
  if (frame.width > largest_frame_width) {
    const std::uint32_t height =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t(frame.height) * largest_frame_width / frame.width));
    frame.pixels = scale_rgba_image(frame.pixels, frame.width, frame.height, largest_frame_width, height);
    frame.width = largest_frame_width;
    frame.height = height;
  }
  last_sent_ = now();
  // Raised before the send: if the interface acknowledged the frame first, its decrement would be
  // lost at zero and the count would stay one too high.
  in_flight_->fetch_add(1);
  RgbaImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.pixels = std::move(frame.pixels);
  send_(player_event::Frame{to_handle(std::move(image)), frame.width, frame.height, frame.pts});
}

void PlayerCore::seek(Duration target) {
  target = std::min(target, duration_);
  // On failure nothing below has been touched, so playback carries on from where it was.
  if (auto moved = source_->seek(target); !moved) {
    send_(player_event::Error{moved.error().text});
    return;
  }
  pending_frame_.reset();
  ended_ = video_ended_ = audio_ended_ = false;
  pending_samples_.clear();
  pending_at_ = 0;
  audio_seek_target_ = target;
  // Asks the sound callback to discard the old sound; feed_audio adds nothing until this flag is
  // cleared.
  if (audio_) audio_->shared().flush.store(true, std::memory_order_release);
  clock_.base = target;
  if (clock_.started) clock_.started = now();
  clock_.audio_driven = clock_.initial_audio_driven;
  clock_.rate = clock_.initial_rate;
  // Frames played before the seek must not count towards the new position.
  clock_.start_frames = frames_played();
  // While playing, the next passes bring the new picture. While stopped no pass runs, so the
  // picture is found and sent here.
  if (playing_) return;
  std::optional<VideoFrame> candidate;
  for (;;) {
    auto read = next_frame(Duration{0});
    if (auto* frame = std::get_if<VideoFrame>(&*read)) {
      if (frame->pts >= target) return present_frame(std::move(*frame), true);
      // Remembers the latest frame before the target, to be shown if the video ends before
      // reaching it.
      candidate = std::move(*frame);
      continue;
    }
    if (std::holds_alternative<FrameSkipped>(*read)) continue;
    if (std::holds_alternative<EndOfStream>(*read)) video_ended_ = true;
    break;  // the end, or an error that is dropped here
  }
  if (candidate) present_frame(std::move(*candidate), true);
}

// Thread ----------------------------------------------------------------------

void media_player_loop(const std::string& path, std::shared_ptr<PlayerCommands> commands,
                       plat::rt::Sender<PlayerEvent> events, std::shared_ptr<std::atomic<std::uint64_t>> in_flight,
                       PlayerEnvironment environment) {
  auto send = [&events](PlayerEvent event) { (void)events.try_send(std::move(event)); };
  auto core = std::make_unique<PlayerCore>(std::move(environment), send, in_flight);
  if (core->open(path)) {
    for (;;) {
      const bool active = core->active();
      const auto deadline = std::chrono::steady_clock::now() + (active ? Duration{0} : stopped_wait);
      // Commands are drained before any pass, so several queued seeks or a Close are handled
      // without playing in between.
      if (auto cmd = commands->next(deadline)) {
        if (std::holds_alternative<command::Close>(*cmd)) break;
        core->command(*cmd);
        if (core->done()) break;
        continue;
      }
      if (commands->closed()) break;
      if (!active) continue;
      const Duration rest = core->pass();
      if (core->done()) break;
      // The rest ends early when a command arrives, which the next turn then takes.
      if (rest > Duration{0}) commands->wait(std::chrono::steady_clock::now() + rest);
    }
  }
  // The source and the sound go first, then the event sender, which ends the
  // interface's event stream.
  core.reset();
}

VideoPlayerHandle spawn_video_player(std::string path, PlayerEnvironment environment) {
  auto [tx, rx] = plat::rt::channel<PlayerEvent>(event_capacity);
  auto commands = std::make_shared<PlayerCommands>();
  auto in_flight = std::make_shared<std::atomic<std::uint64_t>>(0);
  // Built before the thread starts so that a sender is already registered; otherwise the loop
  // could find the queue closed and quit at once.
  VideoPlayerHandle handle(commands, in_flight, std::move(rx));
  try {
    // The thread gets its own copy of tx, and the local one is still there to report a failed
    // start. Once this function returns, the thread's copy keeps the event stream open.
    std::thread([path = std::move(path), commands, events = tx, in_flight, environment = std::move(environment)]() mutable {
      plat::threads::name_current("tegul-video");
      media_player_loop(path, commands, std::move(events), in_flight, std::move(environment));
    }).detach();
  } catch (const std::system_error&) {
    (void)tx.try_send(player_event::Error{i18n::tr("Não consegui iniciar o reprodutor de vídeo.")});
  }
  return handle;
}

}  // namespace tegul::media
