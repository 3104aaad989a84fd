// What the room library keeps from one call to the next, by what the calls
// did. The same call is repeated against the stand-in media server, first
// only joining and leaving (the reference), then with more of what a real
// call does: each step is the one before it plus its own (the microphone
// published, a camera, a shared screen, a second person receiving them all,
// the voice processor and rate converters, statistics). After each call the
// heap's live bytes (every arena's blocks in use, the library's included),
// the resident memory and the handles the rooms still keep are printed, and
// for each set of calls what one call adds, from the second call on.
//
//   calls_room_memory_bench [STEP [calls]]
//
// STEP is join, mic, camera, screen, peer, voice or stats (the default);
// 10 calls of each set. It makes its own network namespace (run it as root,
// with TEGUL_SOURCE_DIR naming the source tree for the stand-in server).
#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "calls/room_library/rooms.hpp"
#include "calls/room_library/tests/pump.hpp"
#include "calls/room_library/tests/standin.hpp"
#include "runtime/clock.hpp"
#include "runtime/spawn.hpp"

namespace tegul::calls {
namespace {

using namespace std::chrono_literals;

testing::StandIn standin;

enum Level { join, mic, camera, screen, peer, voice, stats };
constexpr const char* level_names[] = {"join", "mic", "camera", "screen", "peer", "voice", "stats"};

using testing::pump_until;

void pump_for(std::chrono::milliseconds span) {
  pump_until([] { return false; }, span);
}

std::size_t live_bytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Entries of a /proc/self folder: the open files, the threads.
int entries(const char* folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

std::size_t resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6));
  }
  return 0;
}

plat::rt::Task<void> joining(std::shared_ptr<MediaRoom> room, std::string token, int* out) {
  const ConnectOptions options;
  *out = (co_await room->connect(standin.url(), token, options)) ? 1 : -1;
}

plat::rt::Task<void> publishing(std::shared_ptr<MediaRoom> room, std::shared_ptr<LocalTrack> track,
                                PublishOptions options, int* out) {
  *out = (co_await room->publish(track, options)) ? 1 : -1;
}

// A 10 ms frame of a quiet sawtooth every 10 ms, as a microphone.
plat::rt::Task<void> feeding(std::shared_ptr<AudioSource> source, std::uint16_t channels) {
  std::vector<std::int16_t> frame(480 * channels);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::int16_t>((i % 48) * 40);
  for (;;) {
    const bool taken = co_await source->capture_frame(frame, 48000, channels);
    if (!taken) co_return;
    co_await plat::rt::sleep_for(plat::rt::system_clock(), 10ms);
  }
}

template <typename Stream>
plat::rt::Task<void> reading(std::unique_ptr<Stream> stream, std::size_t* count) {
  for (;;) {
    auto item = co_await stream->next();
    if (!item) co_return;
    ++*count;
  }
}

plat::rt::Task<void> measuring(std::shared_ptr<MediaRoom> room) {
  for (;;) {
    (void)co_await room->stats();
    co_await plat::rt::sleep_for(plat::rt::system_clock(), 2s);
  }
}

// Moving stripes at 15 frames a second from a thread of its own, as a camera.
std::jthread camera_thread(std::shared_ptr<VideoSource> source) {
  return std::jthread([source](std::stop_token stop) {
    I420Frame f = I420Frame::blank(source->width(), source->height());
    for (int k = 0; !stop.stop_requested(); ++k) {
      for (std::uint32_t y = 0; y < f.height; ++y)
        for (std::uint32_t x = 0; x < f.width; ++x)
          f.y[y * f.width + x] = static_cast<std::uint8_t>(((x + k * 8) / 40 % 2) ? 220 : 40);
      source->capture_frame(f);
      std::this_thread::sleep_for(66ms);  // a real-time source
    }
  });
}

struct Person {
  std::shared_ptr<MediaRoom> room = library_rooms()();
  std::vector<plat::rt::AbortOnDrop> tasks;
  std::vector<std::jthread> feeders;
  std::vector<std::shared_ptr<LocalTrack>> tracks;
  std::set<std::string> opened;  // the others' tracks read
  std::size_t frames = 0;

  bool join_as(const std::string& identity) {
    int joined = 0;
    tasks.emplace_back(plat::rt::spawn(joining(room, standin.token(identity, identity), &joined)).abort_handle());
    return pump_until([&] { return joined != 0; }) && joined == 1;
  }

  bool publish(std::shared_ptr<LocalTrack> track, PublishOptions options) {
    int published = 0;
    tasks.emplace_back(plat::rt::spawn(publishing(room, track, options, &published)).abort_handle());
    tracks.push_back(std::move(track));
    return pump_until([&] { return published != 0; }) && published == 1;
  }

  bool publish_voice() {
    auto source = room->new_audio_source(48000, 1, 20);
    auto track = room->new_audio_track("Microfone", source);
    tasks.emplace_back(plat::rt::spawn(feeding(source, 1)).abort_handle());
    PublishOptions options;
    options.source = TrackSource::microphone;
    options.max_bitrate = 32'000;
    return publish(std::move(track), options);
  }

  bool publish_video(std::uint32_t w, std::uint32_t h, bool screen) {
    auto source = room->new_video_source(w, h, screen);
    auto track = room->new_video_track(screen ? "Tela" : "Câmera", source);
    feeders.push_back(camera_thread(source));
    PublishOptions options;
    options.source = screen ? TrackSource::screen_share : TrackSource::camera;
    options.simulcast = !screen;
    options.max_bitrate = screen ? 1'500'000 : 600'000;
    options.max_framerate = screen ? 15.0 : 30.0;
    if (!publish(track, options)) return false;
    // The self view reads the published track back.
    if (auto stream = room->local_video_stream(track))
      tasks.emplace_back(plat::rt::spawn(reading(std::move(stream), &frames)).abort_handle());
    return true;
  }

  // Subscribes to every track of the others and reads what arrives.
  void receive_all() {
    for (auto& person : room->remotes()) {
      for (auto& pub : person.publications) {
        if (!pub.subscribed) room->set_subscribed(person.identity, pub.track_id, true);
        if (!pub.has_track || opened.contains(pub.track_id)) continue;
        opened.insert(pub.track_id);
        if (pub.kind == TrackKind::audio) {
          if (auto s = room->audio_stream(person.identity, pub.track_id, 48000, 1))
            tasks.emplace_back(plat::rt::spawn(reading(std::move(s), &frames)).abort_handle());
        } else if (auto s = room->video_stream(person.identity, pub.track_id)) {
          tasks.emplace_back(plat::rt::spawn(reading(std::move(s), &frames)).abort_handle());
        }
      }
    }
  }
  void leave() {
    feeders.clear();
    bool closed = false;
    auto closing = [](std::shared_ptr<MediaRoom> r, bool* out) -> plat::rt::Task<void> {
      co_await r->close();
      *out = true;
    };
    auto task = plat::rt::spawn(closing(room, &closed));
    pump_until([&] { return closed; });
    tasks.clear();
    tracks.clear();
    room.reset();
  }
};

bool one_call(Level level, int number) {
  Person a;
  if (!a.join_as("a" + std::to_string(number))) return false;
  std::optional<Person> b;
  std::unique_ptr<VoiceProcessor> processor;
  std::unique_ptr<RateConverter> up, down;
  if (level >= mic && !a.publish_voice()) return false;
  if (level >= camera && !a.publish_video(640, 480, false)) return false;
  if (level >= screen && !a.publish_video(1280, 720, true)) return false;
  if (level >= peer) {
    b.emplace();
    if (!b->join_as("b" + std::to_string(number))) return false;
  }
  if (level >= voice) {
    processor = library_processors()(ProcessorOptions{});
    up = library_converters()();
    down = library_converters()();
  }
  if (level >= stats) a.tasks.emplace_back(plat::rt::spawn(measuring(a.room)).abort_handle());
  std::vector<std::int16_t> frame(480), converted;
  QElapsedTimer spent;
  spent.start();
  while (spent.elapsed() < 4000) {
    if (b) b->receive_all();
    if (processor) {
      processor->process_reverse(frame);
      processor->process(frame);
      up->convert(std::span(frame).first(160), 16000, 48000, converted);
      down->convert(frame, 48000, 16000, converted);
    }
    pump_for(10ms);
  }
  if (b) b->leave();
  a.leave();
  return true;
}

// Runs `calls` calls at `level`, printing the figures after each; false
// when one failed.
bool run_set(Level level, int calls) {
  std::size_t live_second = 0, resident_second = 0;
  for (int n = 1; n <= calls; ++n) {
    if (!one_call(level, n)) {
      std::fprintf(stderr, "%s call %d failed\n", level_names[level], n);
      return false;
    }
    pump_for(1500ms);  // the library's threads finish with the call
    malloc_trim(0);
    if (n == 2) live_second = live_bytes(), resident_second = resident_kib();
    std::printf("  %-6s call %2d: live %6.2f MiB, resident %6.2f MiB, handles kept %zu, files %d, threads %d\n",
                level_names[level], n, double(live_bytes()) / 1048576.0, double(resident_kib()) / 1024.0,
                room_library_kept_handles(), entries("/proc/self/fd"), entries("/proc/self/task"));
    std::fflush(stdout);
  }
  if (calls > 2) {
    std::printf("%s: each call from the second on adds live %+.1f KiB, resident %+.1f KiB\n", level_names[level],
                (double(live_bytes()) - double(live_second)) / 1024.0 / (calls - 2),
                (double(resident_kib()) - double(resident_second)) / (calls - 2));
    std::fflush(stdout);
  }
  return true;
}

}  // namespace
}  // namespace tegul::calls

int main(int argc, char** argv) {
  using namespace tegul::calls;
  Level level = stats;
  if (argc > 1) {
    auto* named = std::find_if(std::begin(level_names), std::end(level_names),
                               [&](const char* n) { return std::strcmp(n, argv[1]) == 0; });
    if (named == std::end(level_names)) {
      std::fprintf(stderr, "no step %s\n", argv[1]);
      return 2;
    }
    level = Level(named - std::begin(level_names));
  }
  const int calls = argc > 2 ? std::max(3, std::atoi(argv[2])) : 10;
  if (auto problem = standin.start(7894 + 2 * int(level)); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  int qt_argc = 1;
  static char name[] = "room_memory_bench";
  char* qt_argv[] = {name, nullptr};
  QCoreApplication app(qt_argc, qt_argv);
  const bool ran = run_set(join, calls) && (level == join || run_set(level, calls));
  room_library_shut_down();
  standin.stop();
  return ran ? 0 : 1;
}
