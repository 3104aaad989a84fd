/*
 * Checks the crop editor from a picked image to the upload action. An editor is put in the state,
 * directly or through apply_picked_avatar, and messages to chat_update then turn, zoom and drag
 * the picture until crop_confirm closes the editor and returns the image with a rectangle. The
 * pixels are not cut here: the action carries the whole picture, turned if a tool was used, and
 * the rectangle is measured in that picture. Coloured cells let a test see which way it was
 * turned.
 */
#include <gtest/gtest.h>

#include <array>

#include "fixture.hpp"
#include "media/crop.hpp"
#include "screens/chat/pickers/crop.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::signed_in;
using Pixel = std::array<std::uint8_t, 4>;

constexpr Pixel red{255, 0, 0, 255};
constexpr Pixel green{0, 255, 0, 255};
constexpr Pixel blue{0, 0, 255, 255};

// A picture whose left and right halves (or cells, for a 2 × 2 one) have the
// given colours, row by row.
themes::ImageHandle picture(std::uint32_t width, std::uint32_t height, std::vector<Pixel> cells,
                            std::uint32_t columns) {
  std::vector<std::uint8_t> pixels;
  std::uint32_t rows = static_cast<std::uint32_t>(cells.size()) / columns;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Integer division maps a pixel to its cell. For 400 wide and 2 columns, x 199 gives 398 /
      // 400 = 0 and x 200 gives 400 / 400 = 1, so the colour changes exactly in the middle. The
      // number of cells must be a multiple of the columns.
      const Pixel& p = cells[(y * rows / height) * columns + x * columns / width];
      pixels.insert(pixels.end(), p.begin(), p.end());
    }
  }
  return themes::make_image_handle(width, height, std::move(pixels));
}

Pixel at(const themes::ImageHandle& image, std::uint32_t x, std::uint32_t y) {
  // Pixels lie row by row with four bytes each: in a picture 300 wide, (10, 10) starts at byte (10
  // * 300 + 10) * 4 = 12040. The coordinates must lie inside the picture.
  const auto* p = image->pixels.data() + (std::size_t(y) * image->width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

CropEditor editor(media::CropKind kind, themes::ImageHandle image, std::optional<Id> owner = std::nullopt) {
  return media::crop_session_new(std::move(image), {kind, owner});
}

// At zoom 2 the largest square of a 400 by 200 picture, 200 on a side, shrinks to 100, and centred
// it starts at (200 - 50, 100 - 50) = (150, 50). The last case is a server icon without an owner:
// there is nowhere to send it, so no action results, but the editor closes all the same.
TEST(Crop, ConfirmHandsThePictureAndItsSquareToTheTarget) {
  auto halves = picture(400, 200, {red, blue}, 2);
  using media::CropKind;
  struct Case {
    CropKind kind;
    std::optional<Id> owner;
    ActionTag tag;
  };
  for (const Case& c : {Case{CropKind::profile_photo, std::nullopt, ActionTag::upload_avatar},
                        Case{CropKind::new_server_icon, std::nullopt, ActionTag::use_new_server_icon},
                        Case{CropKind::server_icon, id(50), ActionTag::upload_server_icon},
                        Case{CropKind::group_photo, id(70), ActionTag::upload_group_icon},
                        Case{CropKind::server_photo, id(50), ActionTag::upload_server_avatar},
                        Case{CropKind::server_icon, std::nullopt, ActionTag::nothing}}) {
    ChatState s = signed_in(0);
    s.crop_session = editor(c.kind, halves, c.owner);
    chat_update(s, ChatMessage{MessageTag::crop_zoom, 2.0f});
    ChatAction a = chat_update(s, ChatMessage{MessageTag::crop_confirm, {}});
    EXPECT_EQ(a.tag, c.tag) << int(c.kind);
    EXPECT_FALSE(s.crop_session) << "the editor closes";
    // An empty action carries no CroppedImage to read.
    if (a.is_nothing()) continue;
    const auto& result = a.as<CroppedImage>();
    EXPECT_EQ(result.owner, c.owner);
    EXPECT_EQ(result.image, halves) << "no tool: the picked picture itself";
    EXPECT_EQ(result.rect, (PixelRect{150, 50, 100, 100}));
  }
}

// The banner is three times as wide as high. In 300 by 600 that gives 300 by 100, starting at (600
// - 100) / 2 = 250; after a quarter turn the picture is 600 by 300, so it becomes 600 by 200,
// starting at 50.
TEST(Crop, TheBannerKeepsThePictureWithItsRectangle) {
  auto source = picture(300, 600, {red, blue}, 2);
  ChatState s = signed_in(0);
  s.crop_session = editor(media::CropKind::banner, source);
  ChatAction plain = chat_update(s, ChatMessage{MessageTag::crop_confirm, {}});
  ASSERT_EQ(plain.tag, ActionTag::upload_banner);
  EXPECT_EQ(plain.as<CroppedImage>().image, source);
  EXPECT_EQ(plain.as<CroppedImage>().rect, (PixelRect{0, 250, 300, 100}));

  s.crop_session = editor(media::CropKind::banner, source);
  chat_update(s, ChatMessage{MessageTag::crop_setting, std::uint8_t{1}});
  chat_update(s, ChatMessage{MessageTag::crop_setting, std::uint8_t{9}});  // no such tool: nothing
  ChatAction turned = chat_update(s, ChatMessage{MessageTag::crop_confirm, {}});
  const auto& result = turned.as<CroppedImage>();
  EXPECT_EQ(result.image->width, 600u) << "the rectangle belongs to the turned picture";
  EXPECT_EQ(result.image->height, 300u);
  EXPECT_EQ(result.rect, (PixelRect{0, 50, 600, 200}));
}

TEST(Crop, APickedPhotoGoesThroughTheEditorToItsUpload) {
  ChatState s = signed_in(0);
  for (auto tag : {MessageTag::crop_drag_start, MessageTag::crop_drag_end, MessageTag::crop_confirm}) {
    EXPECT_TRUE(chat_update(s, ChatMessage{tag, {}}).is_nothing()) << "no editor open";
  }
  PickedProfileImage picked;
  picked.image = picture(100, 300, {green, red, blue}, 1);  // green above red above blue
  apply_picked_avatar(s, picked);
  ASSERT_TRUE(layer_is_open(s, LayerKind::crop_editor));
  chat_update(s, ChatMessage{MessageTag::crop_setting, std::uint8_t{0}});  // now 300 wide: green at the left
  chat_update(s, ChatMessage{MessageTag::crop_zoom, 3.0f});
  chat_update(s, ChatMessage{MessageTag::crop_drag, TwoFloats{0, 0}});  // not pressed: nothing
  chat_update(s, ChatMessage{MessageTag::crop_drag_start, {}});
  chat_update(s, ChatMessage{MessageTag::crop_drag, TwoFloats{100, 100}});
  // The press carries no position, so the two moves give the path: 2000 to the right and none
  // downwards. That is far more than the picture can follow, so the rectangle must stop at the
  // left edge.
  chat_update(s, ChatMessage{MessageTag::crop_drag, TwoFloats{2100, 100}});  // the picture follows to the right
  chat_update(s, ChatMessage{MessageTag::crop_drag_end, {}});
  EXPECT_FALSE(s.crop_session->pressed);
  ChatAction a = chat_update(s, ChatMessage{MessageTag::crop_confirm, {}});
  EXPECT_FALSE(layer_is_open(s, LayerKind::crop_editor));
  ASSERT_EQ(a.tag, ActionTag::upload_avatar);
  const auto& result = a.as<CroppedImage>();
  // The turned picture is 100 high, and at zoom 3 the square is about 33 on a side. x is 0 at the
  // edge, while y stays near the middle, with 34 rows above and 33 below.
  EXPECT_EQ(result.rect, (PixelRect{0, 34, 33, 33})) << "dragged as far left as it goes";
  // Green fills the left third of the turned picture; a turn the other way would have put blue
  // here.
  EXPECT_EQ(at(result.image, 10, 10), green);
}

}  // namespace
}  // namespace tegul::chat
