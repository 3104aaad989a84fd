// A call on a real media room: the stand-in server runs in a network
// namespace of this test program's own, the engine joins it through the
// room library with a token, publishes a 440 Hz tone and a generated camera,
// and a second participant receives both.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

#include "audio/fake_host.hpp"
#include "audio/tests/pitch.hpp"
#include "calls/call_task.hpp"
#include "calls/room_library/rooms.hpp"
#include "calls/room_library/tests/pump.hpp"
#include "calls/room_library/tests/standin.hpp"
#include "calls/tests/support.hpp"
#include "runtime/spawn.hpp"
#include "runtime/tests/support.hpp"

namespace tegul::calls {
namespace {

using namespace std::chrono_literals;

testing::StandIn standin;
std::string standin_problem;

using testing::pump_until;

// A microphone that hears a 440 Hz tone, fed in real time.
class ToneMicrophone {
 public:
  explicit ToneMicrophone(std::shared_ptr<plat::audio::FakeHost> host) {
    feeder_ = std::jthread([host](std::stop_token stop) {
      std::uint64_t n = 0;
      auto next = std::chrono::steady_clock::now();
      while (!stop.stop_requested()) {
        std::vector<std::int16_t> frame(480);
        for (auto& s : frame) s = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * (n++) / 48000.0));
        if (auto mic = host->live_stream(plat::audio::Direction::input)) mic->feed_i16(frame);
        next += 10ms;
        std::this_thread::sleep_until(next);  // a real-time source, not a wait for a result
      }
    });
  }

 private:
  std::jthread feeder_;
};

// A camera of 640 x 480 moving stripes at 15 frames a second.
struct GeneratedCamera {
  static plat::rt::Task<tl::expected<CaptureHandle, std::string>> open(CaptureRequest request) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::thread([source = request.source, stop] {
      for (int k = 0; !stop->load(); ++k) {
        I420Frame f = I420Frame::blank(640, 480);
        for (std::uint32_t y = 0; y < 480; ++y) {
          for (std::uint32_t x = 0; x < 640; ++x) f.y[y * 640 + x] = static_cast<std::uint8_t>(((x + k * 8) / 40 % 2) ? 220 : 40);
        }
        source->capture_frame(f);
        std::this_thread::sleep_for(66ms);
      }
    }).detach();
    co_return CaptureHandle(std::nullopt, request.source, stop);
  }
};

CallEnvironment environment(std::shared_ptr<plat::audio::FakeHost> host, plat::rt::Clock* clock = nullptr) {
  CallEnvironment env;
  env.rooms = library_rooms();
  env.audio = EngineEnvironment{host, library_processors(), library_converters()};
  env.clock = clock;
  env.list_cameras = []() -> tl::expected<std::vector<SourceEntry>, std::string> {
    return std::vector<SourceEntry>{{"Gerada", CaptureTarget::camera_text("gerada")}};
  };
  env.list_screens = [] { return std::vector<SourceEntry>{}; };
  env.open_capture = &GeneratedCamera::open;
  env.perf = [](std::string_view, double, std::optional<std::string_view>) {};
  return env;
}

class RealRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!standin_problem.empty()) {
      if (std::getenv("REQUIRE_ROOM") != nullptr) FAIL() << standin_problem;
      GTEST_SKIP() << standin_problem;
    }
    plat::rt::testing::app();
  }
};

plat::rt::Task<bool> join(std::shared_ptr<MediaRoom> room, std::string url, std::string token) {
  const ConnectOptions options;
  auto joined = co_await room->connect(url, token, options);
  co_return joined.has_value();
}

// The second participant: subscribes to everything the engine publishes and
// keeps what arrives.
struct Listener {
  std::shared_ptr<MediaRoom> room = library_rooms()();
  std::vector<std::int16_t> audio;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> frame_sizes;
  bool joined = false;
  std::vector<plat::rt::AbortOnDrop> readers;
  std::vector<plat::rt::AbortOnDrop> tasks;

  // Joins the room and follows it; false when it could not join in time.
  bool join_as(const std::string& identity, const std::string& name) {
    auto joining = [](Listener* self, std::string url, std::string token) -> plat::rt::Task<void> {
      self->joined = co_await join(self->room, std::move(url), std::move(token));
    };
    tasks.emplace_back(plat::rt::spawn(joining(this, standin.url(), standin.token(identity, name))).abort_handle());
    if (!pump_until([this] { return joined; })) return false;
    tasks.emplace_back(plat::rt::spawn(follow(room, this)).abort_handle());
    return true;
  }

  static plat::rt::Task<void> read_audio(std::unique_ptr<AudioStream> stream, std::vector<std::int16_t>* into) {
    while (auto samples = co_await stream->next()) into->insert(into->end(), samples->begin(), samples->end());
  }
  static plat::rt::Task<void> read_video(std::unique_ptr<VideoStream> stream,
                                         std::vector<std::pair<std::uint32_t, std::uint32_t>>* into) {
    while (auto frame = co_await stream->next()) into->emplace_back(frame->buffer->width, frame->buffer->height);
  }
  static void subscribe_to_all(MediaRoom& room) {
    for (auto& person : room.remotes()) {
      for (auto& pub : person.publications) {
        if (!pub.subscribed) room.set_subscribed(person.identity, pub.track_id, true);
      }
    }
  }
  static plat::rt::Task<void> follow(std::shared_ptr<MediaRoom> room, Listener* self) {
    auto events = room->take_events();
    // What was published before we joined comes with the join, not as an
    // event: on a loaded machine both tracks may be there already.
    subscribe_to_all(*room);
    while (auto event = co_await events.recv()) {
      subscribe_to_all(*room);
      if (auto* sub = std::get_if<room_event::TrackSubscribed>(&*event)) {
        if (sub->kind == TrackKind::audio) {
          auto stream = room->audio_stream(sub->identity, sub->track_id, 48000, 1);
          if (stream) self->readers.emplace_back(plat::rt::spawn(read_audio(std::move(stream), &self->audio)).abort_handle());
        } else {
          auto stream = room->video_stream(sub->identity, sub->track_id);
          if (stream) {
            self->readers.emplace_back(plat::rt::spawn(read_video(std::move(stream), &self->frame_sizes)).abort_handle());
          }
        }
      }
    }
  }
};

TEST_F(RealRoom, ASecondParticipantHearsTheToneAndSeesTheCamera) {
  auto host = calls::testing::fake_voice_devices();
  ToneMicrophone microphone(host);
  CallStart start{standin.url(), standin.token("engine", "Motor"), {}, 30, 1080};
  settings::AudioSettings s;
  s.echo_cancellation = false;
  s.noise_suppression = false;  // a steady tone is what noise suppression removes
  CallHandle handle = call_handle_new(start, 1);
  handle.settings = s;
  auto channel = plat::rt::channel<TaggedEvent>(1);  // named halves: lambdas below read the receiver
  auto& rx = channel.second;
  auto call = plat::rt::spawn(run_call_task(handle, std::move(channel.first), environment(host)));

  std::optional<CallSnapshot> joined;
  ASSERT_TRUE(pump_until([&] {
    while (auto e = rx.try_recv()) {
      if (auto* state = std::get_if<event::State>(&e->second)) joined = state->snapshot;
      if (auto* notice = std::get_if<event::Notice>(&e->second)) ADD_FAILURE() << notice->text;
    }
    return joined.has_value();
  })) << "the engine joined";
  ASSERT_EQ(call_command_send(handle, command::ToggleCamera{}), std::nullopt);

  std::optional<Listener> listening(std::in_place);
  Listener& listener = *listening;
  ASSERT_TRUE(listener.join_as("ouvinte", "Ouvinte"));

  ASSERT_TRUE(pump_until([&] {
    while (auto e = rx.try_recv()) {
      if (auto* notice = std::get_if<event::Notice>(&e->second)) ADD_FAILURE() << notice->text;
    }
    // The full-size layer starts once the connection's bandwidth estimate allows it.
    bool full = !listener.frame_sizes.empty() &&
                listener.frame_sizes.back() == std::pair<std::uint32_t, std::uint32_t>{640, 480};
    return listener.audio.size() >= 48000 + 24000 && full;
  }, 40s)) << "audio samples " << listener.audio.size() << ", video frames " << listener.frame_sizes.size();

  // The last second of sound: a loud 440 Hz tone.
  std::vector<std::int16_t> second(listener.audio.end() - 48000, listener.audio.end());
  int peak = 0;
  for (auto sample : second) peak = std::max(peak, std::abs(int(sample)));
  EXPECT_GT(peak, 2000);
  // By its typical period: a packet the receiver filled in on a loaded
  // machine must not read as another tone.
  EXPECT_NEAR(plat::audio::testing::tone_pitch(second, 48000), 440.0, 15.0);
  EXPECT_EQ(listener.frame_sizes.back(), (std::pair<std::uint32_t, std::uint32_t>{640, 480}));

  // Someone joining now finds both tracks already there, with no event
  // announcing them, and still receives them.
  std::optional<Listener> late_listening(std::in_place);
  Listener& late = *late_listening;
  ASSERT_TRUE(late.join_as("atrasado", "Atrasado"));
  EXPECT_TRUE(pump_until([&] { return late.audio.size() >= 24000 && !late.frame_sizes.empty(); }, 40s))
      << "audio samples " << late.audio.size() << ", video frames " << late.frame_sizes.size();

  ASSERT_EQ(call_command_send(handle, command::Leave{}), std::nullopt);
  bool ended = false;
  EXPECT_TRUE(pump_until([&] {
    while (auto e = rx.try_recv()) ended = ended || std::holds_alternative<event::Ended>(e->second);
    return ended;
  }));
  // Both listeners see the engine go before they leave themselves.
  EXPECT_TRUE(pump_until([&] { return listener.room->remotes().size() == 1 && late.room->remotes().size() == 1; }));
  auto close = [](std::shared_ptr<MediaRoom> room) -> plat::rt::Task<void> { co_await room->close(); };
  bool closed = false;
  auto closing = [&]() -> plat::rt::Task<void> {
    co_await close(listener.room);
    co_await close(late.room);
    closed = true;
  };
  auto closer = plat::rt::spawn(closing());
  EXPECT_TRUE(pump_until([&] { return closed; }));

  // Once every room has gone, none keeps a handle of the library: the
  // tracks each listener was given, unsubscribed when the engine left, went
  // with their handles.
  listening.reset();
  late_listening.reset();
  EXPECT_TRUE(pump_until([] { return room_library_kept_handles() == 0; }, 10s))
      << room_library_kept_handles() << " handles kept after the call";
}

// 25 s pass with the join unanswered: the call says the server did not
// answer, and ends.
template <typename Events>
void expect_gave_up(plat::rt::VirtualClock& clock, Events& rx) {
  clock.advance(25s);
  std::vector<CallEvent> events;
  ASSERT_TRUE(pump_until([&] {
    while (auto e = rx.try_recv()) events.push_back(std::move(e->second));
    return events.size() >= 2;
  }));
  ASSERT_TRUE(std::holds_alternative<event::Notice>(events[0]));
  EXPECT_EQ(std::get<event::Notice>(events[0]).text, "O servidor de chamadas não respondeu.");
  EXPECT_TRUE(std::holds_alternative<event::Ended>(events[1]));
}

TEST_F(RealRoom, AServerThatNeverAnswersEndsTheJoinWithTheTimeOutText) {
  plat::rt::VirtualClock clock;
  auto host = calls::testing::fake_voice_devices();
  CallStart start{standin.silent_url(), standin.token("engine", "Motor"), {}, 30, 1080};
  CallHandle handle = call_handle_new(start, 2);
  auto channel = plat::rt::channel<TaggedEvent>(1);
  auto& rx = channel.second;
  auto call = plat::rt::spawn(run_call_task(handle, std::move(channel.first), environment(host, &clock)));
  pump_until([] { return false; }, 500ms);  // the library is connecting and hears nothing
  expect_gave_up(clock, rx);
}

// A join the server answers only after the call gave up waiting for it: the
// room it joins is left and let go, so no one stays in it for the others.
TEST_F(RealRoom, ARoomJoinedAfterTheCallGaveUpIsLeftAndLetGo) {
  plat::rt::VirtualClock clock;
  auto host = calls::testing::fake_voice_devices();
  auto times = [](const std::vector<std::string>& identities) { return std::ranges::count(identities, "tardio"); };
  const auto joined_before = times(standin.people().joined);
  standin.hold("tardio");
  CallStart start{standin.url(), standin.token("tardio", "Tardio"), {}, 30, 1080};
  CallHandle handle = call_handle_new(start, 3);
  auto channel = plat::rt::channel<TaggedEvent>(1);
  auto& rx = channel.second;
  auto call = plat::rt::spawn(run_call_task(handle, std::move(channel.first), environment(host, &clock)));
  ASSERT_TRUE(pump_until([&] { return times(standin.people().waiting) == 1; })) << "the join reached the server";
  expect_gave_up(clock, rx);

  standin.release();
  ASSERT_TRUE(pump_until([&] { return times(standin.people().joined) == joined_before + 1; })) << "the late join";
  EXPECT_TRUE(pump_until([&] { return times(standin.people().present) == 0 && room_library_kept_handles() == 0; }, 15s))
      << "still in the room: " << times(standin.people().present) << ", handles kept: "
      << room_library_kept_handles();
}

// A joined room let go of without being closed, as when its call is
// cancelled, is left all the same.
TEST_F(RealRoom, ARoomLetGoWithoutClosingIsLeft) {
  auto times = [](const std::vector<std::string>& identities) { return std::ranges::count(identities, "solto"); };
  std::shared_ptr<MediaRoom> room = library_rooms()();
  bool joined = false;
  auto joining = [](std::shared_ptr<MediaRoom> r, std::string url, std::string token,
                    bool* out) -> plat::rt::Task<void> { *out = co_await join(std::move(r), url, token); };
  auto task = plat::rt::spawn(joining(room, standin.url(), standin.token("solto", "Solto"), &joined));
  ASSERT_TRUE(pump_until([&] { return joined; }));
  ASSERT_EQ(times(standin.people().present), 1);
  room.reset();
  EXPECT_TRUE(pump_until([&] { return times(standin.people().present) == 0 && room_library_kept_handles() == 0; }, 15s))
      << "still in the room: " << times(standin.people().present) << ", handles kept: "
      << room_library_kept_handles();
}

}  // namespace
}  // namespace tegul::calls

int main(int argc, char** argv) {
  // The namespace comes first, before any thread exists, so every thread of
  // the program (the room library's included) lives in it.
  tegul::calls::standin_problem = tegul::calls::standin.start();
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  tegul::calls::room_library_shut_down();
  tegul::calls::standin.stop();
  return result;
}
