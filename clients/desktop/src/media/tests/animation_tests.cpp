/*
 * Builds GIF and WebP files in memory and checks what inspection, decoding and the frame walk make
 * of them. Inspection gives kind, frame count, total time and size without pictures; decoding
 * gives the scaled pictures with their delays; the walk hands full canvases to a callback one at a
 * time. The cases sit at the edges where frames are dropped or a file is refused: odd delays,
 * large sides, memory and canvas budgets, damaged bytes and a raised stop. Error texts are
 * compared word for word, so rewording one in the decoder breaks these tests.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "media/animation.hpp"

namespace tegul::media {
namespace {

using namespace test;

// Frame i has i as its red value, so neighbouring frames differ. The delay is in hundredths of a
// second, as GIF stores it: the default 10 decodes to 100 ms.
std::vector<GifFrame> gif_frames(std::size_t n, std::uint16_t delay_cs = 10) {
  std::vector<GifFrame> frames;
  for (std::size_t i = 0; i < n; ++i) frames.push_back({{static_cast<std::uint8_t>(i), 100, 200}, delay_cs});
  return frames;
}

std::vector<std::uint32_t> delays_of(const DecodedAnimation& a) {
  std::vector<std::uint32_t> out;
  for (const auto& f : a.frames) out.push_back(f.delay_ms);
  return out;
}

TEST(AnimationDelays, NormalisedFromBothFormats) {
  // GIF delays of 0 and 1 (0 and 10 ms) become 100 ms, 5 becomes 50 ms, 2000 (20 s) is held at
  // 10,000 ms and 37 becomes 370 ms. The total of 10,620 ms is the sum of these corrected delays,
  // not of the stored ones.
  const File g = gif(8, 8, {{{10, 0, 0}, 0}, {{20, 0, 0}, 1}, {{30, 0, 0}, 5}, {{40, 0, 0}, 2000}, {{50, 0, 0}, 37}});
  auto info = inspect_animation(bytes_of(g));
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, (AnimationInfo{AnimationKind::gif, 5, 100 + 100 + 50 + 10'000 + 370, 8, 8}));
  auto frames = decode_animation_frames(bytes_of(g), false, 0);
  ASSERT_TRUE(frames);
  EXPECT_EQ(delays_of(*frames), (std::vector<std::uint32_t>{100, 100, 50, 10'000, 370}));
  // Each frame is the picture of its own place in the animation.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(pixel(*frames->frames[i].image, 4, 4).r, (i + 1) * 10) << i;

  // WebP delays are already in milliseconds, so this pins the lower edge exactly: 19 is replaced
  // by 100 while 20 is kept. 12,000 is held at 10,000, as for GIF.
  const File w = animated_webp(6, 4, {{{255, 0, 0}, 19}, {{0, 255, 0}, 20}, {{0, 0, 255}, 12'000}});
  auto webp = inspect_animation(bytes_of(w));
  ASSERT_TRUE(webp);
  EXPECT_EQ(*webp, (AnimationInfo{AnimationKind::webp, 3, 100 + 20 + 10'000, 6, 4}));
  auto webp_frames = decode_animation_frames(bytes_of(w), false, 0);
  ASSERT_TRUE(webp_frames);
  EXPECT_EQ(delays_of(*webp_frames), (std::vector<std::uint32_t>{100, 20, 10'000}));
  EXPECT_EQ(pixel(*webp_frames->frames[1].image, 3, 3).g, 255);
  EXPECT_EQ(webp_frames->frames[2].width, 6u);
}

TEST(AnimationDecoding, SizesFramesAndBudget) {
  EXPECT_EQ(decode_animation_frames(bytes_of(gif(5000, 100, gif_frames(2))), false, 0).error(),
            "tamanho de imagem fora do limite");
  // A large picture within the side limit is shrunk instead of refused: 2000 becomes 360, and 1000
  // × 360 / 2000 gives 180.
  auto large = decode_animation_frames(bytes_of(gif(2000, 1000, gif_frames(2))), false, 0);
  ASSERT_TRUE(large);
  EXPECT_EQ(large->width, 360u);
  EXPECT_EQ(large->height, 180u);
  EXPECT_EQ(large->frames[1].image->width, 360u);

  // Tiny frames use almost no memory, so the frame limit decides here: 150 of the 200 are kept,
  // 9,600 bytes in all.
  auto many = decode_animation_frames(bytes_of(gif(4, 4, gif_frames(200))), false, 0);
  ASSERT_TRUE(many);
  EXPECT_EQ(many->frames.size(), 150u);
  EXPECT_EQ(many->total_bytes, 150u * 4 * 4 * 4);

  // 360 × 360 frames of 518,400 bytes: 48 fit in 24 MiB, the 49th does not.
  auto heavy = decode_animation_frames(bytes_of(gif(360, 360, gif_frames(60))), false, 0);
  // Running out of memory budget is no error: the frames that fitted are returned. 48 of them take
  // 24,883,200 of 25,165,824 bytes, and the 282,624 left are too few for another.
  ASSERT_TRUE(heavy);
  EXPECT_EQ(heavy->frames.size(), 48u);
  EXPECT_EQ(heavy->total_bytes, 48u * 518'400);
}

TEST(AnimationDecoding, CornersAndRefusals) {
  auto rounded = decode_animation_frames(bytes_of(gif(40, 40, gif_frames(2))), true, 10);
  ASSERT_TRUE(rounded);
  EXPECT_EQ(pixel(*rounded->frames[0].image, 0, 0).a, 0);
  EXPECT_EQ(pixel(*rounded->frames[0].image, 20, 20).a, 255);

  EXPECT_EQ(decode_animation_frames(bytes_of(png(4, 4)), false, 0).error(), "não é GIF nem WebP");
  EXPECT_EQ(decode_animation_frames(bytes_of(std::string("GIF89a")), false, 0).error(), "GIF inválido.");
  // The length 16 is needed because the literal holds zero bytes; without it the string would end
  // after the fifth byte and test a shorter file.
  EXPECT_EQ(decode_animation_frames(bytes_of(std::string("RIFF\x04\0\0\0WEBPjunk", 16)), false, 0).error(),
            "WebP inválido");
  EXPECT_EQ(decode_animation_frames(bytes_of(gif(0, 10, gif_frames(1))), false, 0).error(),
            "tamanho de imagem fora do limite");
  // A file cut inside its second frame keeps the first.
  const File whole = gif(30, 30, gif_frames(3));
  auto cut_short = decode_animation_frames(bytes_of(cut(whole, whole.size() / 2)), false, 0);
  ASSERT_TRUE(cut_short);
  // Where half the file falls depends on how the frames were encoded, so the test accepts one or
  // two frames but neither none nor all three.
  EXPECT_GE(cut_short->frames.size(), 1u);
  EXPECT_LT(cut_short->frames.size(), 3u);
}

// Tally of one walk. Each frame adds its whole canvas, even if it changed a single pixel, since
// that is the cost the budget limits.
struct Walked {
  std::size_t frames = 0;
  std::uint64_t canvas_pixels = 0;  // of every canvas the walk handed out
};

// Without a stop source the walk gets an empty token, which can never ask for a stop. With one,
// the stop is raised inside the third callback, which still returns true, so only the token can
// end the walk. A walk ended by a stop or a budget must still report success.
Walked walk(const File& file, const FrameWalkLimits& limits, std::stop_source* stop_at_third = nullptr) {
  Walked out;
  auto walked = walk_animation_frames(bytes_of(file), limits, stop_at_third ? stop_at_third->get_token() : std::stop_token{},
                                      [&](const RgbaImage& canvas, std::uint32_t) {
                                        ++out.frames;
                                        out.canvas_pixels += canvas.pixels.size() / 4;
                                        if (stop_at_third && out.frames == 3) stop_at_third->request_stop();
                                        return true;
                                      });
  EXPECT_TRUE(walked);
  return out;
}

TEST(AnimationBudget, AHugeCanvasGetsOnlyTheFramesItsBudgetAllows) {
  // 4.6 KB of one-pixel frames on a 3535 × 3535 canvas: each frame would cost
  // the whole canvas, 200 times over.
  const File dots = gif_dots(3535, 3535, 200);
  EXPECT_LT(dots.size(), 5000u);
  // One canvas is 12,496,225 pixels, so two come to 24,992,450 and a third would make 37,488,675.
  // The limit of 150 frames is far off, so ending at 2 shows the canvas budget at work.
  const Walked hostile = walk(dots, {4096, 150});
  EXPECT_EQ(hostile.frames, 2u);
  EXPECT_LE(hostile.canvas_pixels, animation_canvas_budget);
  auto decoded = decode_animation_frames(bytes_of(dots), true, 10);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->frames.size(), 2u);

  // A large sticker keeps every frame its decoded memory allows, as before.
  auto sticker = decode_animation_frames(bytes_of(gif_dots(500, 500, 300)), false, 0);
  // The canvas budget must not cut ordinary stickers: the 48 kept canvases of 250,000 pixels come
  // to 12 million, less than the two huge ones above. The count is the one the 360 × 360 frames
  // reached under the memory budget.
  ASSERT_TRUE(sticker);
  EXPECT_EQ(sticker->frames.size(), 48u);

  // A canvas over the budget on its own is refused before any frame.
  EXPECT_EQ(walk_animation_frames(bytes_of(gif_dots(100, 100, 3)), {4096, 150, 9999}, {},
                                  [](const RgbaImage&, std::uint32_t) { return true; })
                .error(),
            FrameWalkError::bad_size);
}

TEST(AnimationDecoding, ARaisedStopEndsTheWalkBeforeTheNextFrame) {
  const File long_gif = gif(8, 8, gif_frames(100));
  std::stop_source stop;
  EXPECT_EQ(walk(long_gif, {4096, 150}, &stop).frames, 3u);

  // A stop raised beforehand leaves no frame at all. The decoder reports that as an error instead
  // of returning an empty animation, and the attachment function gives nothing.
  std::stop_source given_up;
  given_up.request_stop();
  EXPECT_EQ(decode_animation_frames(bytes_of(long_gif), false, 0, given_up.get_token()).error(), "nenhum quadro legível");
  EXPECT_FALSE(attachment_animation_frames(bytes_of(long_gif), given_up.get_token()));
}

TEST(AnimationInspection, StillsAndSingleFramesAreNotAnimated) {
  const File single = gif(10, 10, gif_frames(1));
  EXPECT_FALSE(inspect_animation(bytes_of(single)));
  EXPECT_FALSE(inspect_animation(bytes_of(png(10, 10))));
  EXPECT_FALSE(inspect_animation(bytes_of(std::string("GIF89"))));
  // A still WebP is a valid file of a supported format, so recognising the format is not enough to
  // call it animated.
  EXPECT_FALSE(inspect_animation(bytes_of(encode(solid(9, 9, {}), "webp"))));
  EXPECT_FALSE(attachment_animation_frames(bytes_of(single)));
  // Decoding is looser than inspection: the single-frame GIF refused above still decodes to its
  // one frame.
  EXPECT_EQ(decode_animation_frames(bytes_of(single), true, 10)->frames.size(), 1u);

  // The attachment function takes no corner arguments, so the clear corner checked below comes
  // from its own rounding.
  auto attached = attachment_animation_frames(bytes_of(gif(30, 20, gif_frames(3))));
  ASSERT_TRUE(attached);
  EXPECT_EQ(attached->frames.size(), 3u);
  EXPECT_EQ(pixel(*attached->frames[0].image, 0, 0).a, 0) << "rounded by 10 px";
  EXPECT_FALSE(attachment_animation_frames(bytes_of(png(30, 20))));
}

}  // namespace
}  // namespace tegul::media
