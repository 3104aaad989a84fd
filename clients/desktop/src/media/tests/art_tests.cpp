/*
 * Checks the rules for pictures a user picks: profile photos and banners, and smaller art files
 * that may be stickers. A picked file is turned into a still and, when it moves, an animation; the
 * animation is held against size and time limits; decoding then renders one file into several
 * shapes. The last tests cover the name proposed from a file name and the checks on an art file.
 * Refusal texts are compared exactly.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "media/art_file.hpp"
#include "media/profile_art.hpp"

namespace tegul::media {
namespace {

using namespace test;

// Takes the file by value and moves it, so a temporary is not copied, and a caller that passes a
// named file keeps its own.
SharedBytes shared(File f) { return std::make_shared<const std::vector<std::uint8_t>>(std::move(f)); }

// Red rises by 2 per frame, so neighbouring frames differ; the largest call here, 100 frames, ends
// at 198 and stays within a byte.
std::vector<GifFrame> frames(std::size_t n, std::uint16_t delay_cs = 10) {
  std::vector<GifFrame> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({{static_cast<std::uint8_t>(i * 2), 50, 90}, delay_cs});
  return out;
}

TEST(ProfileArtPick, StillAlwaysAnimationWhenThereIsOne) {
  auto animated = prepare_profile_art_pick(shared(gif(64, 64, frames(3))));
  ASSERT_TRUE(animated);
  EXPECT_EQ(animated->still->width, 1024u);
  ASSERT_TRUE(animated->animated);
  EXPECT_EQ(animated->animated->mime, "image/gif");
  EXPECT_EQ(animated->animated->info.frame_count, 3u);

  auto webp = prepare_profile_art_pick(shared(animated_webp(32, 32, {{{1, 2, 3}, 50}, {{4, 5, 6}, 50}})));
  ASSERT_TRUE(webp);
  EXPECT_EQ(webp->animated->mime, "image/webp");

  // Having no animation is no failure: the pick succeeds with only a still. 200 × 100 is enlarged
  // to fit 1024 wide, a factor of 5.12, which gives the height of 512.
  auto still = prepare_profile_art_pick(shared(png(200, 100)));
  ASSERT_TRUE(still);
  EXPECT_FALSE(still->animated);
  EXPECT_EQ(still->still->height, 512u);
  EXPECT_EQ(prepare_profile_art_pick(shared(png(10, 10))).error(), "A imagem é pequena demais.");
}

TEST(AnimatedArtChecks, TheFirstBrokenRuleGivesItsText) {
  // Sits exactly on the photo limits: 100 frames, 8 seconds and 256 pixels a side. A case that
  // changes one value therefore breaks just that rule.
  const AnimationInfo ok{AnimationKind::gif, 100, 8000, 256, 256};
  // Changes a copy, so the cases do not affect one another.
  auto with = [&](auto change) {
    AnimationInfo i = ok;
    change(i);
    return i;
  };
  // An empty text means the art passes.
  struct Case {
    const char* what;
    AnimatedArtLimits limits;
    AnimationInfo info;
    std::uint64_t size;
    bool banner;
    std::optional<std::string> text;
  };
  // The limits are inclusive: 1,048,576 bytes pass for a photo and one more is refused. The banner
  // size case also sets 900 × 300, a correct 3:1, so that only its 3,145,729 bytes are wrong. The
  // 300 × 99 banner is wide enough but misses 3:1. The size of 10 bytes elsewhere keeps the file
  // size out of the result.
  const Case cases[] = {
      {"passes at every limit", photo_art_limits, ok, 1'048'576, false, std::nullopt},
      {"one frame", photo_art_limits, with([](auto& i) { i.frame_count = 1; }), 10, false,
       "A imagem tem um quadro só. Use o envio comum."},
      {"photo too big", photo_art_limits, ok, 1'048'577, false, "A foto animada passa de 1 MB. Reduza o arquivo."},
      {"banner too big", banner_art_limits, with([](auto& i) { i.width = 900, i.height = 300; }), 3'145'729, true,
       "A capa animada passa de 3 MB. Reduza o arquivo."},
      {"photo too wide", photo_art_limits, with([](auto& i) { i.width = 300, i.height = 300; }), 10, false,
       "A foto animada precisa ter de 32 a 256 pixels de lado."},
      {"banner too narrow", banner_art_limits, with([](auto& i) { i.width = 300, i.height = 99; }), 10, true,
       "A capa animada precisa ter proporção 3:1 e de 300 a 1500 pixels de largura."},
      {"101 frames", photo_art_limits, with([](auto& i) { i.frame_count = 101; }), 10, false,
       "A animação passa de 100 quadros. Use uma mais curta."},
      {"8001 ms", photo_art_limits, with([](auto& i) { i.total_ms = 8001; }), 10, false,
       "A animação passa de 8 segundos. Use uma mais curta."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_animated_art(c.limits, c.info, c.size, c.banner), c.text) << c.what;
  }
}

TEST(ProfileArtDecode, ShapesAnimateWithinTheirBudget) {
  const File hundred = gif(64, 32, frames(100));
  const ArtShape photo{false, true, 96, 0, 0};
  const ArtShape banner{true, true, 1200, 400, 16};
  const ArtShape still_only{false, false, 48, 0, 0};
  const ArtShape shapes[] = {photo, banner, still_only};
  // One call renders every shape, and the results come back in the order of the shapes.
  auto art = profile_art_decode(bytes_of(hundred), shapes, true, 1500);
  ASSERT_TRUE(art) << art.error();
  ASSERT_EQ(art->size(), 3u);
  EXPECT_EQ((*art)[0].frames.size(), 100u) << "100 × 96 × 96 × 4 bytes fit 10 MiB";
  EXPECT_EQ((*art)[0].width, 96u);
  // A shape whose frames do not all fit falls back to a single frame; it is not cut to as many as
  // fit. One banner frame takes 1,920,000 bytes, and there are 100.
  EXPECT_EQ((*art)[1].frames.size(), 1u) << "a 1200 × 400 banner would need 192 MB";
  EXPECT_EQ((*art)[1].height, 400u);
  EXPECT_EQ(pixel(*(*art)[1].frames[0].image, 0, 0).a, 0) << "top corner rounded";
  // The bottom left corner stays opaque: the banner is rounded at the top only.
  EXPECT_EQ(pixel(*(*art)[1].frames[0].image, 0, 399).a, 255);
  // 100 frames of 48 × 48 would take just 921,600 bytes, so the shape's own second flag, not the
  // budget, holds it to one.
  EXPECT_EQ((*art)[2].frames.size(), 1u);
  EXPECT_EQ(pixel(*(*art)[0].frames[0].image, 0, 0).a, 0) << "photo corners rounded";

  // The false here overrides the shape's flag, so even the photo gets one frame. It keeps the
  // GIF's delay of 10 hundredths, 100 ms.
  auto unwanted = profile_art_decode(bytes_of(hundred), shapes, false, 1500);
  ASSERT_TRUE(unwanted);
  EXPECT_EQ((*unwanted)[0].frames.size(), 1u);
  EXPECT_EQ((*unwanted)[0].frames[0].delay_ms, 100u);
}

TEST(ProfileArtDecode, StillsAndRefusals) {
  const ArtShape photo{false, true, 48, 0, 0};
  auto still = profile_art_decode(bytes_of(png(40, 30)), std::span(&photo, 1), true, 1500);
  ASSERT_TRUE(still);
  ASSERT_EQ((*still)[0].frames.size(), 1u);
  // A still has no delay of its own, yet its frame carries 100 ms.
  EXPECT_EQ((*still)[0].frames[0].delay_ms, 100u);
  EXPECT_EQ((*still)[0].total_bytes, 48u * 48 * 4);
  // Sides are refused at both ends: 7 is too small and 2000 is over the 1500 passed in. The GIF
  // below is just as wide but fails with the animation decoder's text.
  EXPECT_EQ(profile_art_decode(bytes_of(png(7, 100)), std::span(&photo, 1), true, 1500).error(),
            "Não consegui abrir essa imagem.");
  EXPECT_EQ(profile_art_decode(bytes_of(png(2000, 100)), std::span(&photo, 1), true, 1500).error(),
            "Não consegui abrir essa imagem.");
  EXPECT_EQ(profile_art_decode(bytes_of(gif(2000, 100, frames(2))), std::span(&photo, 1), true, 1500).error(),
            "tamanho de imagem fora do limite");
}

TEST(ArtFileName, ProposedFromTheFileName) {
  // Folders and the extension go, capitals become small, and spaces and inner dots become
  // underscores. A result shorter than two characters gets "_novo", so "x" becomes "x_novo", while
  // "ol" is long enough. The last name has 40 letters and is cut to 32.
  const std::pair<const char*, const char*> cases[] = {
      {"Feliz Natal.png", "feliz_natal"},    {"x.gif", "x_novo"},
      {".png", "_novo"},                     {"a.b.c.png", "a_b_c"},
      {"--Olá--.webp", "ol"},                {"C:/fotos/Gato Feliz.PNG", "gato_feliz"},
      {"abcdefghijklmnopqrstuvwxyzabcdefghijklmn.png", "abcdefghijklmnopqrstuvwxyzabcdef"},
  };
  for (auto [file, name] : cases) EXPECT_EQ(art_name_from_file_name(file), name) << file;
}

TEST(ArtFileCheck, SizeTypeAndSides) {
  // The name is always "f.png", so the types expected below can only come from the bytes.
  auto check = [](File f, bool sticker) { return check_art_file("f.png", shared(std::move(f)), sticker); };
  // Zeros after the image bring the file to exactly 256 × 1024 bytes. The padding does not stop it
  // from opening, and it stays in the bytes handed back.
  File exact = png(64, 64);
  exact.resize(262'144, 0);
  auto ok = check(exact, false);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->mime, "image/png");
  EXPECT_EQ(ok->width, 64u);
  EXPECT_EQ(ok->bytes->size(), 262'144u);
  File over = exact;
  over.push_back(0);
  EXPECT_EQ(check(over, false).error(), "O arquivo passa de 256 KB.");
  EXPECT_TRUE(check(over, true)) << "a sticker may take 512 KB";
  // These zeros are no image at all, yet the answer is about size: the size is checked before the
  // content.
  File sticker_over(524'289, 0);
  EXPECT_EQ(check(sticker_over, true).error(), "O arquivo passa de 512 KB.");

  EXPECT_TRUE(check(png(16, 128), false));
  EXPECT_EQ(check(png(15, 100), false).error(), "A imagem precisa ter de 16 a 128 pixels de lado.");
  EXPECT_EQ(check(png(129, 100), false).error(), "A imagem precisa ter de 16 a 128 pixels de lado.");
  EXPECT_TRUE(check(png(320, 320), true));
  EXPECT_EQ(check(encode(solid(20, 20, {}), "bmp"), false).error(), "Use uma imagem PNG, JPEG, GIF ou WebP.");
  // Twelve bytes keep the 8-byte PNG signature, so the type is accepted and opening fails. That is
  // why the text differs from the one for the BMP above.
  File damaged = png(20, 20);
  damaged.resize(12);
  EXPECT_EQ(check(damaged, false).error(), "Não consegui abrir essa imagem.");

  for (auto [file, mime] : {std::pair{jpeg(20, 20), "image/jpeg"}, std::pair{gif(20, 20, frames(2)), "image/gif"},
                            std::pair{animated_webp(20, 20, {{{1, 2, 3}, 40}, {{3, 2, 1}, 40}}), "image/webp"}}) {
    auto checked = check(file, false);
    ASSERT_TRUE(checked) << mime;
    EXPECT_EQ(checked->mime, mime);
  }
}

}  // namespace
}  // namespace tegul::media
