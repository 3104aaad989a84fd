/*
 * Pushes short frames of constant samples into a voice mixer and checks the sums, the buffered
 * samples and the number of voices. Each source has its own buffer, which push fills and mix
 * drains by the length of the output. Time is passed in by hand, so a silence of seconds takes no
 * real time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "calls/mixer.hpp"

namespace tegul::calls {
namespace {

using namespace std::chrono_literals;
using plat::rt::Instant;

Instant at(std::chrono::milliseconds ms) { return Instant{ms}; }
std::vector<std::int16_t> frame(std::size_t n, std::int16_t v) { return std::vector<std::int16_t>(n, v); }

TEST(VoiceMixer, OverflowEmptiesTheBufferFirstAndCountsOnce) {
  VoiceMixer m;
  SourceKey ana{"ana", false};
  // A buffer holds 3840 samples, eight frames of 480. 3500 + 480 is 3980, so the old 3500 go and
  // only the new 480 stay.
  m.push(ana, frame(3500, 1), at(0ms));
  m.push(ana, frame(480, 2), at(10ms));
  EXPECT_EQ(m.buffered(ana), 480u);
  EXPECT_EQ(m.overflow_resets(), 1u);

  VoiceMixer big;
  // A single push over the limit is cut down to 3840 and counts as one reset too.
  big.push(ana, frame(4000, 1), at(0ms));
  EXPECT_EQ(big.buffered(ana), 3840u);
  EXPECT_EQ(big.overflow_resets(), 1u);
}

TEST(VoiceMixer, VolumesScaleEachVoiceAndZeroStillDrains) {
  struct Case {
    std::optional<std::uint16_t> volume;
    std::int32_t expected;
  };
  // Volumes are percentages: none set means 100, and 300 is capped at 200, so 1000 becomes 2000.
  for (auto c : {Case{std::nullopt, 1000}, Case{0, 0}, Case{50, 500}, Case{300, 2000}, Case{200, 2000}}) {
    VoiceMixer m;
    SourceKey key{"bia", false};
    if (c.volume) m.set_volumes({{key, *c.volume}});
    m.push(key, frame(480, 1000), at(0ms));
    // Filled with 7 to show that mix overwrites the output and does not add to it.
    std::vector<std::int32_t> out(480, 7);
    m.mix(out, at(10ms));
    EXPECT_EQ(out[0], c.expected) << (c.volume ? *c.volume : -1);
    EXPECT_EQ(out[479], c.expected);
    EXPECT_EQ(m.buffered(key), 0u) << "the voice does not fall behind";
  }
}

TEST(VoiceMixer, MicrophoneAndScreenSoundAreSeparateVoices) {
  VoiceMixer m;
  m.set_volumes({{{"ana", true}, 50}});
  m.push({"ana", false}, frame(480, 100), at(0ms));
  m.push({"ana", true}, frame(480, 100), at(0ms));
  // 100 from the microphone at full volume plus 100 at 50 percent from the screen gives 150.
  std::vector<std::int32_t> out(480);
  m.mix(out, at(10ms));
  EXPECT_EQ(out[0], 150);
  EXPECT_EQ(m.source_count(), 2u);
}

TEST(VoiceMixer, ADryVoiceGivesWhatItHasAndSilenceAfter) {
  VoiceMixer m;
  m.push({"c", false}, frame(100, 9), at(0ms));
  std::vector<std::int32_t> out(480, 5);
  m.mix(out, at(10ms));
  EXPECT_EQ(out[99], 9);
  EXPECT_EQ(out[100], 0);
}

TEST(VoiceMixer, ASteadyVoiceStaysAndASilentOneGoesAfterTwoSeconds) {
  VoiceMixer m;
  std::vector<std::int32_t> out(480);
  // Runs from 0 to 3.99 s, with "quiet" heard only in the first round.
  for (int i = 0; i < 400; ++i) {
    m.push({"steady", false}, frame(480, 1), at(i * 10ms));
    if (i == 0) m.push({"quiet", false}, frame(480, 1), at(0ms));
    m.mix(out, at(i * 10ms));
    if (i == 199) EXPECT_EQ(m.source_count(), 2u) << "1.99 s after its last frame";
  }
  EXPECT_EQ(m.source_count(), 1u);
  EXPECT_EQ(m.buffered({"steady", false}), 0u);
  m.push({"quiet", false}, frame(480, 1), at(4000ms));
  EXPECT_EQ(m.source_count(), 2u) << "its next frame brings it back";
}

TEST(VoiceMixer, ASeventeenthVoiceIsDroppedWhileSixteenLive) {
  VoiceMixer m;
  for (int i = 0; i < 17; ++i) m.push({"p" + std::to_string(i), false}, frame(480, 1), at(0ms));
  EXPECT_EQ(m.source_count(), 16u);
  EXPECT_EQ(m.buffered({"p16", false}), 0u);
}

}  // namespace
}  // namespace tegul::calls
