#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "fixture.hpp"
#include "screens/chat/crop.hpp"
#include "screens/chat/profile.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::signed_in;
using Pixel = std::array<std::uint8_t, 4>;

constexpr Pixel red{255, 0, 0, 255};
constexpr Pixel green{0, 255, 0, 255};
constexpr Pixel blue{0, 0, 255, 255};
constexpr Pixel white{255, 255, 255, 255};

// A picture whose left and right halves (or cells, for a 2 × 2 one) have the
// given colours, row by row.
themes::ImageHandle picture(std::uint32_t width, std::uint32_t height, std::vector<Pixel> cells,
                            std::uint32_t columns) {
  std::vector<std::uint8_t> pixels;
  std::uint32_t rows = static_cast<std::uint32_t>(cells.size()) / columns;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Pixel& p = cells[(y * rows / height) * columns + x * columns / width];
      pixels.insert(pixels.end(), p.begin(), p.end());
    }
  }
  return themes::make_image_handle(width, height, std::move(pixels));
}

Pixel at(const themes::ImageHandle& image, std::uint32_t x, std::uint32_t y) {
  const auto* p = image->pixels.data() + (std::size_t(y) * image->width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

CropEditor editor(std::uint8_t target, themes::ImageHandle image = nullptr) {
  CropEditor c;
  c.target = target;
  c.image = std::move(image);
  return c;
}

TEST(Crop, TheRectangleFitsZoomsAndStaysInsideThePicture) {
  struct Case {
    std::uint8_t target;
    std::uint32_t width, height;
    float zoom, centre_x, centre_y;
    PixelRect rect;
  };
  for (const Case& c : {
           Case{0, 400, 200, 1, 0.5f, 0.5f, {100, 0, 200, 200}},
           Case{0, 400, 200, 2, 0.5f, 0.5f, {150, 50, 100, 100}},
           Case{0, 400, 200, 2, 0.0f, 1.0f, {0, 100, 100, 100}},
           Case{0, 400, 200, 0.25f, 0.9f, 0.5f, {200, 0, 200, 200}},  // never wider than the picture
           Case{5, 600, 600, 1, 0.5f, 0.5f, {0, 200, 600, 200}},
           Case{5, 1200, 300, 1, 0.5f, 0.5f, {150, 0, 900, 300}},
           Case{5, 1200, 300, 3, 2.0f, 0.5f, {900, 100, 300, 100}},
           Case{2, 1, 1, 8, 0.5f, 0.5f, {0, 0, 1, 1}},
       }) {
    CropEditor e = editor(c.target);
    e.zoom = c.zoom;
    e.centre_x = c.centre_x;
    e.centre_y = c.centre_y;
    EXPECT_EQ(crop_rect(e, c.width, c.height), c.rect) << c.width << "x" << c.height << " zoom " << c.zoom;
  }
}

TEST(Crop, ToolsTurnMirrorAndResetThePictureAsShown) {
  // a b / c d
  auto source = picture(2, 2, {red, green, blue, white}, 2);
  CropEditor e = editor(0, source);
  EXPECT_EQ(crop_tooled_image(e), source) << "no tool: the picked picture itself";

  crop_apply_setting(e, 1);  // a quarter to the right: c a / d b
  auto turned = crop_tooled_image(e);
  EXPECT_EQ((std::vector<Pixel>{at(turned, 0, 0), at(turned, 1, 0), at(turned, 0, 1), at(turned, 1, 1)}),
            (std::vector<Pixel>{blue, red, white, green}));

  e = editor(0, source);
  crop_apply_setting(e, 2);  // mirrored: b a / d c
  crop_apply_setting(e, 1);  // then turned right: d b / c a
  auto mirrored = crop_tooled_image(e);
  EXPECT_EQ((std::vector<Pixel>{at(mirrored, 0, 0), at(mirrored, 1, 0), at(mirrored, 0, 1), at(mirrored, 1, 1)}),
            (std::vector<Pixel>{white, green, blue, red}));

  e.zoom = 2;
  e.centre_x = 0.1f;
  e.centre_y = 0.8f;
  crop_apply_setting(e, 3);
  EXPECT_EQ((std::tuple{e.zoom, e.centre_x, e.centre_y}), (std::tuple{2.0f, 0.1f, 0.8f})) << "a flip keeps the choice";
  crop_apply_setting(e, 0);
  EXPECT_EQ((std::tuple{e.zoom, e.centre_x, e.centre_y}), (std::tuple{1.0f, 0.5f, 0.5f}))
      << "a quarter turn starts again from the whole picture, centred";
  e.zoom = 3;
  e.centre_x = 0.1f;
  crop_apply_setting(e, 4);
  EXPECT_EQ(crop_tooled_image(e), source);
  EXPECT_EQ(e.zoom, 1.0f);
  EXPECT_EQ(e.centre_x, 0.5f);
  crop_apply_setting(e, 5);
  EXPECT_EQ(crop_tooled_image(e), source) << "an unknown tool changes nothing";
}

TEST(Crop, ConfirmHandsTheResultToItsTarget) {
  auto halves = picture(400, 200, {red, blue}, 2);
  struct Case {
    std::uint8_t target;
    std::optional<Id> owner;
    ActionTag tag;
  };
  for (const Case& c : {Case{0, std::nullopt, ActionTag::upload_avatar},
                        Case{1, std::nullopt, ActionTag::use_new_server_icon},
                        Case{2, id(50), ActionTag::upload_server_icon}, Case{3, id(70), ActionTag::upload_group_icon},
                        Case{4, id(50), ActionTag::upload_server_avatar}, Case{2, std::nullopt, ActionTag::nothing},
                        Case{9, std::nullopt, ActionTag::nothing}}) {
    ChatState s = signed_in(0);
    s.crop_session = editor(c.target, halves);
    s.crop_session->owner = c.owner;
    s.crop_session->zoom = 2;
    s.crop_session->centre_x = 0.0f;  // the red quarter at the left
    ChatAction a = chat_update(s, ChatMessage{MessageTag::crop_confirm, {}});
    EXPECT_EQ(a.tag, c.tag) << int(c.target);
    EXPECT_FALSE(s.crop_session) << "the editor closes";
    EXPECT_FALSE(s.notice);
    if (a.is_nothing()) continue;
    const auto& result = a.as<CroppedImage>();
    EXPECT_EQ(result.owner, c.target >= 2 ? c.owner : std::nullopt);
    EXPECT_FALSE(result.rect);
    ASSERT_TRUE(result.image);
    EXPECT_EQ(result.image->width, crop_square_side);
    EXPECT_EQ(result.image->height, crop_square_side);
    EXPECT_EQ(at(result.image, 0, 0), red);
    EXPECT_EQ(at(result.image, 255, 255), red) << "only the chosen part of the picture";
  }
}

TEST(Crop, TheBannerKeepsThePictureWithItsRectangle) {
  auto source = picture(300, 600, {red, blue}, 2);
  ChatState s = signed_in(0);
  s.crop_session = editor(5, source);
  ChatAction plain = chat_update(s, ChatMessage{MessageTag::crop_confirm, {}});
  ASSERT_EQ(plain.tag, ActionTag::upload_banner);
  EXPECT_EQ(plain.as<CroppedImage>().image, source);
  EXPECT_EQ(plain.as<CroppedImage>().rect, (PixelRect{0, 250, 300, 100}));

  s.crop_session = editor(5, source);
  chat_update(s, ChatMessage{MessageTag::crop_setting, std::uint8_t{1}});
  ChatAction turned = chat_update(s, ChatMessage{MessageTag::crop_confirm, {}});
  const auto& result = turned.as<CroppedImage>();
  EXPECT_EQ(result.image->width, 600u) << "the rectangle belongs to the turned picture";
  EXPECT_EQ(result.image->height, 300u);
  EXPECT_EQ(result.rect, (PixelRect{0, 50, 600, 200}));
}

TEST(Crop, APickedPhotoGoesThroughTheEditorToItsUpload) {
  ChatState s = signed_in(0);
  PickedProfileImage picked;
  picked.image = picture(100, 300, {green, red, blue}, 1);  // green above red above blue
  apply_picked_avatar(s, picked);
  ASSERT_TRUE(layer_is_open(s, LayerKind::crop_editor));
  chat_update(s, ChatMessage{MessageTag::crop_setting, std::uint8_t{0}});  // now 300 wide: green at the left
  chat_update(s, ChatMessage{MessageTag::crop_zoom, 3.0f});
  chat_update(s, ChatMessage{MessageTag::crop_drag_start, {}});
  chat_update(s, ChatMessage{MessageTag::crop_drag, TwoFloats{-0.5f, 0.0f}});
  chat_update(s, ChatMessage{MessageTag::crop_drag_end, {}});
  ChatAction a = chat_update(s, ChatMessage{MessageTag::crop_confirm, {}});
  EXPECT_FALSE(layer_is_open(s, LayerKind::crop_editor));
  ASSERT_EQ(a.tag, ActionTag::upload_avatar);
  EXPECT_EQ(at(a.as<CroppedImage>().image, 128, 128), green);
}

}  // namespace
}  // namespace tegul::chat
