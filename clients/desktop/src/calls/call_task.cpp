/*
 * Runs one call from join to tear-down as a single task. run_call_task takes the command receiver
 * out of the handle, and call_runtime connects the room, starts the audio engine, fills a
 * CallState and loops over timers, capture ends, commands and room events. Each one is handled to
 * its end before the next is awaited, so the state needs no lock of its own. Results leave as
 * events tagged with the call's generation: notices, audio reports and snapshots, with Ended as
 * the last. The CallState destructor does the clean-up, on a failed microphone publish as well as
 * at a normal end.
 */
#include "calls/call_task.hpp"

#include <malloc.h>

#include <spdlog/spdlog.h>

#include "calls/call_heaps.hpp"
#include "calls/call_state.hpp"
#include "i18n/tr.hpp"
#include "perf/log.hpp"
#include "runtime/blocking.hpp"
#include "runtime/select.hpp"

namespace tegul::calls {

using namespace std::chrono_literals;
using plat::rt::Instant;

namespace {

// Keeps fractions of a millisecond: 1500 microseconds give 1.5.
double ms_since(plat::rt::Clock& clock, Instant since) {
  return std::chrono::duration<double, std::milli>(clock.now().since_start - since.since_start).count();
}

// A hook set in the environment takes the measurement in place of the perf log.
void perf(CallEnvironment& env, std::string_view name, double ms, std::optional<std::string_view> detail = {}) {
  if (env.perf) {
    env.perf(name, ms, detail);
  } else {
    perf::perf_event(name, ms, detail);
  }
}

// Hands every microphone frame of the engine to the room, in order.
plat::rt::Task<void> mic_forward_task(plat::rt::Receiver<VoiceFrame> frames, std::shared_ptr<AudioSource> source) {
  // Ends when the frame channel closes or the source refuses a frame. Each frame is awaited before
  // the next is taken, which keeps their order.
  while (auto frame = co_await frames.recv()) {
    if (!co_await source->capture_frame(std::move(*frame), 48000, 1)) co_return;
  }
}

// The join's outcome: the room's own, or none when 25 s passed first.
plat::rt::Task<std::optional<tl::expected<void, RoomError>>> connect_bounded(const std::shared_ptr<MediaRoom>& room,
                                                                            const CallStart& start,
                                                                            plat::rt::Clock& clock) {
  auto [tx, rx] = plat::rt::oneshot<tl::expected<void, RoomError>>();
  // The lambda captures nothing and takes its values as parameters, which are copied into the
  // coroutine's frame; captures would be gone once the lambda object is destroyed.
  auto body = [](std::shared_ptr<MediaRoom> r, std::string url, std::string token,
                 plat::rt::OneshotSender<tl::expected<void, RoomError>> done) -> plat::rt::Task<void> {
    const ConnectOptions options;
    auto result = co_await r->connect(url, token, options);
    done.send(std::move(result));
  };
  // Owns the connection attempt: when the 25 seconds pass first, returning destroys this and
  // aborts the attempt.
  plat::rt::AbortOnDrop connecting(
      plat::rt::spawn(body(room, start.url, start.token, std::move(tx))).abort_handle());
  auto waiting = plat::rt::select(rx.source(), plat::rt::Sleep(clock, plat::rt::saturating_add(clock.now(), 25s)));
  auto outcome = co_await std::move(waiting);
  if (outcome.index() == 1) co_return std::nullopt;
  auto got = std::get<0>(std::move(outcome));
  // The sender went away without a result, which is reported as a failed connection rather than as
  // a timeout.
  if (!got) co_return tl::expected<void, RoomError>(tl::unexpected(RoomError::connect));
  co_return std::move(*got);
}

}  // namespace

// Says only whether it worked; the callers choose the text, which differs between the join and a
// permission granted later. The track is the one kept in the state, so publishing again reuses it.
plat::rt::Task<bool> publish_microphone(CallState& s) {
  PublishOptions options;
  options.source = TrackSource::microphone;
  options.max_bitrate = 32'000;
  auto published = co_await s.room->publish(s.mic_track, options);
  co_return published.has_value();
}

plat::rt::Task<bool> deliver(EventSender& events, TaggedEvent& event) {
  auto sending = events.send(std::move(event));
  co_return co_await std::move(sending);
}

// Without a text this returns true at once, so callers can pass on the result of an operation
// directly, whether it failed or not.
plat::rt::Task<bool> deliver_notice(EventSender& events, std::uint64_t generation, std::optional<std::string>& text) {
  if (!text) co_return true;
  TaggedEvent event{generation, event::Notice{std::move(*text)}};
  co_return co_await deliver(events, event);
}

namespace {

// The call's frames, captures and codec buffers were freed across the heaps
// of the threads that used them, and the interface lets go of the last
// frames it drew a moment after the call ends: once that has happened, the
// free memory goes back to the system rather than stay in those heaps (the
// free blocks inside each heap and the main heap's top; the top of the
// others goes as it is freed, see CallHeaps).
constexpr auto memory_back_after = 5s;

// The lambda has no captures, so the spawned coroutine can outlive this function. The trim goes to
// a blocking thread because it walks the heaps and would hold up the other tasks.
void give_memory_back_later() {
  auto later = []() -> plat::rt::Task<void> {
    co_await plat::rt::sleep_for(plat::rt::system_clock(), memory_back_after);
    (void)co_await plat::rt::blocking([] { return malloc_trim(0); });
  };
  (void)plat::rt::spawn(later());
}

// One statistics tick.
plat::rt::Task<void> measure(CallState& s) {
  auto entries = co_await s.room->stats();
  auto result = measure_stats(entries, s.previous_sample, s.clock->now());
  s.stats = result.stats;
  s.previous_sample = result.sample;
}

// Returns a text for the user when the call could not start, and nothing once it has run, however
// the loop ended. run_call_task turns the text into a notice.
plat::rt::Task<std::optional<std::string>> call_runtime(const CallStart& start, const settings::AudioSettings& settings,
                                                        plat::rt::Receiver<CallCommand>& commands, EventSender& events,
                                                        std::uint64_t generation, CallEnvironment& env) {
  plat::rt::Clock& clock = env.clock ? *env.clock : plat::rt::system_clock();
  const Instant started = clock.now();
  CallHeaps heaps;

  std::shared_ptr<MediaRoom> room = env.rooms();
  auto connected = co_await connect_bounded(room, start, clock);
  if (!connected) co_return i18n::tr("O servidor de chamadas não respondeu.");
  if (!*connected) co_return i18n::tr("Não consegui conectar à chamada. Confira a conexão e tente de novo.");
  auto room_events = room->take_events();

  auto mic_source = room->new_audio_source(48000, 1, 20);
  auto mic_track = room->new_audio_track("Microfone", mic_source);
  auto engine = audio_engine_start(settings, EngineMode::in_call, start.permissions.speak, env.audio);
  if (!engine) co_return engine.error();
  // Set here because the engine is started from the settings alone, while the volumes are
  // converted separately, as apply_settings also does.
  engine->engine.set_volumes(volume_map_from(settings.volumes));

  auto s = std::make_unique<CallState>();
  s->env = &env;
  s->clock = &clock;
  s->generation = generation;
  s->room = room;
  s->mic_source = mic_source;
  s->mic_track = mic_track;
  // The frame receiver is moved out of the start result before the engine itself is. The state
  // owns the forwarding task, which is aborted when this entry is reset.
  s->mic_forward.emplace(plat::rt::spawn(mic_forward_task(std::move(engine->mic_frames), mic_source)).abort_handle());
  s->engine.emplace(std::move(engine->engine));
  s->frames = std::make_shared<FrameStore>(settings.mirror_camera);
  s->background = std::make_shared<BackgroundControl>();
  background_effect_set(*s->background, effect_value(settings.camera_effect));
  s->settings = settings;
  s->permissions = start.permissions;
  s->max_share_fps = start.screen_max_fps;
  s->max_share_height = start.screen_max_height;
  s->created_at = clock.now();
  // Covers connecting and starting the engine, but not publishing the microphone, which comes
  // after.
  perf(env, "call_join", ms_since(clock, started));

  // From here on the state exists, so returning early still mutes the track, stops the tasks and
  // closes the room through its destructor.
  if (start.permissions.speak && !co_await publish_microphone(*s)) {
    co_return i18n::tr("Não consegui publicar o microfone.");
  }
  apply_subscriptions(*s);
  // The sender is in the state before the loop starts, and so before any command can start a
  // capture.
  auto [capture_tx, capture_rx] = plat::rt::channel<CaptureEnded>(capture_event_capacity);
  s->capture_events.emplace(std::move(capture_tx));

  auto stats_tick = plat::rt::Interval::immediate(clock, 2s, plat::rt::MissedTicks::catch_up);
  // Ticks missed while no video is read, or while a branch takes long, are skipped instead of
  // being made up for in a burst.
  auto frame_tick = plat::rt::Interval::immediate(clock, 16ms, plat::rt::MissedTicks::skip);
  auto status_tick = plat::rt::Interval::immediate(clock, 100ms, plat::rt::MissedTicks::catch_up);
  std::optional<CallSnapshot> last_sent;

  for (bool running = true; running;) {
    // Each branch is numbered as in this list; the frame tick only takes part
    // while a video is read.
    std::size_t which = 0;
    // The outer optional is set when this branch was the one that woke the loop; an empty inner
    // one means its channel has closed.
    std::optional<std::optional<CaptureEnded>> capture;
    std::optional<std::optional<CallCommand>> command;
    std::optional<std::optional<RoomEvent>> room_event;
    // Generic because the two select calls give different variant types. Indexes 0 to 4 mean the
    // same in both, so the frame tick has to stay last.
    auto take = [&](auto&& result) {
      which = result.index();
      if (which == 2) capture = std::get<2>(std::move(result));
      if (which == 3) command = std::get<3>(std::move(result));
      if (which == 4) room_event = std::get<4>(std::move(result));
    };
    if (s->video_readers.empty()) {
      auto waiting = plat::rt::select(stats_tick.tick_source(), status_tick.tick_source(), capture_rx.recv_source(),
                                      commands.recv_source(), room_events.recv_source());
      take(co_await std::move(waiting));
    } else {
      auto waiting = plat::rt::select(stats_tick.tick_source(), status_tick.tick_source(), capture_rx.recv_source(),
                                      commands.recv_source(), room_events.recv_source(), frame_tick.tick_source());
      take(co_await std::move(waiting));
    }
    switch (which) {
      case 0:
        co_await measure(*s);
        break;
      case 1: {
        AudioStatus status = s->engine->take_status();
        (void)co_await deliver_notice(events, generation, status.notice);
        // The call's controls say whether a microphone is there, so a change
        // of it is told even while no one asked for the audio status.
        if (s->report_audio_status || s->told_input_open != status.input_open) {
          AudioStatus told = status;
          if (!s->report_audio_status) told.notice.reset();  // delivered just above
          // Sent without waiting. If the channel has no room, told_input_open stays as it was and
          // the next status tick tries again.
          if (events.try_send(TaggedEvent{generation, event::AudioReport{std::move(told)}})) {
            s->told_input_open = status.input_open;
          }
        }
        apply_mic_rule(*s);
        CallSnapshot snapshot = build_call_snapshot(*s);
        // Only a snapshot that differs from the last one is sent. This one waits for the channel,
        // so a change of state is not lost, and a failed delivery ends the call because the
        // interface is gone.
        if (!last_sent || *last_sent != snapshot) {
          last_sent = snapshot;
          TaggedEvent state{generation, event::State{std::move(snapshot)}};
          if (!co_await deliver(events, state)) running = false;
        }
        break;
      }
      case 2:
        if (*capture) {
          // The source is stopped before its notice is delivered, so it does not stay live while
          // the channel is waited on.
          stop_video_source(*s, (*capture)->kind == CaptureEnded::Kind::camera ? VideoKind::camera : VideoKind::screen);
          std::optional<std::string> text = std::move((*capture)->text);
          if (!co_await deliver_notice(events, generation, text)) running = false;
        }
        break;
      case 3:
        // An empty command means the application dropped its sender, which ends the call just as
        // Leave does.
        if (!*command) {
          running = false;
        } else {
          CallCommand taken = std::move(**command);
          running = co_await handle_command(*s, taken, events);
        }
        break;
      case 4:
        if (!*room_event || std::holds_alternative<room_event::Disconnected>(**room_event)) {
          running = false;
        } else {
          handle_room_event(*s, **room_event);
        }
        break;
      case 5:
        if (s->frames->has_pending()) {
          CallSnapshot snapshot = build_call_snapshot(*s);
          if (!last_sent || *last_sent != snapshot) {
            // Frames may be dropped when the channel is full. last_sent changes only on success,
            // so later comparisons are with a snapshot that was really handed over.
            if (events.try_send(TaggedEvent{generation, event::State{snapshot}})) last_sent = std::move(snapshot);
          }
        }
        break;
    }
  }

  heaps.release();  // before the room and the call let go of their buffers
  // Awaited while the state still exists, so the room is closed before Ended is sent. The resets
  // after it drop the last frames and run the clean-up.
  co_await room->close();
  last_sent.reset();
  s.reset();
  co_return std::nullopt;
}

}  // namespace

// The microphone is silenced first, then the tasks and captures that use the room are let go, and
// the room is closed after them. A destructor cannot await, so the close runs in a spawned task
// that holds its own pointer to the room.
CallState::~CallState() {
  if (env) perf(*env, "call_leave", ms_since(*clock, created_at));
  if (mic_track) mic_track->set_muted(true);
  if (engine) engine->store_voice_flags(voice_flag::muted | voice_flag::deafened);
  mic_forward.reset();
  remote_audio.clear();
  if (screen_sound) {
    // The running capture shares this flag and is told to stop through it before its forwarding
    // task is aborted.
    if (screen_sound->stop) screen_sound->stop->store(true);
    screen_sound->forward.reset();
  }
  camera.live.reset();
  screen.live.reset();
  video_readers.clear();
  if (room) {
    auto close = [](std::shared_ptr<MediaRoom> r) -> plat::rt::Task<void> { co_await r->close(); };
    (void)plat::rt::spawn(close(room));
  }
  give_memory_back_later();
}

bool mic_rule_open(const CallState& s) {
  return !s.muted && !s.deafened && s.permissions.speak && (!s.settings.push_to_talk || s.push_to_talk_held);
}

// Computes the mute state afresh each time, so it can be repeated freely; the loop does so on
// every status tick and after every command.
void apply_mic_rule(CallState& s) {
  if (s.mic_track) s.mic_track->set_muted(!mic_rule_open(s));
}

// The flags are independent: muted with permission to speak gives muted and mic_allowed together.
// Push-to-talk is not among them and acts only through the track's mute state.
std::uint8_t voice_flags_of(const CallState& s) {
  return (s.muted ? voice_flag::muted : 0) | (s.deafened ? voice_flag::deafened : 0) |
         (s.permissions.speak ? voice_flag::mic_allowed : 0);
}

plat::rt::Task<void> run_call_task(CallHandle handle, EventSender events, CallEnvironment env) {
  std::optional<plat::rt::Receiver<CallCommand>> commands;
  if (handle.receiver) {
    // The receiver is moved out under the lock, so one task at most can run a handle; a second
    // finds none and returns without sending Ended. The lock is released before anything is
    // awaited.
    std::lock_guard guard(handle.receiver->lock);
    commands = std::move(handle.receiver->receiver);
    handle.receiver->receiver.reset();
  }
  if (!commands) co_return;
  // The task keeps no sender of its own: the channel ends when the application drops its handle.
  handle.commands.reset();
  const std::uint64_t generation = handle.generation;
  auto failed = co_await call_runtime(handle.start, handle.settings, *commands, events, generation, env);
  (void)co_await deliver_notice(events, generation, failed);
  // Sent after a failed start and after a finished call alike, behind any notice, so the interface
  // can treat it as the end of this generation.
  TaggedEvent ended{generation, event::Ended{}};
  (void)co_await deliver(events, ended);
}

}  // namespace tegul::calls
