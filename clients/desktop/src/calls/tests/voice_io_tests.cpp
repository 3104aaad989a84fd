/*
 * Checks the two audio callbacks, which move sound between a device's blocks and a ring of 16-bit
 * mono samples. The mic helper feeds one block and reads back what reached the ring; the speaker
 * helper fills a ring first and returns the block that the callback wrote. Both build the callback
 * state with one end of the ring moved into it and keep the other end for the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "calls/voice_io.hpp"

namespace tegul::calls {
namespace {

using plat::audio::SampleFormat;

// The optional block format lets a test hand over a block that does not match the format in the
// state. The ring has 64 places, so a block must give no more samples than that to be read back
// whole.
template <typename T>
std::vector<std::int16_t> mic(SampleFormat format, std::uint16_t channels, std::vector<T> samples,
                              std::optional<SampleFormat> block_format = std::nullopt) {
  auto [in, out] = plat::audio::make_ring<std::int16_t>(64);
  MicCallbackState state{std::move(in), channels, format};
  mic_input_dispatch(state, {samples.data(), samples.size(), block_format.value_or(format)});
  std::vector<std::int16_t> got;
  while (auto s = out.pop()) got.push_back(*s);
  return got;
}

TEST(MicInput, ConvertsEachFormatToMonoSixteenBit) {
  using V = std::vector<std::int16_t>;
  // Samples are scaled to the range of 1.0 and then by 32767, with the fraction cut: 16384 / 32768
  // × 32767 = 16383.5 gives 16383, and -32768 gives -32767.
  EXPECT_EQ(mic<std::int16_t>(SampleFormat::i16, 1, {16384, -32768, 32767}), (V{16383, -32767, 32766}));
  // The channels of a frame are averaged: 1.0 and 0.0 give 0.5, thus 16383. The frame of 2.0 is
  // beyond full scale and is held at 32767.
  EXPECT_EQ(mic<float>(SampleFormat::f32, 2, {1.0f, 0.0f, 1.0f, 1.0f, 2.0f, 2.0f}), (V{16383, 32767, 32767}));
  float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // NaN has no place in the range and becomes silence, while infinity is held at full scale.
  EXPECT_EQ(mic<float>(SampleFormat::f32, 1, {nan, inf}), (V{0, 32767}));
  // Unsigned formats have their silence in the middle, here 128: 255 lies 127 / 128 above it,
  // which gives 32511.
  EXPECT_EQ(mic<std::uint8_t>(SampleFormat::u8, 1, {128, 0, 255}), (V{0, -32767, 32511}));
  EXPECT_EQ(mic<std::uint16_t>(SampleFormat::u16, 1, {32768, 0}), (V{0, -32767}));
  EXPECT_EQ(mic<std::int32_t>(SampleFormat::i24, 1, {4194304, -8388608}), (V{16383, -32767}));
  EXPECT_EQ(mic<std::uint32_t>(SampleFormat::u24, 1, {8388608, 0}), (V{0, -32767}));
  EXPECT_EQ(mic<std::int32_t>(SampleFormat::i32, 1, {1073741824}), (V{16383}));
  EXPECT_EQ(mic<std::uint32_t>(SampleFormat::u32, 1, {2147483648u}), (V{0}));
  EXPECT_EQ(mic<std::int64_t>(SampleFormat::i64, 1, {std::numeric_limits<std::int64_t>::min()}), (V{-32767}));
  EXPECT_EQ(mic<std::uint64_t>(SampleFormat::u64, 1, {0}), (V{-32767}));
  EXPECT_EQ(mic<std::int8_t>(SampleFormat::i8, 1, {64}), (V{16383}));
  EXPECT_EQ(mic<double>(SampleFormat::f64, 1, {-0.5}), (V{-16383}));
}

TEST(MicInput, AnIncompleteFrameAndABlockOfAnotherFormatGiveNothing) {
  // Five samples in two channels are two whole frames; the fifth sample is dropped.
  EXPECT_EQ(mic<std::int16_t>(SampleFormat::i16, 2, {1, 2, 3, 4, 5}).size(), 2u);
  EXPECT_TRUE(mic<std::int16_t>(SampleFormat::f32, 1, {100, 200}, SampleFormat::i16).empty());
}

TEST(MicInput, AFullRingKeepsWhatItHolds) {
  auto [in, out] = plat::audio::make_ring<std::int16_t>(2);
  MicCallbackState state{std::move(in), 1, SampleFormat::i16};
  std::vector<std::int16_t> block{32767, 16384, 100};
  // The ring has two places for three samples: the first two stay in order and the third is lost,
  // with nothing overwritten.
  mic_input_dispatch(state, {block.data(), block.size(), SampleFormat::i16});
  EXPECT_EQ(out.pop(), 32766);
  EXPECT_EQ(out.pop(), 16383);
  EXPECT_EQ(out.pop(), std::nullopt);
}

// `fill` is what the block holds before the callback runs, so a slot that keeps it was not
// written.
template <typename T>
std::vector<T> speaker(SampleFormat format, std::uint16_t channels, std::vector<std::int16_t> ring_samples,
                       std::size_t slots, T fill = T{}) {
  auto [in, out] = plat::audio::make_ring<std::int16_t>(64);
  for (auto s : ring_samples) in.push(s);
  SpeakerCallbackState state{std::move(out), channels, format};
  std::vector<T> block(slots, fill);
  speaker_output_callback(state, {block.data(), block.size(), format});
  return block;
}

TEST(SpeakerOutput, FullScaleInEachFormatAndSilenceWhenDry) {
  EXPECT_EQ(speaker<std::int8_t>(SampleFormat::i8, 1, {32767, -32768}, 2), (std::vector<std::int8_t>{127, -128}));
  EXPECT_EQ(speaker<std::int16_t>(SampleFormat::i16, 1, {32767, -32768, 16384}, 3),
            (std::vector<std::int16_t>{32767, -32768, 16384}));
  // Full scale maps to full scale: 32767 gives 8388607, where multiplying by 256 would give only
  // 8388352.
  EXPECT_EQ(speaker<std::int32_t>(SampleFormat::i24, 1, {32767, -32768}, 2),
            (std::vector<std::int32_t>{8388607, -8388608}));
  EXPECT_EQ(speaker<std::int32_t>(SampleFormat::i32, 1, {32767}, 1), (std::vector<std::int32_t>{2147483647}));
  auto f = speaker<float>(SampleFormat::f32, 1, {32767, -32768}, 2);
  EXPECT_EQ(f[0], 1.0f);
  // Floats are divided by 32767, so 32767 gives exactly 1.0 and -32768 falls slightly below -1.0;
  // it is not clamped.
  EXPECT_FLOAT_EQ(f[1], -1.0000305f);
  // An empty ring must still overwrite the block, and with the format's own silence: 128 for u8,
  // where 0 would be the lowest level.
  EXPECT_EQ(speaker<std::uint8_t>(SampleFormat::u8, 1, {}, 2, 7), (std::vector<std::uint8_t>{128, 128}));
  EXPECT_EQ(speaker<std::uint16_t>(SampleFormat::u16, 1, {}, 1, 7), (std::vector<std::uint16_t>{32768}));
  EXPECT_EQ(speaker<std::uint32_t>(SampleFormat::u32, 1, {0}, 1, 7), (std::vector<std::uint32_t>{2147483648u}));
  EXPECT_EQ(speaker<double>(SampleFormat::f64, 1, {}, 1, 3.0), (std::vector<double>{0.0}));
}

TEST(SpeakerOutput, EveryChannelOfAFrameGetsTheSampleAndLeftoverSlotsStay) {
  // Nine slots in two channels make four frames and one slot over. Three samples fill three
  // frames, the fourth frame gets silence, and the last slot keeps its 5.
  EXPECT_EQ(speaker<std::int16_t>(SampleFormat::i16, 2, {100, 200, 300}, 9, 5),
            (std::vector<std::int16_t>{100, 100, 200, 200, 300, 300, 0, 0, 5}));
  auto [in, out] = plat::audio::make_ring<std::int16_t>(4);
  in.push(100);
  SpeakerCallbackState state{std::move(out), 1, SampleFormat::i16};
  std::vector<float> block(2, 5.0f);
  speaker_output_callback(state, {block.data(), block.size(), SampleFormat::f32});
  EXPECT_EQ(block, (std::vector<float>{5.0f, 5.0f})) << "a block in another format is left alone";
}

}  // namespace
}  // namespace tegul::calls
