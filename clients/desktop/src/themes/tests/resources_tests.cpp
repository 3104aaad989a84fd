#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "themes/resources.hpp"

namespace tegul::themes {
namespace {

bool is_png(std::string_view bytes) { return bytes.starts_with("\x89PNG\r\n\x1a\n"); }

TEST(BuiltInPictures, MascotPosesInAscendingWidth) {
  const auto& poses = mascot_handles();
  ASSERT_EQ(poses.size(), 8u);
  const std::size_t counts[] = {4, 3, 3, 3, 3, 3, 2, 2};
  std::set<std::uint64_t> ids;
  for (std::size_t p = 0; p < poses.size(); ++p) {
    ASSERT_EQ(poses[p].size(), counts[p]) << p;
    for (std::size_t i = 0; i < poses[p].size(); ++i) {
      EXPECT_TRUE(is_png(poses[p][i].bytes)) << p;
      if (i > 0) {
        EXPECT_GT(poses[p][i].width, poses[p][i - 1].width);
      }
      ids.insert(poses[p][i].id);
    }
  }
  EXPECT_EQ(ids.size(), 23u);
  EXPECT_EQ(poses[7][1].width, 540u);
  EXPECT_EQ(&mascot_handles(), &poses);
  EXPECT_EQ(mascot_handles()[0][0].id, poses[0][0].id);
}

TEST(BuiltInPictures, LogoCollectionsBuildApart) {
  const auto& mare = logo_handles(2);
  ASSERT_EQ(mare.size(), 5u);
  EXPECT_EQ(mare.front().width, 64u);
  EXPECT_EQ(mare.back().width, 256u);
  const auto& tegul = logo_handles(0);
  ASSERT_EQ(tegul.size(), 6u);
  EXPECT_EQ(tegul.back().width, 384u);
  EXPECT_EQ(logo_handles(9).front().id, tegul.front().id);  // above 6 counts as 0
  EXPECT_NE(logo_handles(1).front().bytes, tegul.front().bytes);
  for (std::uint8_t c = 0; c < 7; ++c) {
    for (const EncodedImage& logo : logo_handles(c)) EXPECT_TRUE(is_png(logo.bytes));
    // Six small icons after the logos, each its own square picture.
    const auto& icons = icon_handles(c);
    ASSERT_EQ(icons.size(), 6u);
    for (const EncodedImage& icon : icons) {
      const QImage decoded = QImage::fromData(QByteArray::fromRawData(icon.bytes.data(), qsizetype(icon.bytes.size())));
      EXPECT_EQ(decoded.width(), int(icon.width)) << int(c);
      EXPECT_EQ(decoded.height(), int(icon.width)) << int(c);
    }
    EXPECT_EQ(icons.front().width, 16u);
    EXPECT_EQ(icons.back().width, 48u);
  }
  EXPECT_EQ(icon_handles(7).front().id, icon_handles(0).front().id);
  EXPECT_NE(icon_handles(1).front().bytes, icon_handles(0).front().bytes);
}

// Decoded at each call, to the same picture each time.
TEST(BuiltInPictures, BackdropDecodesToTheSamePictureEachTime) {
  const auto backdrop = login_backdrop_picture();
  ASSERT_TRUE(backdrop);
  EXPECT_EQ(backdrop->width, 1672u);
  EXPECT_EQ(backdrop->height, 941u);
  EXPECT_EQ(backdrop->pixels.size(), 6'293'408u);
  const auto again = login_backdrop_picture();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pixels, backdrop->pixels);
}

TEST(BuiltInValues, PreviewFramesAndPlaceholder) {
  const PreviewTestFrames& frames = preview_test_frames(9, 28);
  ASSERT_EQ(frames.first->pixels.size(), 9u * 28u * 4u);
  std::size_t dark = 0;
  for (std::size_t i = 0; i < frames.first->pixels.size(); i += 4) dark += frames.first->pixels[i] == 30;
  EXPECT_EQ(dark, 84u);
  EXPECT_EQ(frames.second->pixels[6 * 4], 200);
  EXPECT_EQ(&preview_test_frames(1920, 1080), &frames);  // the first size stays

  ImageHandle a = frame_placeholder(), b = frame_placeholder();
  EXPECT_EQ(a->id, b->id);
  EXPECT_EQ(a->pixels, (std::vector<std::uint8_t>{10, 12, 14, 255, 10, 12, 14, 255, 10, 12, 14, 255, 10, 12, 14, 255}));
}

ArtId art_id(int n) {
  ArtId id{};
  id[15] = static_cast<std::uint8_t>(n);
  id[14] = static_cast<std::uint8_t>(n >> 8);
  return id;
}

TEST(ArtCacheTest, RowsAndBudgets) {
  art_cache_clear();
  ArtPictures pictures{make_image_handle(1, 1, {1, 2, 3, 4}), make_image_handle(1, 1, {1, 2, 3, 4})};
  art_cache_put(ArtKind::sticker, art_id(1), pictures);
  EXPECT_TRUE(art_cache_contains(ArtKind::sticker, art_id(1)));
  EXPECT_FALSE(art_cache_contains(ArtKind::emoji, art_id(1)));
  EXPECT_EQ(art_cache_get(ArtKind::sticker, art_id(1))->large->id, pictures.large->id);
  // 16 MiB at 118,784 bytes a sticker keeps 141.
  for (int i = 2; i <= 150; ++i) art_cache_put(ArtKind::sticker, art_id(i), pictures);
  art_cache_touch_and_trim(ArtKind::sticker, {art_id(1)});
  EXPECT_EQ(art_cache_size(ArtKind::sticker), 141u);
  EXPECT_TRUE(art_cache_contains(ArtKind::sticker, art_id(1)));
  EXPECT_FALSE(art_cache_contains(ArtKind::sticker, art_id(2)));
  // 6 MiB at 7,744 bytes an emoji keeps 812.
  for (int i = 0; i < 900; ++i) art_cache_put(ArtKind::emoji, art_id(i), pictures);
  art_cache_touch_and_trim(ArtKind::emoji, {});
  EXPECT_EQ(art_cache_size(ArtKind::emoji), 812u);
  art_cache_evict(ArtKind::emoji, art_id(899));
  EXPECT_FALSE(art_cache_contains(ArtKind::emoji, art_id(899)));
  art_cache_clear();
  EXPECT_EQ(art_cache_size(ArtKind::emoji) + art_cache_size(ArtKind::sticker), 0u);
}

TEST(QrCodeMemo, SameNameSamePicture) {
  // Names of this run alone: the memo outlives a test, and a repeated run
  // must not find its names there already.
  static int run = 0;
  const std::string ana = "ana" + std::to_string(run), beto = "beto" + std::to_string(run);
  ++run;
  int drawn = 0;
  auto draw = [&](std::string_view) {
    ++drawn;
    return make_image_handle(1, 1, {0, 0, 0, 255});
  };
  ImageHandle first = qr_code_memo(ana, draw);
  EXPECT_EQ(qr_code_memo(ana, draw)->id, first->id);
  EXPECT_EQ(drawn, 1);
  qr_code_memo(beto, draw);
  EXPECT_NE(qr_code_memo(ana, draw)->id, first->id);
  EXPECT_EQ(drawn, 3);
}

// The process's one receiver, taken the first time a test asks for it, after
// two events were sent that must wait for it in order.
struct TakenReceiver {
  std::optional<DesktopEventReceiver> receiver;
  std::vector<std::uint8_t> waiting;
};
TakenReceiver& taken_receiver() {
  static TakenReceiver taken = [] {
    desktop_event_send(2);
    std::thread([] { desktop_event_send(0); }).join();
    TakenReceiver t{take_desktop_event_receiver(), {}};
    while (t.receiver) {
      auto e = t.receiver->try_recv();
      if (!e) break;
      t.waiting.push_back(*e);
    }
    return t;
  }();
  return taken;
}

TEST(DesktopEvents, KeptInOrderUntilTakenOnce) {
  TakenReceiver& taken = taken_receiver();
  ASSERT_TRUE(taken.receiver);
  EXPECT_EQ(taken.waiting, (std::vector<std::uint8_t>{2, 0}));
  EXPECT_FALSE(take_desktop_event_receiver());
  std::thread later([] { desktop_event_send(4); });
  EXPECT_EQ(taken.receiver->recv(), 4);
  later.join();
  EXPECT_EQ(taken.receiver->try_recv(), std::nullopt);
}

}  // namespace
}  // namespace tegul::themes
