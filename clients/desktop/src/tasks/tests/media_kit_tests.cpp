/*
 * Exercises the picture kit with generated PNG and GIF bytes, checking sizes, single alpha values,
 * frame counts and delays instead of comparing whole pictures. The fixture connects the kit to
 * scripted file dialogs and a clipboard in memory, so a test queues a file or copies pixels before
 * it calls the kit. Previews, viewer pictures and covers are called directly, while picks, pastes
 * and downloads go through plat::rt::testing::run. A pick has two layers: the outer one is empty
 * when the dialog was closed, the inner one holds the picture or an error text.
 */
#include <gtest/gtest.h>

#include "desktop/clipboard.hpp"
#include "desktop/dialogs.hpp"
#include "env.hpp"
#include "fixtures.hpp"
#include "runtime/tests/support.hpp"
#include "tasks/media_kit.hpp"

namespace tegul::tasks {
namespace {

using media::test::File;
using media::test::Rgba;

// Copies by range, so zero bytes inside a picture do not cut the string short.
std::string text_of(const File& file) { return {file.begin(), file.end()}; }

// Rows lie one after another with four bytes per pixel, alpha last. In a 64 wide image, pixel (32,
// 16) is at (16 × 64 + 32) × 4 + 3 = 4227. The cast comes before the multiplication so that the
// offset is computed in size_t. The index is not checked, so x and y must lie inside the image.
std::uint8_t alpha_at(const themes::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  return image.pixels[(std::size_t(y) * image.width + x) * 4 + 3];
}

class MediaKit : public ::testing::Test {
 protected:
  std::shared_ptr<plat::desktop::ScriptedFileDialogs> dialogs = std::make_shared<plat::desktop::ScriptedFileDialogs>();
  std::shared_ptr<plat::desktop::MemoryClipboard> clipboard = std::make_shared<plat::desktop::MemoryClipboard>();
  // Declared after dialogs and clipboard because it is built from them; moved above, it would
  // receive pointers that are not yet initialised. Tests keep both to script answers and read the
  // requests.
  std::shared_ptr<PictureKit> kit = make_media_picture_kit(dialogs, clipboard);
  testing::TempDir dir;

  // Writes the bytes into the temporary folder and returns the path, ready to be queued as a
  // dialog's answer or opened by the viewer.
  std::filesystem::path put(const std::string& name, const File& bytes) {
    testing::write_file(dir / name, text_of(bytes));
    return dir / name;
  }
};

TEST(FitWithin, KeepsProportionsAndEnlargesOnlyWhenAsked) {
  struct Case {
    std::uint32_t w, h, box_w, box_h;
    bool enlarge;
    std::pair<std::uint32_t, std::uint32_t> expected;
  };
  // The smaller of the two side ratios sets the scale, and without enlarge it stops at 1. For 4000
  // × 1000 in 1920 × 1200 the ratios are 0.48 and 1.2, so the result is 1920 × 480. A side never
  // falls below 1: 5000 × 1 in 340 × 340 would be 0.068 high and becomes 1, and a zero width also
  // comes out as 1.
  const Case cases[] = {
      {600, 300, 64, 64, true, {64, 32}},
      {300, 600, 160, 160, true, {80, 160}},
      {20, 10, 44, 44, true, {44, 22}},
      {20, 10, 340, 340, false, {20, 10}},
      {4000, 1000, 1920, 1200, false, {1920, 480}},
      {1000, 2000, 1920, 1200, false, {600, 1200}},
      {5000, 1, 340, 340, false, {340, 1}},
      {0, 7, 10, 10, false, {1, 7}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_within(c.w, c.h, c.box_w, c.box_h, c.enlarge), c.expected) << c.w << "x" << c.h;
  }
}

TEST_F(MediaKit, ArtPreviewsAreCentredOnTransparentSquares) {
  // Art is decoded at most 512 px a side (uploads stop at 320), so a wide
  // sticker of 300 × 150 stands for any 2:1 one.
  const auto sticker = kit->art_preview(text_of(media::test::png(300, 150)), themes::ArtKind::sticker);
  ASSERT_TRUE(sticker) << sticker.error();
  ASSERT_EQ(sticker->small->width, 64u);
  ASSERT_EQ(sticker->large->width, 160u);
  // 64 × 32 from row 16, 160 × 80 from row 40; transparent above and below.
  EXPECT_EQ(alpha_at(*sticker->small, 32, 15), 0);
  // The checks sit on both sides of each edge. The small picture fills rows 16 to 47, since 16 +
  // 32 = 48 is the first clear row below it; the large one fills 40 to 119, which makes 120 clear.
  EXPECT_EQ(alpha_at(*sticker->small, 32, 16), 255);
  EXPECT_EQ(alpha_at(*sticker->small, 32, 47), 255);
  EXPECT_EQ(alpha_at(*sticker->small, 32, 48), 0);
  EXPECT_EQ(alpha_at(*sticker->large, 80, 39), 0);
  EXPECT_EQ(alpha_at(*sticker->large, 80, 40), 255);
  EXPECT_EQ(alpha_at(*sticker->large, 80, 120), 0);

  // A square emoji of 44 needs no margin, so its picture keeps that size instead of being centred
  // on 64 or 160.
  const auto emoji = kit->art_preview(text_of(media::test::png(44, 44)), themes::ArtKind::emoji);
  ASSERT_TRUE(emoji);
  EXPECT_EQ(emoji->small, emoji->large) << "one picture in both places";
  EXPECT_EQ(emoji->small->width, 44u);

  // One side past 512 is enough for a refusal, however short the other is. Oversized pictures and
  // bytes that are no picture at all get the same text.
  for (const File& refused : {media::test::png(513, 10), media::test::png(600, 300), File{'n', 'o', 'p', 'e'}}) {
    const auto art = kit->art_preview(text_of(refused), themes::ArtKind::emoji);
    ASSERT_FALSE(art);
    EXPECT_EQ(art.error(), "Não consegui abrir essa imagem.");
  }
}

TEST_F(MediaKit, AttachmentPreviewsFitTheBoxWithRoundedCornersAndAnimationsOnlyFromSeveralFrames) {
  const auto wide = kit->attachment_preview(text_of(media::test::png(1000, 500)));
  ASSERT_TRUE(wide) << wide.error();
  // Scaled by 340 / 1000, so 500 becomes 170. The reported size and the pixels of the image must
  // agree.
  EXPECT_EQ(std::pair(wide->width, wide->height), std::pair(340u, 170u));
  EXPECT_EQ(std::pair(wide->image->width, wide->image->height), std::pair(340u, 170u));
  EXPECT_EQ(alpha_at(*wide->image, 0, 0), 0) << "the corner is cut";
  EXPECT_EQ(alpha_at(*wide->image, 170, 85), 255);

  const auto small = kit->attachment_preview(text_of(media::test::png(100, 50)));
  ASSERT_TRUE(small);
  EXPECT_EQ(std::pair(small->width, small->height), std::pair(100u, 50u)) << "never enlarged";

  EXPECT_FALSE(kit->attachment_preview("not a picture"));

  // The fixture takes GIF delays in hundredths of a second, so 10 and 20 are expected as 100 and
  // 200 ms.
  const File two = media::test::gif(20, 20, {{{255, 0, 0, 255}, 10}, {{0, 0, 255, 255}, 20}});
  const auto frames = kit->attachment_animation(text_of(two), {});
  ASSERT_TRUE(frames);
  EXPECT_EQ(frames->frames.size(), 2u);
  EXPECT_EQ(frames->delays_ms, (std::vector<std::uint32_t>{100, 200}));
  // A GIF with a single frame gives no animation, so a caller must be ready to show the still
  // preview instead.
  EXPECT_FALSE(kit->attachment_animation(text_of(media::test::gif(20, 20, {{{255, 0, 0, 255}, 10}})), {}));
}

TEST_F(MediaKit, ViewerPicturesAreReadFromTheFileFittedThenWhole) {
  const auto file = put("grande.png", media::test::png(4000, 1000));
  const auto fitted = kit->viewer_image(file, ViewerStage::fitted);
  ASSERT_TRUE(fitted) << fitted.error();
  EXPECT_EQ(std::pair(fitted->image.width, fitted->image.height), std::pair(1920u, 480u));
  // The whole size is reported even for the reduced picture; is_whole is false here because 1920 ×
  // 480 is less than that.
  EXPECT_EQ(std::pair(fitted->whole_width, fitted->whole_height), std::pair(4000u, 1000u));
  EXPECT_FALSE(fitted->is_whole());
  const auto whole = kit->viewer_image(file, ViewerStage::whole);
  ASSERT_TRUE(whole);
  EXPECT_EQ(std::pair(whole->image.width, whole->image.height), std::pair(4000u, 1000u));
  // Small pictures are not enlarged, so the fitted stage already is the whole picture and a second
  // read would bring nothing new.
  const auto kept = kit->viewer_image(put("pequena.png", media::test::png(300, 200)), ViewerStage::fitted);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->is_whole());
  const auto missing = kit->viewer_image(dir / "sumiu.png", ViewerStage::fitted);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Não consegui abrir essa imagem.");
}

TEST_F(MediaKit, ProfileArtIsMadeAtEverySizeTheViewsDraw) {
  const File animated = media::test::gif(300, 100, {{{255, 0, 0, 255}, 10}, {{0, 0, 255, 255}, 10}});
  const auto banner = kit->profile_art(text_of(animated), ProfileArtKind::banner, true, {});
  ASSERT_TRUE(banner) << banner.error();
  ASSERT_EQ(banner->size(), 3u);
  // The source is 3:1 and none of these sizes is, so proportional scaling alone could not produce
  // them. The widest also goes beyond the 300 pixels of the source.
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{320, 80}, {820, 150}, {300, 64}};
  const std::size_t frames[] = {2, 2, 1};  // the last size is always still
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(std::pair((*banner)[i].width, (*banner)[i].height), sizes[i]) << i;
    EXPECT_EQ((*banner)[i].frames.size(), frames[i]) << i;
  }

  // The source still has two frames; the false argument is what reduces the photo to one.
  const auto photo = kit->profile_art(text_of(animated), ProfileArtKind::photo, false, {});
  ASSERT_TRUE(photo) << photo.error();
  ASSERT_EQ(photo->size(), 2u);
  EXPECT_EQ((*photo)[0].width, 72u);
  EXPECT_EQ((*photo)[1].width, 112u);
  EXPECT_EQ((*photo)[1].frames.size(), 1u) << "no animation asked";

  EXPECT_FALSE(kit->profile_art(text_of(media::test::gif(600, 600, {{{1, 2, 3, 255}, 10}, {{4, 5, 6, 255}, 10}})),
                                ProfileArtKind::photo, true, {}))
      << "a photo larger than the largest side is refused";
}

TEST_F(MediaKit, PickedPicturesArePreparedWithAHandleOfTheirOwn) {
  dialogs->answer_open({put("icone.png", media::test::png(300, 300))});
  const auto picked = plat::rt::testing::run(kit->pick_picture("Escolher", {"png"}));
  // Both layers have to hold: the dialog returned a file, and that file could be prepared. The
  // text tells the two failures apart.
  ASSERT_TRUE(picked && *picked) << (picked ? picked->error() : "closed");
  EXPECT_NE((**picked)->id, 0u);
  EXPECT_EQ((**picked)->width, 1024u) << "brought to fit the crop editor";

  // No answer is queued any more, so the dialog counts as closed and the outer layer is empty. The
  // unreadable file below fills the outer layer and fails in the inner one.
  EXPECT_FALSE(plat::rt::testing::run(kit->pick_picture("Escolher", {"png"}))) << "closed dialog: nothing";

  dialogs->answer_open({put("lixo.png", File{'x', 'y', 'z'})});
  const auto refused = plat::rt::testing::run(kit->pick_picture("Escolher", {"png"}));
  ASSERT_TRUE(refused && !*refused);
  EXPECT_EQ(refused->error(), "Não consegui abrir essa imagem. Use um arquivo PNG, JPEG, GIF ou WebP.");
}

TEST_F(MediaKit, PickedProfileArtKeepsAnAnimatedFileAsItWas) {
  const File animated = media::test::gif(120, 120, {{{255, 0, 0, 255}, 10}, {{0, 0, 255, 255}, 30}});
  dialogs->answer_open({put("foto.gif", animated)});
  const auto picked = plat::rt::testing::run(kit->pick_profile_art("Escolher a foto do perfil"));
  ASSERT_TRUE(picked && *picked) << (picked ? picked->error() : "closed");
  const chat::PickedProfileImage& art = **picked;
  ASSERT_TRUE(art.animated());
  // The file is kept byte for byte beside the decoded image, so the animation is not lost through
  // a new encoding.
  EXPECT_EQ(*art.file, animated);
  EXPECT_EQ(art.frame_count, 2u);
  // The delays add up: 10 + 30 hundredths of a second are 400 ms.
  EXPECT_EQ(art.duration_ms, 400u);
  EXPECT_EQ(std::pair(art.width, art.height), std::pair(120u, 120u));
  ASSERT_TRUE(art.image);
  EXPECT_NE(art.image->id, 0u);
  ASSERT_EQ(dialogs->open_requests().size(), 1u);
  EXPECT_EQ(dialogs->open_requests()[0].title, "Escolher a foto do perfil");

  dialogs->answer_open({put("foto.png", media::test::png(64, 64))});
  const auto still = plat::rt::testing::run(kit->pick_profile_art("Escolher a foto do perfil"));
  ASSERT_TRUE(still && *still);
  EXPECT_FALSE((*still)->animated());
}

TEST_F(MediaKit, PastedPictureBecomesOneFile) {
  // Two by two pixels at four bytes each make 16. The clipboard holds bare pixels without a file
  // name, so the kit has to supply one.
  plat::desktop::RgbaImage copied{2, 2, std::vector<std::uint8_t>(16, 200)};
  plat::rt::testing::run(clipboard->set_image(copied));
  const auto files = plat::rt::testing::run(kit->paste_files(chat::UploadLimits{}));
  ASSERT_TRUE(files) << files.error();
  ASSERT_EQ(files->size(), 1u);
  EXPECT_EQ((*files)[0].name, "imagem.png");
}

TEST_F(MediaKit, GifDownloadsGoOnlyToTheGifServiceHosts) {
  // The address is refused with either value of the flag, so media_host does not open the download
  // to other hosts.
  for (bool media_host : {false, true}) {
    const auto fetched = plat::rt::testing::run(kit->gif_fetch("https://example.com/a.gif", 1024, media_host));
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), "endereço não permitido");
  }
}

TEST_F(MediaKit, CoversLandInTheSlotTheyAreMadeFor) {
  const themes::ImageHandle background = media::to_handle(media::test::solid(2000, 1000, {10, 20, 30, 255}));
  for (const auto fit : {theme::BackgroundFit::cover, theme::BackgroundFit::contain}) {
    // A fresh slot for each fit, so the cover made for the first cannot be taken for the second.
    auto slot = std::make_shared<themes::CoverCacheSlot>();
    kit->cover_for_size(background, slot, fit, 1000, 700);
    // The entry is read under the slot's own lock. The guard is declared after the slot, so it
    // lets go before the slot can be destroyed.
    std::lock_guard guard(slot->lock);
    ASSERT_TRUE(slot->entry);
    // The window's 1000 × 700 is rounded to 1024 × 704, both multiples of 64.
    EXPECT_EQ(std::pair(slot->entry->rounded_width, slot->entry->rounded_height), std::pair(1024u, 704u));
    // Cut to the window's shape, or the whole picture inside it.
    const auto made = std::pair(slot->entry->width, slot->entry->height);
    // Cover fills the rounded size exactly. Contain keeps the 2:1 shape of the 2000 × 1000
    // background, so a width of 1024 gives a height of 512.
    EXPECT_EQ(made, fit == theme::BackgroundFit::cover ? std::pair(1024u, 704u) : std::pair(1024u, 512u));
  }
}

}  // namespace
}  // namespace tegul::tasks
