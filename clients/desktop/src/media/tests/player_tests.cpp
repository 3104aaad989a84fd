// The player loop played step by step against a virtual clock, with a
// scripted source and a sound device the test plays itself.

#include <gtest/gtest.h>

#include "fake_audio.hpp"
#include "media/player/player.hpp"

namespace tegul::media {
namespace {

using namespace std::chrono_literals;
using test::FakeAudioDevice;

Duration ms(std::int64_t n) { return std::chrono::milliseconds(n); }

// A file of `frames` pictures (4 × 4, every byte the frame's number) every
// `step`, key frames every 10 frames, and, when it has sound, a stereo ramp
// whose every sample is the number of its frame (modulo 32,000).
struct Script {
  // 25 frames 40 ms apart put the last one at 960 ms, a little before the declared duration of
  // 1000 ms.
  std::size_t frames = 25;
  Duration step = ms(40);
  // The length the file claims, independent of frames and step. Zero stands for a file that does
  // not know its length.
  Duration duration = ms(1000);
  Duration sound = ms(0);  // zero: no sound
  // From this frame on the pictures are 8 x 8 instead of 4 x 4.
  std::optional<std::size_t> size_change_at;
};

// Shared with the source because the player core owns that object and the test has no other way to
// look into it.
struct Counters {
  int reads = 0;
  int seeks = 0;
};

// Pictures and sound have separate cursors, next_ and audio_frame_, which reads move forward
// independently. A seek sets both back to a key frame, and the player must skip or trim up to the
// wanted position.
class ScriptedSource final : public VideoSource {
 public:
  ScriptedSource(Script s, std::uint32_t rate, bool want_audio, std::shared_ptr<Counters> counters)
      : script_(s), rate_(rate), counters_(std::move(counters)) {
    duration = s.duration;
    display_width = 4;
    display_height = 4;
    // Sound exists only if the player asked for it and the script has some.
    has_audio = want_audio && s.sound > Duration{0};
    // Opening already decodes frame 0, so reading goes on at frame 1. Frame 0 comes out of
    // read_frame only after a seek to the start.
    cached_frame = make(0);
    next_ = 1;
  }

  FrameRead read_frame(Duration not_before) override {
    ++counters_->reads;
    if (next_ >= script_.frames) return EndOfStream{};
    const std::size_t i = next_++;
    // A frame that is too early is used up but gives no picture. After a seek to 500 ms, reading
    // starts at the key frame at 400 ms, skips 400, 440 and 480 and returns 520.
    if (pts(i) < not_before) return FrameSkipped{};
    return make(i);
  }

  AudioRead read_audio() override {
    const std::uint64_t total = std::uint64_t(std::chrono::duration<double>(script_.sound).count() * rate_);
    if (!has_audio || audio_frame_ >= total) return EndOfStream{};
    // Chunks hold 960 frames, which is 20 ms at 48,000 Hz; the last one may be shorter.
    const std::uint64_t n = std::min<std::uint64_t>(960, total - audio_frame_);
    AudioChunk chunk;
    chunk.timestamp = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(double(audio_frame_) / rate_));
    for (std::uint64_t f = audio_frame_; f < audio_frame_ + n; ++f) {
      // The modulo keeps the ramp inside 16 bits. Both channels get the same value, so a sample
      // tells which frame it came from.
      chunk.samples.push_back(static_cast<std::int16_t>(f % 32'000));
      chunk.samples.push_back(static_cast<std::int16_t>(f % 32'000));
    }
    audio_frame_ += n;
    return chunk;
  }

  tl::expected<void, SourceError> seek(Duration position) override {
    ++counters_->seeks;
    // The frame kept from opening belongs to the old position and must not be shown after a seek.
    cached_frame.reset();
    std::size_t key = 0;
    for (std::size_t i = 0; i < script_.frames; i += 10) {
      // Keeps the last key frame at or before the position: 650 ms leads to frame 10 at 400 ms,
      // because frame 20 is at 800 ms.
      if (pts(i) <= position) key = i;
    }
    next_ = key;
    // The sound restarts at the key frame too; the player trims it.
    audio_frame_ = std::uint64_t(std::chrono::duration<double>(pts(key)).count() * rate_);
    return {};
  }

 private:
  Duration pts(std::size_t i) const { return script_.step * static_cast<std::int64_t>(i); }
  VideoFrame make(std::size_t i) {
    const std::uint32_t side = script_.size_change_at && i >= *script_.size_change_at ? 8 : 4;
    display_width = display_height = side;
    return {std::vector<std::uint8_t>(side * side * 4, static_cast<std::uint8_t>(i)), pts(i), side, side};
  }

  Script script_;
  std::uint32_t rate_;
  std::shared_ptr<Counters> counters_;
  std::size_t next_ = 0;
  std::uint64_t audio_frame_ = 0;
};

// A player core on a virtual clock. `run_for` alternates passes with clock
// steps (the rests the core asks for, at least 1 ms) and plays the device
// for the same time.
struct Rig {
  explicit Rig(Script script, bool with_device = false, bool ui_consumes = true)
      : counters(std::make_shared<Counters>()), consumes(ui_consumes) {
    PlayerEnvironment env;
    env.clock = &clock;
    env.audio_device = with_device ? &device : nullptr;
    env.system_audio = false;
    // The script and the counters are captured by value because the core may keep this function
    // beyond the constructor.
    env.open = [script, counters = counters](const std::string&, bool want_audio, std::uint32_t rate)
        -> tl::expected<std::unique_ptr<VideoSource>, SourceError> {
      return std::make_unique<ScriptedSource>(script, rate, want_audio, counters);
    };
    // The callback captures this, so a rig must stay where it was built.
    core = std::make_unique<PlayerCore>(env, [this](PlayerEvent e) { take(std::move(e)); }, in_flight);
    opened = core->open("clip.mp4");
  }

  void take(PlayerEvent e) {
    if (auto* f = std::get_if<player_event::Frame>(&e)) {
      frames.push_back(f->pts);
      first_bytes.push_back(f->image->pixels.at(0));
      widths.push_back(f->width);
      // Plays the part of the interface that has finished with a picture. Without it the count
      // stays up and the core soon stops sending.
      if (consumes) --*in_flight;
    }
    if (std::holds_alternative<player_event::Ended>(e)) ended_at = clock.now().since_start;
    // The event is moved last, since the pointer to its frame is used above.
    events.push_back(std::move(e));
  }

  void step(Duration d) {
    clock.advance(d);
    if (device.running()) {
      // Carries the fraction of a sample frame over to the next step. At 44,100 Hz, 1 ms is 44.1
      // frames: 44 are played and 0.1 stays owed, so the device does not drift from the clock.
      owed += std::chrono::duration<double>(d).count() * device.started.sample_rate;
      const auto whole = static_cast<std::size_t>(owed);
      owed -= double(whole);
      auto out = device.play(whole);
      played.insert(played.end(), out.begin(), out.end());
    }
  }

  void run_for(Duration total) {
    for (Duration spent{0}; spent < total;) {
      // An inactive core is not passed, but time and the device still go on in steps of 40 ms.
      Duration rest = core->active() ? core->pass() : ms(40);
      // Without this minimum a rest of zero would leave the loop without progress. The last rest
      // may carry the run a little past total.
      rest = std::max(rest, ms(1));
      step(rest);
      spent += rest;
    }
  }

  template <typename E>
  std::size_t count() const {
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [](const PlayerEvent& e) { return std::holds_alternative<E>(e); }));
  }

  plat::rt::VirtualClock clock;
  FakeAudioDevice device;
  std::shared_ptr<Counters> counters;
  // Pictures sent but not yet taken: the core raises it and take lowers it.
  std::shared_ptr<std::atomic<std::uint64_t>> in_flight = std::make_shared<std::atomic<std::uint64_t>>(0);
  bool consumes;
  // Declared after the clock and the device, to which it holds pointers, so it is destroyed before
  // them.
  std::unique_ptr<PlayerCore> core;
  bool opened = false;
  std::vector<PlayerEvent> events;
  std::vector<Duration> frames;
  std::vector<std::uint8_t> first_bytes;
  std::vector<std::uint32_t> widths;
  std::optional<Duration> ended_at;
  std::vector<float> played;
  double owed = 0;
};

TEST(Player, OpensThenShowsTheCachedFirstFrame) {
  Rig rig(Script{});
  ASSERT_TRUE(rig.opened);
  // Opening reports the file's data but shows no picture yet; that takes the first pass.
  ASSERT_EQ(rig.events.size(), 1u);
  auto* opened = std::get_if<player_event::Opened>(&rig.events[0]);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->duration, ms(1000));
  EXPECT_EQ(opened->width, 4u);
  EXPECT_FALSE(opened->has_audio);
  rig.core->pass();
  ASSERT_EQ(rig.frames.size(), 1u);
  EXPECT_EQ(rig.frames[0], Duration{0});
  EXPECT_EQ(rig.counters->reads, 0) << "the first frame was read while opening";
}

TEST(Player, WithoutSoundFramesComeInOrderOnTheWallClockThenEnded) {
  Rig rig(Script{});
  rig.run_for(ms(1500));
  ASSERT_EQ(rig.frames.size(), 25u);
  for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(rig.frames[i], ms(40) * std::int64_t(i)) << i;
  EXPECT_EQ(rig.count<player_event::Ended>(), 1u);
  ASSERT_TRUE(rig.ended_at);
  // The end comes with the last frame at 960 ms, before the declared duration has run out.
  EXPECT_GE(*rig.ended_at, ms(960));
  EXPECT_LT(*rig.ended_at, ms(1000));
  EXPECT_FALSE(rig.core->active());
}

TEST(Player, TheSoundDeviceDrivesTheClock) {
  Rig silent(Script{}, true);
  EXPECT_FALSE(std::get<player_event::Opened>(silent.events[0]).has_audio) << "a file without sound";
  EXPECT_FALSE(silent.device.running()) << "its output is closed again";
  Script with_sound;
  with_sound.sound = ms(1000);
  Rig sound(with_sound, true);
  EXPECT_TRUE(std::get<player_event::Opened>(sound.events[0]).has_audio);
  sound.run_for(ms(500));
  const std::size_t shown = sound.frames.size();
  // 500 ms at 40 ms per frame makes frames 0 to 12 due, which is 13, with one to spare on either
  // side.
  EXPECT_GE(shown, 12u);
  EXPECT_LE(shown, 14u);
  // The device stops calling: the clock stands still and no frame is due.
  for (int i = 0; i < 20; ++i) {
    sound.core->pass();
    // Advances the clock directly instead of through step, so the device takes no samples while
    // 200 ms go by.
    sound.clock.advance(ms(10));
  }
  EXPECT_EQ(sound.frames.size(), shown);
  EXPECT_GT(sound.played.size(), 0u);
  // Samples are interleaved, so index 200 is the left channel of frame 100. Dividing by 32767
  // turns the 16-bit value into a float.
  EXPECT_FLOAT_EQ(sound.played[2 * 100], 100.0f / 32767) << "the ramp plays in order";
}

TEST(Player, LongerSoundHoldsTheLastFrameUntilItHasPlayed) {
  Script s;
  s.sound = ms(1600);
  Rig rig(s, true);
  // The last picture was due at 960 ms, but the sound runs to 1600, so at 1300 ms the end must not
  // have been reported yet.
  rig.run_for(ms(1300));
  EXPECT_EQ(rig.frames.size(), 25u);
  EXPECT_EQ(rig.count<player_event::Ended>(), 0u) << "sound still playing";
  rig.run_for(ms(700));
  EXPECT_EQ(rig.count<player_event::Ended>(), 1u);
  EXPECT_GE(*rig.ended_at, ms(1590));
}

TEST(Player, ShorterSoundHandsTheClockToTheWallClock) {
  Script s;
  s.sound = ms(400);
  Rig rig(s, true);
  rig.run_for(ms(1500));
  EXPECT_EQ(rig.frames.size(), 25u);
  EXPECT_EQ(rig.count<player_event::Ended>(), 1u);
  // The sound is over at 400 ms with most frames still to come. If the clock went on waiting for
  // the device, the picture would freeze there.
  EXPECT_FALSE(rig.core->clock().audio_driven);
  EXPECT_LT(*rig.ended_at, ms(1050));
}

TEST(Player, PauseFreezesEverythingAndPlayResumesExactly) {
  Script s;
  s.sound = ms(1000);
  Rig rig(s, true);
  rig.run_for(ms(300));
  rig.core->command(command::Pause{});
  const Duration at = rig.core->position();
  const std::size_t shown = rig.frames.size();
  const std::size_t heard = rig.played.size();
  // The device keeps asking for samples during the pause, so it must be fed zeros while the queued
  // sound waits untouched.
  rig.run_for(ms(400));
  EXPECT_EQ(rig.core->position(), at);
  EXPECT_EQ(rig.frames.size(), shown);
  for (std::size_t i = heard; i < rig.played.size(); ++i) ASSERT_EQ(rig.played[i], 0.0f) << "silence while paused";
  // The last sample heard before the pause, then the very next one.
  float last = 0;
  // Searches backwards because the samples just before the pause may already be silence.
  for (std::size_t i = heard; i-- > 0;) {
    if (rig.played[i] != 0.0f) {
      last = rig.played[i];
      break;
    }
  }
  const std::size_t resumed_at = rig.played.size();
  rig.core->command(command::Play{});
  rig.run_for(ms(100));
  ASSERT_GT(rig.played.size(), resumed_at);
  // One step up the ramp means nothing was lost or played twice. The ramp has not wrapped yet: 300
  // ms at 48,000 Hz is frame 14,400, below 32,000.
  EXPECT_NEAR(rig.played[resumed_at], last + 1.0f / 32767, 1e-6);
  EXPECT_GT(rig.frames.size(), shown);
}

TEST(Player, SeekWhilePausedShowsTheFrameAtOrAfterThePosition) {
  struct Case {
    Duration seek;
    Duration shown;
  };
  // 500 ms lies between two frames and shows the later one, 400 ms hits a frame exactly, and 5000
  // ms is past the end and shows the last frame.
  const Case cases[] = {{ms(500), ms(520)}, {ms(400), ms(400)}, {ms(5000), ms(960)}, {ms(0), ms(0)}};
  for (const Case& c : cases) {
    Rig rig(Script{}, false, false);  // the interface takes no frame: forced frames come anyway
    rig.run_for(ms(100));
    rig.core->command(command::Pause{});
    const std::size_t before = rig.frames.size();
    // The command itself must deliver the picture; no pass follows before the check.
    rig.core->command(command::Seek{c.seek});
    ASSERT_EQ(rig.frames.size(), before + 1) << c.seek.count();
    EXPECT_EQ(rig.frames.back(), c.shown);
    EXPECT_FALSE(rig.core->active()) << "a seek keeps the player paused";
  }
  Script unknown;
  // With a length of zero the wanted 600 ms is limited to zero.
  unknown.duration = Duration{0};
  Rig rig(unknown);
  rig.core->command(command::Pause{});
  rig.core->command(command::Seek{ms(600)});
  EXPECT_EQ(rig.frames.back(), Duration{0}) << "without a duration every seek goes to the start";
}

TEST(Player, AfterTheEndPlayStartsOverAndASeekGoesOnFromThere) {
  Rig rig(Script{});
  rig.run_for(ms(1200));
  ASSERT_EQ(rig.count<player_event::Ended>(), 1u);
  // Play after the end begins again at frame 0, and the picture is there before any pass.
  rig.core->command(command::Play{});
  EXPECT_EQ(rig.frames.back(), Duration{0}) << "the first frame at once";
  EXPECT_TRUE(rig.core->active());
  rig.run_for(ms(1200));
  ASSERT_EQ(rig.count<player_event::Ended>(), 2u);

  // A seek after the end leaves the player stopped but replaces the start as the place where Play
  // goes on.
  rig.core->command(command::Seek{ms(800)});
  EXPECT_EQ(rig.frames.back(), ms(800));
  EXPECT_FALSE(rig.core->active());
  const std::size_t shown = rig.frames.size();
  rig.core->command(command::Play{});
  rig.run_for(ms(100));
  ASSERT_GT(rig.frames.size(), shown);
  EXPECT_GT(rig.frames[shown], ms(800)) << "on from the seek, not from the start";
}

TEST(Player, TheFirstSoundAfterASeekIsAtThePosition) {
  Script s;
  s.sound = ms(1000);
  Rig rig(s, true);
  rig.run_for(ms(200));
  // The device has just taken 40 ms, so the ring wants more at once: what the
  // next pass decodes must not be lost to the flush of the old sound.
  rig.step(ms(40));
  rig.core->command(command::Seek{ms(650)});  // the key frame is at 400 ms
  const std::size_t from = rig.played.size();
  rig.run_for(ms(60));
  float first = 0;
  // Skips any silence played before the new sound arrives.
  for (std::size_t i = from; i < rig.played.size() && first == 0; ++i) first = rig.played[i];
  // 0.650 * 48,000 is sample frame 31,200, still below the ramp's wrap at 32,000. Untrimmed sound
  // would begin at the key frame with 19,200, and leftovers from before the seek would be lower
  // still.
  EXPECT_NEAR(first * 32767, 0.650 * 48'000, 1.0);
}

TEST(Player, MutingKeepsTheClockGoing) {
  Script s;
  s.sound = ms(1000);
  Rig rig(s, true);
  rig.core->command(command::SetMuted{true});
  rig.run_for(ms(500));
  EXPECT_GE(rig.frames.size(), 12u);
  // The device must still take samples, because they drive the clock; muting turns them to zeros
  // without stopping the flow.
  for (float v : rig.played) ASSERT_EQ(v, 0.0f);
  EXPECT_GE(rig.core->position(), ms(480));
}

TEST(Player, AtMostTwoFramesWaitAtTheInterface) {
  Rig rig(Script{}, false, false);
  rig.run_for(ms(600));
  // Nothing lowers the count here, so sending stops at two while later frames fall due and are not
  // delivered.
  EXPECT_EQ(rig.frames.size(), 2u);
  EXPECT_EQ(rig.in_flight->load(), 2u);
  EXPECT_GE(rig.core->position(), ms(590)) << "the position goes on";
}

TEST(Player, ALateFrameIsDroppedUnlessNothingWasShownForAWhile) {
  // Frame 1 is due at 100 ms. After 230 ms it is 130 ms late and dropped; after 260 ms it is 160
  // ms late but shown, because by then the picture has stood still for too long.
  for (auto [gap, shown] : {std::pair{ms(230), false}, std::pair{ms(260), true}}) {
    Script s;
    s.step = ms(100);
    s.frames = 5;
    Rig rig(s);
    rig.core->pass();  // frame 0
    rig.core->pass();  // frame 1 read, not due yet
    ASSERT_EQ(rig.frames.size(), 1u);
    rig.clock.advance(gap);  // frame 1 is 130 or 160 ms late
    rig.core->pass();
    EXPECT_EQ(rig.frames.size(), shown ? 2u : 1u) << gap.count();
  }
}

TEST(Player, OpenErrorsAndTheMissingCodecText) {
  for (bool codec : {true, false}) {
    plat::rt::VirtualClock clock;
    PlayerEnvironment env;
    env.clock = &clock;
    env.system_audio = false;
    env.open = [codec](const std::string&, bool, std::uint32_t) -> tl::expected<std::unique_ptr<VideoSource>, SourceError> {
      // The flag tells whether a codec is missing. If so, the player puts its own advice in place
      // of the source's text; otherwise the source's text is passed on unchanged.
      return tl::unexpected(SourceError{"O Windows não conseguiu abrir este vídeo (x).", codec});
    };
    std::vector<PlayerEvent> events;
    PlayerCore core(env, [&](PlayerEvent e) { events.push_back(std::move(e)); },
                    std::make_shared<std::atomic<std::uint64_t>>(0));
    EXPECT_FALSE(core.open("x.mp4"));
    // A failed open finishes the player at once, with the error as its single event.
    EXPECT_TRUE(core.done());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<player_event::Error>(events[0]).text,
              codec ? "Este computador não tem o codec para tocar este vídeo. Dá para abrir no player do computador."
                    : "O Windows não conseguiu abrir este vídeo (x).");
  }
}

TEST(Player, ASizeChangeReachesTheFrames) {
  Script s;
  s.size_change_at = 10;
  Rig rig(s);
  rig.run_for(ms(1200));
  ASSERT_EQ(rig.widths.size(), 25u);
  EXPECT_EQ(rig.widths[9], 4u);
  EXPECT_EQ(rig.widths[10], 8u);
  // The picture's bytes carry the frame number, so this shows that the new width arrived with the
  // picture it belongs to.
  EXPECT_EQ(rig.first_bytes[10], 10);
}

}  // namespace
}  // namespace tegul::media
