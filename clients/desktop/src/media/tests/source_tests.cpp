// The FFmpeg source on clips made at test time, and the player playing them
// through a fake sound device, step by step and on its own thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "audio/audio.hpp"
#include "fake_audio.hpp"
#include "fixtures.hpp"
#include "i18n/language.hpp"
#include "media/player/player.hpp"
#include "media/player/video_loader.hpp"
#include "runtime/tests/support.hpp"

namespace tegul::media {
namespace {

using namespace std::chrono_literals;
using test::clip;
using test::FakeAudioDevice;

Duration ms(std::int64_t n) { return std::chrono::milliseconds(n); }

// One second of 160 × 120 at 25 frames a second with a key frame every ten,
// and a second of sound at 44.1 kHz.
std::string sound_clip() {
  // Frames are 40 ms apart and the key frames fall at 0, 400 and 800 ms. The skip, seek and player
  // tests below count on these times, so a change of rate or -g changes their expected values.
  return clip("av.mp4",
              "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i sine=frequency=440:sample_rate=44100:"
              "duration=1 -c:v libx264 -pix_fmt yuv420p -g 10 -c:a aac -shortest");
}
std::string silent_clip() {
  // Half a second at 10 frames a second: five frames and no sound track.
  return clip("silent.webm", "-f lavfi -i testsrc=size=64x48:rate=10:duration=0.5 -c:v libvpx -b:v 200k");
}
std::string resized_clip() {
  // Five frames of 64 × 48 followed by five of 96 × 64, so the size changes at the sixth frame.
  return test::joined_clip(
      "resized.mkv",
      {silent_clip(), clip("bigger.webm", "-f lavfi -i testsrc=size=96x64:rate=10:duration=0.5 -c:v libvpx -b:v 200k")});
}
std::string text_file(const std::string& name, const std::string& text) {
  // Calls silent_clip only to learn the directory the clips are made in. The output stream is a
  // temporary, closed at the end of its statement, so the text is on disk before the path is
  // returned.
  const std::string path = (std::filesystem::path(silent_clip()).parent_path() / name).string();
  std::ofstream(path) << text;
  return path;
}

std::unique_ptr<VideoSource> open_ok(const std::string& path, bool audio = false, std::uint32_t rate = 48'000) {
  auto source = media_player_start(path, audio, rate);
  // ADD_FAILURE does not leave the test, and a null pointer is returned, so callers assert on the
  // result before they use it.
  if (!source) ADD_FAILURE() << source.error().text;
  return source ? std::move(*source) : nullptr;
}

TEST(VideoSource, ReadsFramesInOrderAndSoundAtTheDevicesRate) {
  auto source = open_ok(sound_clip(), true);
  ASSERT_TRUE(source);
  EXPECT_TRUE(source->has_audio);
  EXPECT_NEAR(std::chrono::duration<double>(source->duration).count(), 1.0, 0.1);
  EXPECT_EQ(source->display_width, 160u);
  EXPECT_EQ(source->display_height, 120u);
  ASSERT_TRUE(source->cached_frame);
  EXPECT_EQ(source->cached_frame->pts, Duration{0});
  EXPECT_EQ(source->cached_frame->pixels.size(), 160u * 120 * 4);

  // Opening has already decoded the first frame into cached_frame. The list starts with it, and
  // read_frame delivers the other 24.
  std::vector<Duration> times{source->cached_frame->pts};
  for (;;) {
    // The argument is the time before which frames are skipped; zero skips none.
    FrameRead read = source->read_frame(Duration{0});
    if (std::holds_alternative<EndOfStream>(read)) break;
    ASSERT_TRUE(std::holds_alternative<VideoFrame>(read));
    times.push_back(std::get<VideoFrame>(read).pts);
  }
  ASSERT_EQ(times.size(), 25u);
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], ms(40) * std::int64_t(i));

  std::size_t samples = 0;
  // Starts one tick below zero so that a first chunk stamped 0 passes the strict comparison.
  Duration last{-1};
  for (;;) {
    AudioRead read = source->read_audio();
    if (std::holds_alternative<EndOfStream>(read)) break;
    ASSERT_TRUE(std::holds_alternative<AudioChunk>(read));
    const auto& chunk = std::get<AudioChunk>(read);
    EXPECT_GT(chunk.timestamp, last);
    last = chunk.timestamp;
    // Samples are interleaved for two channels, so a chunk must hold whole pairs, and the total is
    // halved before it is divided by the rate.
    EXPECT_EQ(chunk.samples.size() % 2, 0u);
    samples += chunk.samples.size();
  }
  EXPECT_NEAR(double(samples) / 2 / 48'000, 1.0, 0.05) << "one second, resampled to 48 kHz";
}

TEST(VideoSource, SkipsEarlyFramesAndSeeksToTheKeyFrameBefore) {
  auto source = open_ok(sound_clip(), true);
  ASSERT_TRUE(source);
  int skipped = 0;
  FrameRead read;
  do {
    // A call gives up one early frame at a time and reports it as FrameSkipped, so the caller has
    // to loop until a real frame comes.
    read = source->read_frame(ms(500));
    skipped += std::holds_alternative<FrameSkipped>(read);
  } while (std::holds_alternative<FrameSkipped>(read));
  EXPECT_EQ(skipped, 12) << "frames 1 to 12 come before 500 ms";
  // Frame 12 is due at 12 × 40 = 480 ms, still too early; frame 13 at 520 ms is the first to
  // qualify.
  EXPECT_EQ(std::get<VideoFrame>(read).pts, ms(520));

  ASSERT_TRUE(source->seek(ms(500)));
  // The seek drops the cached frame, which belongs to the old position. The next read starts at
  // the key frame, 400 ms, and the caller skips forward from there if it wants the exact time.
  EXPECT_FALSE(source->cached_frame);
  EXPECT_EQ(std::get<VideoFrame>(source->read_frame(Duration{0})).pts, ms(400));
  auto chunk = source->read_audio();
  ASSERT_TRUE(std::holds_alternative<AudioChunk>(chunk));
  // The first chunk may start up to 200 ms before the target but not after it, which would leave a
  // gap in the sound at 500 ms.
  EXPECT_LE(std::get<AudioChunk>(chunk).timestamp, ms(500));
  EXPECT_GE(std::get<AudioChunk>(chunk).timestamp, ms(300));
}

TEST(VideoSource, SoundOnlyWhenWantedAndPresent) {
  auto unwanted = open_ok(sound_clip(), false);
  ASSERT_TRUE(unwanted);
  EXPECT_FALSE(unwanted->has_audio);
  // Without sound, read_audio reports the end of the stream at once instead of an error, so
  // has_audio and read_audio agree whether sound was not asked for or is not in the file.
  EXPECT_TRUE(std::holds_alternative<EndOfStream>(unwanted->read_audio()));
  auto silent = open_ok(silent_clip(), true);
  ASSERT_TRUE(silent);
  EXPECT_FALSE(silent->has_audio);
  EXPECT_TRUE(std::holds_alternative<EndOfStream>(silent->read_audio()));
}

TEST(VideoSource, AChangeOfSizeMidStreamReachesTheFrames) {
  auto source = open_ok(resized_clip());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->cached_frame->width, 64u);
  std::vector<std::uint32_t> widths;
  for (;;) {
    FrameRead read = source->read_frame(Duration{0});
    if (!std::holds_alternative<VideoFrame>(read)) break;
    const auto& frame = std::get<VideoFrame>(read);
    widths.push_back(frame.width);
    // The buffer must match the size carried by its own frame, not the size the clip was opened
    // with.
    EXPECT_EQ(frame.pixels.size(), std::size_t(frame.width) * frame.height * 4);
  }
  // Ten joined frames less the one already held in cached_frame.
  ASSERT_EQ(widths.size(), 9u);
  EXPECT_EQ(widths.front(), 64u);
  EXPECT_EQ(widths.back(), 96u);
  EXPECT_EQ(source->display_width, 96u);
}

TEST(VideoSource, TheLargestSideIs8192) {
  EXPECT_TRUE(open_ok(clip("w8192.webm", "-f lavfi -i testsrc=size=8192x16:rate=10:duration=0.1 -c:v libvpx")));
  auto wide = media_player_start(clip("w8194.webm", "-f lavfi -i testsrc=size=8194x16:rate=10:duration=0.1 -c:v libvpx"),
                                 false, 0);
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error().text, "O tamanho deste vídeo não é suportado.");
  // A size beyond the limit is no codec problem. The flag stays false here, whereas it is true for
  // the files that are no video in the next test.
  EXPECT_FALSE(wide.error().codec_missing);
}

TEST(VideoSource, WhatIsNoVideoOrPointsElsewhereIsRefused) {
  const std::string target = sound_clip();
  // The playlist and the concat script name a real, playable clip, so a source that followed them
  // would open and fail the test. All four files are named .mp4, so the extension cannot be what
  // gets them refused.
  const std::vector<std::string> refused{
      text_file("notas.mp4", "isto não é um vídeo\n"),
      text_file("lista.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nfile://" + target + "\n#EXT-X-ENDLIST\n"),
      text_file("junta.mp4", "ffconcat version 1.0\nfile '" + target + "'\n"),
      text_file("imagens.mp4", "GIF89a"),
  };
  for (const auto& path : refused) {
    auto source = media_player_start(path, false, 0);
    ASSERT_FALSE(source) << path;
    EXPECT_TRUE(source.error().codec_missing) << path;
  }
  auto missing = media_player_start("/nenhum/lugar/video.mp4", false, 0);
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().codec_missing);
  // A file that cannot be opened carries a hexadecimal error code in its text instead of setting
  // codec_missing.
  EXPECT_NE(missing.error().text.find("(0x"), std::string::npos) << missing.error().text;
}

// The video module opened by its path, as the program opens it: it reports in
// the program's language with the values filled in, and wherever there is no
// module to open the player says it could not start.
TEST(VideoModule, SpeaksTheProgramsLanguageAndFailsClearlyWithoutAModule) {
  // Puts Portuguese back when the scope ends, even if an ASSERT leaves the test early, because
  // other tests compare Portuguese texts.
  struct English {
    English() { i18n::set_current_language(i18n::Language::en); }
    ~English() { i18n::set_current_language(i18n::Language::pt_br); }
  } english;
  auto module = load_video_module(TEGUL_VIDEO_MODULE);
  ASSERT_TRUE(module) << module.error().text;
  auto missing = (*module)->start("/nenhum/lugar/video.mp4", false, 0);
  ASSERT_FALSE(missing);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the text.
  EXPECT_EQ(missing.error().text.rfind("Windows couldn't open this video (", 0), 0u) << missing.error().text;
  EXPECT_EQ(missing.error().text.find("{e}"), std::string::npos) << missing.error().text;
  auto still = (*module)->first_frame(silent_clip());
  ASSERT_TRUE(still) << still.error().text;
  EXPECT_EQ(still->width, 64u);

  const std::string beside = std::filesystem::path(TEGUL_VIDEO_MODULE).parent_path().string();
  // The relative path names the very module that loaded above, so it is refused for not being
  // absolute. The other two are a path with no file and a file that is no library.
  for (const std::string& file : {std::filesystem::relative(TEGUL_VIDEO_MODULE).string(), beside + "/nenhum/tegul_video.so",
                                  text_file("tegul_video.so", "isto não é um módulo\n")}) {
    auto refused = load_video_module(file);
    ASSERT_FALSE(refused) << file;
    EXPECT_EQ(refused.error().text, "Windows didn't prepare the player.") << file;
  }
}

// The player on a real clip, against a virtual clock and a sound device the
// test plays itself.
struct ClipRig {
  // The environment keeps pointers to clock and device and the callback captures this, so a rig
  // must stay where it was built. Opening comes in the body, when all members exist, because take
  // already receives the Opened event from it.
  explicit ClipRig(const std::string& path) {
    PlayerEnvironment env;
    env.clock = &clock;
    env.audio_device = &device;
    core = std::make_unique<PlayerCore>(env, [this](PlayerEvent e) { take(std::move(e)); }, in_flight);
    opened = core->open(path);
  }
  void take(PlayerEvent e) {
    // Takes each frame off the in-flight count as soon as it arrives, acting as a receiver that
    // keeps up. The fields are read before the event is moved into the list.
    if (auto* f = std::get_if<player_event::Frame>(&e)) {
      frames.push_back(f->pts);
      widths.push_back(f->width);
      --*in_flight;
    }
    events.push_back(std::move(e));
  }
  void run_for(Duration total) {
    for (Duration spent{0}; spent < total;) {
      // pass says how long the player can wait. The floor of 1 ms keeps the loop moving when it
      // answers zero, and an inactive player just lets 40 ms go by.
      const Duration rest = std::max(core->active() ? core->pass() : ms(40), ms(1));
      clock.advance(rest);
      if (device.running()) {
        // The device plays whole sample frames and the fraction is carried over: 333 µs at 48 kHz
        // is 15.984, so 15 are played and 0.984 waits for the next step. Dropping it would let the
        // sound fall behind the clock.
        owed += std::chrono::duration<double>(rest).count() * 48'000;
        device.play(static_cast<std::size_t>(owed));
        owed -= std::floor(owed);
      }
      spent += rest;
    }
  }
  bool ended() const {
    return std::any_of(events.begin(), events.end(),
                       [](const PlayerEvent& e) { return std::holds_alternative<player_event::Ended>(e); });
  }
  plat::rt::VirtualClock clock;
  FakeAudioDevice device;
  std::shared_ptr<std::atomic<std::uint64_t>> in_flight = std::make_shared<std::atomic<std::uint64_t>>(0);
  // Declared after clock and device, so it is destroyed before the objects it points to.
  std::unique_ptr<PlayerCore> core;
  bool opened = false;
  std::vector<PlayerEvent> events;
  std::vector<Duration> frames;
  std::vector<std::uint32_t> widths;
  double owed = 0;
};

TEST(PlayerOnAClip, PlaysPausesSeeksAndEnds) {
  ClipRig rig(sound_clip());
  ASSERT_TRUE(rig.opened);
  // This reference points into events, which may reallocate as it grows, so it is used before the
  // rig runs on.
  const auto& opened = std::get<player_event::Opened>(rig.events.at(0));
  EXPECT_TRUE(opened.has_audio);
  EXPECT_EQ(opened.width, 160u);

  rig.run_for(ms(400));
  ASSERT_GE(rig.frames.size(), 9u);
  for (std::size_t i = 1; i < rig.frames.size(); ++i) EXPECT_GT(rig.frames[i], rig.frames[i - 1]);
  rig.core->command(command::Pause{});
  const std::size_t shown = rig.frames.size();
  // Time goes on for more than seven frame intervals, yet a paused player must show nothing new.
  rig.run_for(ms(300));
  EXPECT_EQ(rig.frames.size(), shown);

  rig.core->command(command::Seek{ms(700)});
  // The frame arrives within the command itself, without run_for. Reading restarts at the key
  // frame at 400 ms and skips to the first frame not before 700 ms, which is 18 × 40 = 720.
  ASSERT_EQ(rig.frames.size(), shown + 1) << "a paused seek shows its frame";
  EXPECT_EQ(rig.frames.back(), ms(720));
  rig.core->command(command::Play{});
  rig.run_for(ms(800));
  EXPECT_TRUE(rig.ended());
  // The last of 25 frames, 24 × 40 ms.
  EXPECT_EQ(rig.frames.back(), ms(960));
}

TEST(PlayerOnAClip, FollowsAChangeOfSize) {
  ClipRig rig(resized_clip());
  ASSERT_TRUE(rig.opened);
  EXPECT_FALSE(std::get<player_event::Opened>(rig.events.at(0)).has_audio);
  rig.run_for(ms(1500));
  EXPECT_TRUE(rig.ended());
  // All ten frames reach the receiver, including the one the source had cached when it was opened.
  ASSERT_EQ(rig.widths.size(), 10u);
  EXPECT_EQ(rig.widths.front(), 64u);
  EXPECT_EQ(rig.widths.back(), 96u);
}

TEST(PlayerThread, RunsOnItsOwnThreadUntilClosed) {
  plat::rt::testing::app();
  PlayerEnvironment silent;
  silent.system_audio = false;  // no sound device: the wall clock
  auto handle = std::make_unique<VideoPlayerHandle>(spawn_video_player(silent_clip(), silent));
  // The handle is a parameter, not a capture: captures live in the lambda object and not in the
  // coroutine's frame.
  auto watch = [](VideoPlayerHandle& h) -> plat::rt::Task<std::vector<int>> {
    std::vector<int> kinds;
    while (auto event = co_await h.events().recv()) {
      // Records the position in the PlayerEvent variant, where 0 is Opened, 1 Frame and 2 Ended.
      // Reordering the alternatives changes the numbers checked below.
      kinds.push_back(static_cast<int>(event->index()));
      // Each frame has to be acknowledged; the count of frames in flight is checked to be back at
      // zero afterwards.
      if (std::holds_alternative<player_event::Frame>(*event)) h.frame_received();
      if (std::holds_alternative<player_event::Ended>(*event) || std::holds_alternative<player_event::Error>(*event)) break;
    }
    co_return kinds;
  };
  const std::vector<int> kinds = plat::rt::testing::run(watch(*handle));
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(kinds.front(), 0) << "Opened first";
  EXPECT_EQ(kinds.back(), 2) << "then Ended";
  EXPECT_GE(std::count(kinds.begin(), kinds.end(), 1), 1) << "frames in between (late ones may be dropped)";
  EXPECT_EQ(handle->frames_in_flight(), 0u);

  // Dropping the handle closes the player; its event stream then ends.
  auto receiver = std::move(handle->events());
  // The receiver was moved out first, since it has to outlive the handle to see the stream end.
  handle.reset();
  auto drained = [](plat::rt::Receiver<PlayerEvent>& rx) -> plat::rt::Task<bool> {
    while (co_await rx.recv()) {
    }
    co_return true;
  };
  EXPECT_TRUE(plat::rt::testing::run(drained(receiver)));
}

// Through the private sound server that scripts/test starts (a null output):
// the sound device's own clock paces the frames.
TEST(PlayerThread, PlaysItsSoundOnTheSoundServer) {
  const char* server = std::getenv("PULSE_SERVER");
  if (server == nullptr) {
    // Where REQUIRE_PULSE is set, a missing server is a failure, so the test cannot be skipped
    // there unnoticed.
    if (std::getenv("REQUIRE_PULSE") != nullptr) FAIL() << "PULSE_SERVER is not set";
    GTEST_SKIP() << "no private sound server here";
  }
  plat::rt::testing::app();
  auto device = host_player_audio(plat::audio::pulse_host(std::string(server)));
  PlayerEnvironment env;
  // A plain pointer: device is declared before handle and so outlives the player that uses it.
  env.audio_device = device.get();
  VideoPlayerHandle handle = spawn_video_player(sound_clip(), env);
  auto watch = [](VideoPlayerHandle& h) -> plat::rt::Task<std::pair<bool, std::vector<Duration>>> {
    bool sound = false;
    std::vector<Duration> frames;
    while (auto event = co_await h.events().recv()) {
      if (auto* opened = std::get_if<player_event::Opened>(&*event)) sound = opened->has_audio;
      if (auto* frame = std::get_if<player_event::Frame>(&*event)) {
        frames.push_back(frame->pts);
        h.frame_received();
      }
      if (std::holds_alternative<player_event::Ended>(*event) || std::holds_alternative<player_event::Error>(*event)) break;
    }
    co_return std::pair{sound, frames};
  };
  auto [sound, frames] = plat::rt::testing::run(watch(handle));
  EXPECT_TRUE(sound) << "the file's sound plays";
  ASSERT_FALSE(frames.empty());
  // Real time paces this run, so the order is checked and not an exact number of frames.
  EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
}

}  // namespace
}  // namespace tegul::media
