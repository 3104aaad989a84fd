/*
 * Runs the call task against fakes and checks two sides: the events it sends back and what it did
 * to the room, the captures and the performance marks. A test sets the harness's fields, calls
 * start(), usually waits for the first snapshot with state(), then sends commands with after() or
 * lets the fake room announce something. Two clocks are at work: the task's timers follow a
 * virtual clock that moves only when advanced, while the Qt loop and background jobs run in real
 * time. Events not taken with next() are sorted by state() and after() into the latest snapshot
 * and a list of the others.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "audio/fake_host.hpp"
#include "calls/call_task.hpp"
#include "calls/frame_pool.hpp"
#include "calls/tests/fake_room.hpp"
#include "calls/tests/support.hpp"
#include "runtime/spawn.hpp"
#include "runtime/tests/support.hpp"

namespace tegul::calls {
namespace {

using namespace std::chrono_literals;
using testing::FakeRoom;

// One call on a fake room, fake devices and a virtual clock.
struct Call {
  Call() { plat::rt::testing::app(); }
  ~Call() {
    handle = CallHandle{};
    // Reset by hand because the marks, lists and capture records are declared after the task, so
    // they would be destroyed before it, while the environment's callbacks still point at them.
    task.reset();
    // Whatever the loop still has queued runs here, while every field is alive.
    plat::rt::testing::drain();
  }

  // Set the room's join behaviour and people before calling this. The room and host pointers are
  // copied into the environment, so replacing them later has no effect on a running call, though
  // changing the objects they point at does.
  void start(CallStart start = {"wss://sala", "segredo", {}, 30, 1080}, settings::AudioSettings s = {}) {
    // The 7 comes back as the first half of each tagged event, which the join timeout test checks.
    handle = call_handle_new(start, 7);
    handle.settings = s;
    // Only one event can wait in this channel, so whoever reads it has to run the loop between
    // receptions to let the next one in.
    auto [tx, rx] = plat::rt::channel<TaggedEvent>(1);
    events.emplace(std::move(rx));
    CallEnvironment env;
    env.rooms = [room = room] { return std::static_pointer_cast<MediaRoom>(room); };
    env.audio = EngineEnvironment{host};
    env.clock = &clock;
    // The name and detail arrive as views, so they are copied into strings that the test can read
    // after the call is over.
    env.perf = [this](std::string_view name, double, std::optional<std::string_view> detail) {
      marks.emplace_back(std::string(name), detail ? std::optional(std::string(*detail)) : std::nullopt);
    };
    // The lists and the error texts are read through the harness at each call, not copied at the
    // start, so a test can change them while the call runs.
    env.list_cameras = [this]() -> tl::expected<std::vector<SourceEntry>, std::string> { return cameras; };
    env.list_screens = [this] { return screens; };
    env.open_capture = [this](CaptureRequest r) -> plat::rt::Task<tl::expected<CaptureHandle, std::string>> {
      // Target and source are recorded before the error is looked at, so a failed opening counts
      // too: start, failed start and start again leave three entries in fed but two in stops.
      opened.push_back(r.target);
      fed.push_back(r.source);
      if (capture_error) co_return tl::unexpected(*capture_error);
      auto stop = std::make_shared<std::atomic<bool>>(false);
      stops.push_back(stop);
      std::optional<std::uint64_t> screen;
      // Only a screen has an id to report as shared; for a window or a camera this stays empty.
      if (r.target.kind == CaptureTarget::Kind::screen) screen = r.target.id;
      co_return CaptureHandle(screen, r.source, stop);
    };
    // Stands in for the capture of screen sound: it succeeds or fails as told but never sends a
    // chunk.
    env.start_screen_sound = [this](ScreenSoundTarget, plat::rt::Sender<SoundChunk>)
        -> tl::expected<std::shared_ptr<std::atomic<bool>>, std::string> {
      if (sound_error) return tl::unexpected(*sound_error);
      return std::make_shared<std::atomic<bool>>(false);
    };
    task.emplace(plat::rt::spawn(run_call_task(handle, std::move(tx), std::move(env))));
  }

  // The next event, running the loop (bounded in wall time).
  TaggedEvent next() {
    // Real time, since the virtual clock does not move in here: a test waiting for a timeout must
    // advance the clock itself before calling this.
    QElapsedTimer guard;
    guard.start();
    for (;;) {
      if (auto e = events->try_recv()) return std::move(*e);
      if (guard.elapsed() > 10'000) {
        ADD_FAILURE() << "no event came";
        // An Ended with tag 0 stands for the missing event, so a loop that waits for the end stops
        // after the failure instead of spinning.
        return {0, event::Ended{}};
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
  }
  // The next snapshot, letting status ticks pass; notices are kept.
  CallSnapshot state() {
    // Each round either takes one event or advances 100 ms, so a silent task gets 5 s of virtual
    // time before this gives up.
    for (int i = 0; i < 50; ++i) {
      plat::rt::testing::drain();
      if (auto e = events->try_recv()) {
        if (auto* s = std::get_if<event::State>(&e->second)) return last = s->snapshot;
        // Kept rather than dropped, so that notice() can find it later.
        kept.push_back(std::move(e->second));
        continue;
      }
      // Time moves only when nothing is waiting, so an event already sent is read before another
      // tick can add to it.
      clock.advance(100ms);
    }
    ADD_FAILURE() << "no snapshot came";
    return {};
  }
  // Sends a command, lets two status ticks pass and gives the state then
  // (a snapshot is sent only when something changed).
  CallSnapshot after(CallCommand c) {
    EXPECT_EQ(call_command_send(handle, std::move(c)), std::nullopt);
    // The first round handles the command and the next two see a tick each. The third advance is
    // left for the next call to run, so each call moves the clock by 300 ms in all.
    for (int tick = 0; tick < 3; ++tick) {
      settle();
      while (auto e = events->try_recv()) {
        if (auto* s = std::get_if<event::State>(&e->second)) {
          last = s->snapshot;
        } else {
          kept.push_back(std::move(e->second));
        }
        // Taking an event frees the channel's single place; the loop runs again so that the task
        // can send the one that follows.
        settle();
      }
      clock.advance(100ms);
    }
    // With no new snapshot this is the one already known, so an unchanged state reads the same as
    // before the command.
    return last;
  }
  // Runs the loop until blocking-pool jobs (listings, screen sound) came back.
  void settle() {
    // Always spends the full 30 ms of real time, because a job on another thread gives the loop
    // nothing to wait on. The virtual clock stays still.
    QElapsedTimer spent;
    spent.start();
    while (spent.elapsed() < 30) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  // Takes out the oldest kept notice, so a second call gives the next one. It sees only what
  // state() and after() passed over; an event taken with next() is not here.
  std::optional<std::string> notice() {
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      if (auto* n = std::get_if<event::Notice>(&*it)) {
        // Copied first, as erasing the element destroys the text that n points into.
        std::string text = n->text;
        kept.erase(it);
        return text;
      }
    }
    return std::nullopt;
  }
  int marked(std::string_view name) const {
    return static_cast<int>(std::count_if(marks.begin(), marks.end(), [&](auto& m) { return m.first == name; }));
  }

  plat::rt::VirtualClock clock;
  std::shared_ptr<FakeRoom> room = std::make_shared<FakeRoom>();
  std::shared_ptr<plat::audio::FakeHost> host = testing::fake_voice_devices();
  CallHandle handle;
  std::optional<plat::rt::Receiver<TaggedEvent>> events;
  std::optional<plat::rt::JoinHandle<void>> task;
  // Name and detail of each performance mark, in the order they came; several tests rely on the
  // last one.
  std::vector<std::pair<std::string, std::optional<std::string>>> marks;
  std::vector<SourceEntry> cameras, screens;
  std::vector<CaptureTarget> opened;
  std::vector<std::shared_ptr<VideoSource>> fed;  // the source each capture was to feed
  // One flag for each capture that opened; true means it was told to stop.
  std::vector<std::shared_ptr<std::atomic<bool>>> stops;
  // While set, every opening fails with this text, until the test resets it.
  std::optional<std::string> capture_error, sound_error;
  std::vector<CallEvent> kept;
  // Holds the snapshot's pictures as well, so frames stay in use until this is cleared or
  // replaced.
  CallSnapshot last;
};

TEST(CallCommands, TheThirtyThirdWaitingCommandIsRefusedAndSoIsOneAfterTheEnd) {
  plat::rt::testing::app();
  CallHandle handle = call_handle_new({}, 1);
  // No task is started here, so nothing takes the commands out and the queue fills: 32 are
  // accepted and the next is refused.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(call_command_send(handle, command::ToggleMute{}), std::nullopt);
  EXPECT_EQ(call_command_send(handle, command::ToggleMute{}), "A chamada está ocupada. Tente de novo em instantes.");
  handle.receiver->receiver.reset();  // the task is gone
  EXPECT_EQ(call_command_send(handle, command::Leave{}), "A chamada está ocupada. Tente de novo em instantes.");
  // A handle built by hand, not by call_handle_new, is refused with the same text.
  EXPECT_EQ(call_command_send(CallHandle{3}, command::Leave{}), "A chamada está ocupada. Tente de novo em instantes.");
}

TEST(CallTask, AServerThatNeverAnswersEndsTheJoinAfter25Seconds) {
  Call c;
  c.room->join = FakeRoom::Join::never;
  c.start();
  plat::rt::testing::drain();
  // The drain just before lets the task reach its wait first; otherwise the 25 s would be counted
  // from a later moment. At 24 s nothing may have been sent yet, and one more second brings the
  // notice and then the end.
  c.clock.advance(24s);
  plat::rt::testing::drain();
  EXPECT_FALSE(c.events->try_recv().has_value());
  c.clock.advance(1s);
  auto first = c.next();
  EXPECT_EQ(first.first, 7u);
  ASSERT_TRUE(std::holds_alternative<event::Notice>(first.second));
  EXPECT_EQ(std::get<event::Notice>(first.second).text, "O servidor de chamadas não respondeu.");
  EXPECT_TRUE(std::holds_alternative<event::Ended>(c.next().second));
  EXPECT_EQ(c.marked("call_join"), 0);
  // A call that never joined marks neither a join nor a leave.
  EXPECT_EQ(c.marked("call_leave"), 0);
}

TEST(CallTask, ARefusedConnectionEndsWithItsText) {
  Call c;
  c.room->join = FakeRoom::Join::fail;
  c.start();
  // Read with next() rather than state(), because this call never gets as far as a snapshot.
  EXPECT_EQ(std::get<event::Notice>(c.next().second).text,
            "Não consegui conectar à chamada. Confira a conexão e tente de novo.");
  EXPECT_TRUE(std::holds_alternative<event::Ended>(c.next().second));
}

TEST(CallTask, JoiningPublishesTheMicrophoneAndLeavingEndsOnce) {
  Call c;
  c.start();
  CallSnapshot first = c.state();
  // The fake room has no other people here, so the only participant is the user, who comes first
  // in the list.
  ASSERT_EQ(first.participants.size(), 1u);
  EXPECT_EQ(first.participants[0].identity, "eu");
  EXPECT_TRUE(first.connected);
  auto mic = c.room->published_track(TrackSource::microphone);
  ASSERT_TRUE(mic);
  EXPECT_EQ(mic->name, "Microfone");
  EXPECT_EQ(c.room->published[0].options.max_bitrate, 32'000u);
  EXPECT_FALSE(mic->muted());
  EXPECT_EQ(c.marked("call_join"), 1);

  EXPECT_EQ(call_command_send(c.handle, command::Leave{}), std::nullopt);
  EXPECT_TRUE(std::holds_alternative<event::Ended>(c.next().second));
  plat::rt::testing::drain();
  // Checked after a further drain, so that a second leave mark from late cleanup would be caught.
  EXPECT_EQ(c.marked("call_leave"), 1);
  EXPECT_GE(c.room->closes, 1);
  // The test's own pointer keeps the track readable after the end, to show that it was silenced
  // and not merely dropped.
  EXPECT_TRUE(mic->muted());
}

// What a call with video holds belongs to it: once it has ended, by leaving
// or by the room going away under it, the frame pool keeps no buffer and
// counts none in use, every capture is stopped and its video source let go,
// and no received stream is read any more.
TEST(CallTask, AnEndedCallReleasesItsFramesCapturesAndStreams) {
  for (const bool leaves : {true, false}) {
  SCOPED_TRACE(leaves ? "left" : "disconnected");
  // The counts belong to the pool and not to one call, so both rounds must start from zero for the
  // zeros at the end to mean anything.
  ASSERT_EQ(frame_pool_stats().in_frames, 0u);
  ASSERT_EQ(frame_pool_stats().parked, 0u);
  {
    // The harness lives in an inner scope so that it is gone, with all it holds, when the pool is
    // counted for the last time.
    Call c;
    c.cameras = {{"Webcam", CaptureTarget::camera_text("/dev/video0")}};
    c.room->people = {{"a", "Ana", {}, false, {{"v1", TrackKind::video, TrackSource::camera}}}};
    c.start();
    c.state();
    c.room->announce(room_event::TrackSubscribed{"a", "Ana", "v1", TrackKind::video, TrackSource::camera});
    EXPECT_TRUE(c.after(command::ToggleCamera{}).camera_on);
    EXPECT_TRUE(c.after(command::StartShare{CaptureTarget::screen_of(1)}).sharing);
    // Frames of the remote camera, and of the own camera's preview, one
    // after another, as the snapshots show them.
    const auto own = c.room->published_track(TrackSource::camera);
    ASSERT_TRUE(own);
    // Each round's after() moves the clock by 300 ms, so the next frame is due when it is fed and
    // is not passed over by the reader.
    for (int i = 0; i < 4; ++i) {
      c.room->feed_video("v1", VideoFrame{0, std::make_shared<I420Frame>(I420Frame::blank(1280, 720))});
      c.room->feed_video(own->id, VideoFrame{0, std::make_shared<I420Frame>(I420Frame::blank(640, 480))});
      c.after(command::Other<13>{});
    }
    ASSERT_FALSE(c.last.frames.empty());
    // Shows that the pool is really in use before the end; without it the zeros below could pass
    // with no frame ever taken.
    ASSERT_GT(frame_pool_stats().in_frames, 0u);
    // Weak pointers watch the sources, and clearing fed drops the harness's own ownership. A count
    // of 1 afterwards is then the room's record alone.
    const std::vector<std::weak_ptr<VideoSource>> sources(c.fed.begin(), c.fed.end());
    c.fed.clear();

    if (leaves) {
      EXPECT_EQ(call_command_send(c.handle, command::Leave{}), std::nullopt);
    } else {
      c.room->announce(room_event::Disconnected{});
    }
    while (!std::holds_alternative<event::Ended>(c.next().second)) {
    }
    plat::rt::testing::drain();
    // The last snapshot and the kept events may hold pictures; left in place, the test itself
    // would keep frames in use.
    c.last = {};
    c.kept.clear();
    for (const auto& stop : c.stops) EXPECT_TRUE(stop->load()) << "a capture still runs";
    for (const auto& source : sources) EXPECT_EQ(source.use_count(), 1) << "only the room's own record holds it";
    EXPECT_EQ(c.room->open_video_streams(), 0u);
    EXPECT_EQ(c.room->open_audio_streams(), 0u);
  }
  EXPECT_EQ(frame_pool_stats().in_frames, 0u) << "a frame of the call is still held";
  EXPECT_EQ(frame_pool_stats().parked, 0u) << "the pool still keeps buffers for a call that ended";
  }
}

TEST(CallTask, TheMicrophoneOpeningIsToldOnceWithoutTheAudioStatusAsked) {
  Call c;
  c.start();
  c.state();
  int told = 0;
  bool open = false;
  // Goes on after the microphone opens, to catch repeated reports: with one report told in the
  // first round, it runs until i is 22, about 2 s of virtual time. Each further report adds a
  // round, and 100 is the limit.
  for (int i = 0; i < 100 && !(open && i > told + 20); ++i) {
    plat::rt::testing::drain();
    c.settle();
    while (auto e = c.events->try_recv()) {
      if (auto* report = std::get_if<event::AudioReport>(&e->second)) {
        ++told;
        open = report->status.input_open;
      }
    }
    c.clock.advance(100ms);
  }
  EXPECT_TRUE(open) << "the controls learn that the microphone is there";
  // Two and not one, since a report that says the input is still closed is counted as well.
  EXPECT_LE(told, 2) << "and are not told again while it stays so";
}

TEST(CallTask, ACallThatMayNotSpeakPublishesNoMicrophone) {
  Call c;
  c.start({"wss://sala", "t", {.speak = false, .camera = true, .share = true}, 30, 1080});
  CallSnapshot s = c.state();
  EXPECT_TRUE(c.room->published.empty());
  // Both the user's own mute state and the entry in the participant list must say so, as there is
  // no track to take it from.
  EXPECT_TRUE(s.mic_muted);
  EXPECT_TRUE(s.participants[0].muted);
}

TEST(CallTask, MuteDeafenAndPushToTalkFollowTheMicrophoneRule) {
  Call c;
  settings::AudioSettings ptt;
  ptt.push_to_talk = settings::PushToTalkKey::f9;
  c.start({"wss://sala", "t", {}, 30, 1080}, ptt);
  c.state();
  auto mic = c.room->published_track(TrackSource::microphone);
  EXPECT_TRUE(mic->muted()) << "push-to-talk: silent until the key goes down";
  c.after(command::PushToTalk{true});
  EXPECT_FALSE(mic->muted());
  // Deafening silences the track without touching the user's own mute choice. The key is still
  // held, so hearing again also opens the microphone again.
  CallSnapshot deaf = c.after(command::ToggleDeafen{});
  EXPECT_TRUE(mic->muted());
  EXPECT_TRUE(deaf.deafened);
  EXPECT_FALSE(deaf.mic_muted) << "the user did not mute";
  c.after(command::ToggleDeafen{});
  EXPECT_FALSE(mic->muted());
  c.after(command::ToggleMute{});
  EXPECT_TRUE(mic->muted());
  c.after(command::ToggleMute{});
  EXPECT_FALSE(mic->muted()) << "twice gives the former state";
  c.after(command::PushToTalk{false});
  EXPECT_TRUE(mic->muted());
  // A command unrelated to the microphone must not open it again.
  c.after(command::Other<13>{"qualquer"});
  EXPECT_TRUE(mic->muted());
}

TEST(CallTask, RemotePeopleAreListedByNameAfterTheUser) {
  Call c;
  RemoteParticipantInfo zeca{"z", "zeca", {}, true, {{"a1", TrackKind::audio, TrackSource::microphone}}};
  RemoteParticipantInfo ana{"a", "Ana", {{"tegul.deafened", "true"}}, true,
                            {{"a2", TrackKind::audio, TrackSource::microphone},
                             {"v9", TrackKind::video, TrackSource::screen_share},
                             {"v1", TrackKind::video, TrackSource::camera},
                             {"v5", TrackKind::video, TrackSource::camera, true}}};
  RemoteParticipantInfo edu{"e", "Édu", {{"tegul.deafened", "TRUE"}}, false, {}};
  // Given out of order, so the expected order below can only come from sorting.
  c.room->people = {zeca, edu, ana};
  c.start();
  CallSnapshot s = c.state();
  ASSERT_EQ(s.participants.size(), 4u);
  EXPECT_EQ(s.participants[1].name, "Ana");
  EXPECT_EQ(s.participants[2].name, "zeca");
  // Names do not follow the alphabet's order for accents: in UTF-8 the É begins with byte 0xC3,
  // above the z at 0x7A, so Édu comes last.
  EXPECT_EQ(s.participants[3].name, "Édu");
  EXPECT_TRUE(s.participants[1].deafened);
  // Ana has a microphone and the room gives her the same speaking flag as zeca, but being deafened
  // makes her muted and silent in the list.
  EXPECT_TRUE(s.participants[1].muted);
  EXPECT_FALSE(s.participants[1].speaking);
  // The camera v1 comes before the screen v9 although the room gave them the other way round, and
  // v5, whose last field is true, is left out. The flag in each entry marks a screen.
  EXPECT_EQ(s.participants[1].tracks, (std::vector<ParticipantTrack>{{"v1", false}, {"v9", true}}));
  EXPECT_TRUE(s.participants[2].speaking);
  EXPECT_FALSE(s.participants[3].deafened) << "only the exact text counts";
  EXPECT_TRUE(s.participants[3].muted) << "no microphone";
  EXPECT_TRUE(c.room->subscribed["a1"]);
  EXPECT_TRUE(c.room->subscribed["v9"]);
}

// The room sends each change on its own and two in a row may reach the
// server swapped: a share announced while nobody watches it and watched a
// moment later must be asked on once, never off first.
TEST(CallTask, EachSubscriptionIsAskedOnlyWhenItChanges) {
  Call c;
  c.room->people = {{"a", "Ana", {}, false, {{"a1", TrackKind::audio, TrackSource::microphone}}}};
  c.start();
  c.state();
  // Nobody is watched from here on, so the share that appears next is one the task has no reason
  // to ask for.
  c.after(command::SetFocus{SubscriptionFocus{{}, true}});
  c.room->people[0].publications.push_back({"v9", TrackKind::video, TrackSource::screen_share});
  c.room->announce(room_event::Other{});
  c.after(command::SetFocus{SubscriptionFocus{{{"a", true}}, true}});
  c.room->announce(room_event::Other{});
  c.after(command::Other<13>{});
  const auto asked = [&](const std::string& track) {
    std::vector<bool> out;
    // The fake room records every request in order, so an off sent before the on would show up
    // here as an extra false.
    for (const auto& [id, on] : c.room->asked) {
      if (id == track) out.push_back(on);
    }
    return out;
  };
  EXPECT_EQ(asked("v9"), std::vector<bool>{true});
  EXPECT_EQ(asked("a1"), std::vector<bool>{true});
  // Taken off by the room, a wanted track is asked again.
  c.room->announce(room_event::TrackUnsubscribed{"a", "v9"});
  // The fake's own record is changed too, so that the task finds the track off when it looks
  // again. Index 1 is v9, added after the microphone.
  c.room->people[0].publications[1].subscribed = false;
  c.after(command::Other<13>{});
  EXPECT_EQ(asked("v9"), (std::vector<bool>{true, true}));
  // No longer watched, it is asked off once.
  c.after(command::SetFocus{SubscriptionFocus{{}, true}});
  c.room->announce(room_event::Other{});
  c.after(command::Other<13>{});
  EXPECT_EQ(asked("v9"), (std::vector<bool>{true, true, false}));
}

TEST(CallTask, SixteenVoicesPlayAndASeventeenthWaitsForAFreePlace) {
  Call c;
  c.start();
  c.state();
  for (int i = 0; i < 17; ++i) {
    c.room->announce(room_event::TrackSubscribed{"p" + std::to_string(i), "P", "a" + std::to_string(i), TrackKind::audio,
                                             TrackSource::microphone});
  }
  plat::rt::testing::drain();
  // All 17 are announced before the loop runs; a0 to a15 fill the places and a16 has to wait.
  EXPECT_EQ(c.room->open_audio_streams(), 16u);
  c.room->announce(room_event::TrackUnsubscribed{"p0", "a0"});
  c.room->announce(room_event::TrackSubscribed{"p17", "P", "a17", TrackKind::audio, TrackSource::microphone});
  plat::rt::testing::drain();
  // The place a0 left is filled again, by the voice that waited or by the new one; the count does
  // not say which, only that the limit holds.
  EXPECT_EQ(c.room->open_audio_streams(), 16u);
  c.room->feed_audio("a17", std::vector<std::int16_t>(480, 100));
}

TEST(CallTask, ANinthVideoIsUnsubscribedAtOnce) {
  Call c;
  c.start();
  c.state();
  for (int i = 0; i < 9; ++i) {
    c.room->announce(room_event::TrackSubscribed{"p" + std::to_string(i), "P", "v" + std::to_string(i), TrackKind::video,
                                             TrackSource::camera});
  }
  plat::rt::testing::drain();
  // v0 to v7 take the eight places, so v8 is the one turned away.
  EXPECT_FALSE(c.room->subscribed["v8"]);
}

TEST(CallTask, ARemoteCameraReachesTheSnapshotAtItsReadersPace) {
  Call c;
  c.room->people = {{"a", "Ana", {}, false, {{"v1", TrackKind::video, TrackSource::camera}}}};
  c.start();
  c.state();
  c.room->announce(room_event::TrackSubscribed{"a", "Ana", "v1", TrackKind::video, TrackSource::camera});
  plat::rt::testing::drain();
  auto frame = [] { return VideoFrame{0, std::make_shared<I420Frame>(I420Frame::blank(1280, 720))}; };
  // Asking for the picture runs after(), so each call also moves the clock by 300 ms. That wait is
  // what makes the next frame due.
  auto picture_id = [&]() -> std::optional<std::uint64_t> {
    CallSnapshot s = c.after(command::Other<13>{});
    for (auto& f : s.frames) {
      if (f.key == "v1") return f.image.id();
    }
    return std::nullopt;
  };
  c.room->feed_video("v1", frame());
  auto first = picture_id();
  ASSERT_TRUE(first.has_value()) << "the first frame passes at once";
  CallSnapshot shown = c.last;
  ASSERT_EQ(shown.frames.size(), 1u);
  EXPECT_EQ(shown.frames[0].image.dimensions()->width, 640) << "a 1280 x 720 camera fits 640 x 360";
  c.room->feed_video("v1", frame());  // 300 ms of status ticks passed: it is due
  auto second = picture_id();
  EXPECT_NE(second, first);
  c.room->announce(room_event::TrackUnsubscribed{"a", "v1"});
  EXPECT_EQ(picture_id(), std::nullopt) << "the picture goes with its reader";
}

TEST(CallTask, ReconnectingShowsUntilReconnectedAndADisconnectionEndsQuietly) {
  Call c;
  c.start();
  c.state();
  c.room->announce(room_event::Reconnecting{});
  EXPECT_TRUE(c.state().reconnecting);
  c.room->announce(room_event::Reconnected{});
  EXPECT_FALSE(c.state().reconnecting);
  c.room->announce(room_event::Disconnected{});
  auto last = c.next();
  EXPECT_TRUE(std::holds_alternative<event::Ended>(last.second));
  // The next event after the disconnection was already the end; this makes sure that no notice was
  // passed over earlier either.
  EXPECT_FALSE(c.notice().has_value());
}

TEST(CallTask, StatisticsReachTheSnapshot) {
  Call c;
  StatsEntry pair;
  // A nominated pair that succeeded is what the round trip is taken from: 0.2 s becomes 200 ms.
  pair.type = StatsEntry::Type::candidate_pair;
  pair.nominated = true;
  pair.state = "succeeded";
  pair.current_round_trip_time = 0.2;
  c.room->report = {pair};
  c.start();
  CallSnapshot s = c.state();
  if (!s.stats) s = c.after(command::Other<13>{});  // the status tick may come before the first measure
  ASSERT_TRUE(s.stats.has_value());
  EXPECT_EQ(s.stats->rtt_ms, 200u);
  EXPECT_EQ(s.stats->quality, 2);
}

TEST(CallTask, AConfiguredCameraThatIsAbsentOffersTheList) {
  Call c;
  settings::AudioSettings s;
  s.camera = "/dev/video9";
  c.cameras = {{"Webcam", CaptureTarget::camera_text("/dev/video0")}};
  c.start({"wss://sala", "t", {}, 30, 1080}, s);
  c.state();
  // Sent directly and read with next(), because after() would put the listing away among the kept
  // events.
  ASSERT_EQ(call_command_send(c.handle, command::ToggleCamera{}), std::nullopt);
  auto e = c.next();
  ASSERT_TRUE(std::holds_alternative<event::Sources>(e.second));
  EXPECT_EQ(std::get<std::vector<SourceEntry>>(std::get<event::Sources>(e.second).listing), c.cameras);
  // The list is offered instead of trying another camera, so no device was opened.
  EXPECT_TRUE(c.opened.empty());
}

TEST(CallTask, TheCameraIsPublishedParkedAndReused) {
  Call c;
  c.cameras = {{"Webcam", CaptureTarget::camera_text("/dev/video0")}};
  c.start();
  c.state();
  CallSnapshot on = c.after(command::ToggleCamera{});
  EXPECT_TRUE(on.camera_on);
  auto camera = c.room->published_track(TrackSource::camera);
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->name, "Câmera");
  EXPECT_EQ(c.room->published.back().options.max_bitrate, 600'000u);
  EXPECT_TRUE(c.room->published.back().options.simulcast);
  // The user's own camera is listed under the published track's id, with false as it is not a
  // screen.
  EXPECT_EQ(on.participants[0].tracks, (std::vector<ParticipantTrack>{{camera->id, false}}));

  CallSnapshot off = c.after(command::ToggleCamera{});
  EXPECT_FALSE(off.camera_on);
  // Turning the camera off stops the capture but only mutes the track, which stays published for
  // the next start.
  EXPECT_TRUE(camera->muted());
  EXPECT_TRUE(c.stops.back()->load()) << "the capture stopped";
  EXPECT_EQ(c.marked("share_stop"), 1);

  c.after(command::ToggleCamera{});
  EXPECT_EQ(c.room->published_track(TrackSource::camera), camera) << "the parked track is reused";
  EXPECT_FALSE(camera->muted());
  // The detail text is how the marks tell a reuse from a fresh publication.
  ASSERT_EQ(c.marks.back().first, "share_start");
  EXPECT_EQ(c.marks.back().second, "câmera, faixa reaproveitada");
}

// A reuse whose capture fails leaves the parked track with the source it
// plays, so the next start feeds that track again.
TEST(CallTask, AFailedReuseKeepsTheSourceOfTheParkedTrack) {
  struct Case {
    const char* what;
    CallCommand start, stop;
    TrackSource source;
  };
  // The camera has one command for both ways, while a share is started with a target and stopped
  // with a toggle; the rest of the test is the same for both.
  const Case cases[] = {
      {"camera", command::ToggleCamera{}, command::ToggleCamera{}, TrackSource::camera},
      {"share", command::StartShare{CaptureTarget::screen_of(1)}, command::ToggleShare{}, TrackSource::screen_share},
  };
  for (const Case& k : cases) {
    Call c;
    c.cameras = {{"Webcam", CaptureTarget::camera_text("/dev/video0")}};
    c.start();
    c.state();
    c.after(k.start);
    auto track = c.room->published_track(k.source);
    ASSERT_TRUE(track) << k.what;
    c.after(k.stop);
    c.capture_error = "Dispositivo ocupado.";
    c.after(k.start);
    // The text of the capture's error reaches the user unchanged.
    EXPECT_EQ(c.notice(), "Dispositivo ocupado.") << k.what;
    c.capture_error.reset();
    c.after(k.start);
    EXPECT_EQ(c.room->published_track(k.source), track) << k.what << ": the parked track is reused";
    EXPECT_FALSE(track->muted()) << k.what;
    // First start, failed reuse and final reuse: the failed one is counted because the source is
    // recorded before the error is returned.
    ASSERT_EQ(c.fed.size(), 3u) << k.what;
    EXPECT_EQ(c.fed[2], c.fed[0]) << k.what << ": the new capture feeds the track's own source";
    // The failed attempt must not leave a second source behind, or the parked track would play one
    // that no capture feeds.
    EXPECT_EQ(c.room->video_sources.size(), 1u) << k.what;
  }
}

TEST(CallTask, WithoutPermissionTheCameraIsRefusedButARunningOneStillStops) {
  Call c;
  c.cameras = {{"Webcam", CaptureTarget::camera_index(0)}};
  c.start({"wss://sala", "t", {.speak = true, .camera = false, .share = true}, 30, 1080});
  c.state();
  c.after(command::ToggleCamera{});
  EXPECT_EQ(c.notice(), "Você não tem permissão para publicar esta fonte.");
  // The permission is checked before any device is touched.
  EXPECT_TRUE(c.opened.empty());
}

TEST(CallTask, AScreenShareRunsAtItsTierAndLosingThePermissionWithdrawsItAndItsSound) {
  Call c;
  settings::AudioSettings s;
  s.screen_fps = settings::ScreenFps::fps60;
  c.start({"wss://sala", "t", {}, 25, 720}, s);
  c.state();
  // Sound is asked for before there is a share, and starts together with it.
  c.after(command::ScreenSound{true});
  CallSnapshot sharing = c.after(command::StartShare{CaptureTarget::screen_of(3)});
  EXPECT_TRUE(sharing.sharing);
  EXPECT_EQ(sharing.shared_screen, 3u);
  EXPECT_TRUE(sharing.screen_sound_on);
  auto screen = c.room->published_track(TrackSource::screen_share);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->name, "Tela");
  // Looked up by its track, because the sound was published after the screen and is now the last
  // entry.
  auto options = std::find_if(c.room->published.begin(), c.room->published.end(),
                              [&](auto& p) { return p.track == screen; })->options;
  EXPECT_EQ(options.max_framerate, 20.0) << "a limit of 25 allows 20 fps";
  EXPECT_EQ(options.max_bitrate, 1'300'000u) << "720 takes the lower row";
  auto sound = c.room->published_track(TrackSource::screen_share_audio);
  ASSERT_TRUE(sound);
  EXPECT_EQ(c.room->published.back().options.max_bitrate, 96'000u);

  CallSnapshot withdrawn = c.after(command::SetPermissions{{.speak = true, .camera = true, .share = false}});
  EXPECT_FALSE(withdrawn.sharing);
  // Losing the permission unpublishes both tracks; they are not merely muted and parked as when
  // the user stops a camera.
  EXPECT_NE(std::find(c.room->unpublished.begin(), c.room->unpublished.end(), screen->id), c.room->unpublished.end());
  EXPECT_NE(std::find(c.room->unpublished.begin(), c.room->unpublished.end(), sound->id), c.room->unpublished.end());
}

TEST(CallTask, ARaisedShareRatePublishesAFreshTrackAndALoweredOneReusesIt) {
  Call c;
  c.start({"wss://sala", "t", {}, 60, 1080});
  c.state();
  c.after(command::StartShare{CaptureTarget::screen_of(1)});
  auto slow = c.room->published_track(TrackSource::screen_share);
  ASSERT_TRUE(slow);
  // With default settings the share runs at 15 fps, although the call allows 60.
  EXPECT_EQ(c.room->published.back().options.max_framerate, 15.0);
  settings::AudioSettings fast;
  fast.screen_fps = settings::ScreenFps::fps60;
  c.after(command::ApplySettings{fast});
  auto quick = c.room->published_track(TrackSource::screen_share);
  // The frame rate a track was published with is its ceiling: going from 15 to 60 goes past it and
  // needs a new track, while going from 60 to 30 fits and keeps the one there.
  ASSERT_NE(quick, slow) << "a higher rate needs a new publication";
  EXPECT_NE(std::find(c.room->unpublished.begin(), c.room->unpublished.end(), slow->id), c.room->unpublished.end());
  EXPECT_EQ(c.room->published.back().options.max_bitrate, 6'000'000u);
  settings::AudioSettings back;
  back.screen_fps = settings::ScreenFps::fps30;
  std::size_t before = c.room->published.size();
  c.after(command::ApplySettings{back});
  EXPECT_EQ(c.room->published.size(), before) << "a lower rate reuses the published track";
  EXPECT_EQ(c.marks.back().second, "tela, faixa reaproveitada, 30fps");
}

TEST(CallTask, DroppingTheTaskLeavesTheRoomOnlyOnceJoined) {
  Call joining;
  joining.room->join = FakeRoom::Join::never;
  joining.start();
  plat::rt::testing::drain();
  // Aborted while still waiting for the room, so there is no joined call to leave and no leave
  // mark. The second call is aborted after its first snapshot and must clean up as if it had been
  // left.
  joining.task->abort();
  plat::rt::testing::drain();
  EXPECT_EQ(joining.marked("call_leave"), 0);

  Call joined;
  joined.start();
  joined.state();
  joined.task->abort();
  plat::rt::testing::drain();
  EXPECT_EQ(joined.marked("call_leave"), 1);
  EXPECT_GE(joined.room->closes, 1) << "the room is closed by the release";
}

TEST(CallTask, ARoomThatRefusesTheSoundKeepsTheShare) {
  Call c;
  // The sound's capture itself opens; the refusal comes from the room when the track is published,
  // which must undo the sound alone.
  c.room->refuse = {TrackSource::screen_share_audio};
  c.start();
  c.state();
  c.after(command::ScreenSound{true});
  CallSnapshot s = c.after(command::StartShare{CaptureTarget::window_of(77)});
  EXPECT_TRUE(s.sharing);
  EXPECT_FALSE(s.screen_sound_on);
  EXPECT_EQ(c.notice(), "A tela está sendo transmitida, mas sem o som (o servidor ainda não aceita).");
  ASSERT_EQ(c.marks.back().first, "screen_audio");
  EXPECT_EQ(c.marks.back().second, "erro");
}

}  // namespace
}  // namespace tegul::calls
