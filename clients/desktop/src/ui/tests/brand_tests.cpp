/*
 * Checks which stored picture file is chosen for a display size, and that the logo and mascot
 * widgets carry the right size and picture. The wanted widths in the cases are 1.9 times the
 * display size, and the first stored width that reaches the wanted one is expected.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tk/testing.hpp"
#include "ui/logo.hpp"
#include "ui/mascot.hpp"

namespace tegul::ui {
namespace {

TEST(BrandPictures, TheStoredSizeIsTheFirstSharpEnough) {
  const std::array<std::uint32_t, 6> product = {64, 96, 128, 192, 256, 384};
  const std::array<std::uint32_t, 5> collection = {64, 96, 128, 192, 256};
  const std::array<std::uint32_t, 2> resting = {256, 480};
  struct Case {
    // A view into the arrays above, which must outlive the cases.
    std::span<const std::uint32_t> stored;
    float size;
    std::uint32_t width;
  };
  for (const Case& c : std::vector<Case>{
           {product, 34, 96},       // 64.6 wanted
           {product, 33.6f, 64},    // 63.84 wanted
           {product, 135, 384},     // 256.5 wanted
           {product, 500, 384},     // nothing is enough: the largest
           {collection, 150, 256},  // no 384 file for the colour collections
           {collection, 10, 64},
           {resting, 240, 480},  // 456 wanted
       })
    EXPECT_EQ(stored_width_for(c.stored, c.size), c.width) << c.size;
}

TEST(BrandPictures, WidgetsTakeTheirSizeAndThePosesAspect) {
  tk::testing::ensure_application();  // reads the pictures' sizes
  const auto logo = logo_image(3, 150).into<int>();
  // The cast is unchecked and relies on the element holding an ImageView; the reference is into
  // `logo`, which therefore stays a named variable.
  const auto& view = static_cast<const tk::widget::ImageView&>(logo.widget());
  EXPECT_EQ(view.width_, tk::Length::fixed(150));
  EXPECT_EQ(view.height_, tk::Length::fixed(150));
  // The picture's own pixels, not the 150 it is shown at.
  EXPECT_EQ(view.handle_.dimensions(), (tk::Size{256, 256}));
  EXPECT_EQ(logo_image(9, 34).into<int>().widget().size().width, tk::Length::fixed(34));  // beyond 6: the product's

  const auto resting = mascot_image(6, 240).into<int>();
  const auto& pose = static_cast<const tk::widget::ImageView&>(resting.widget());
  EXPECT_EQ(pose.width_, tk::Length::fixed(240));
  // The height follows the pose's aspect and is expected as a whole number, since the comparison
  // is exact.
  EXPECT_EQ(pose.height_, tk::Length::fixed(142));  // 240 × 379 / 640 = 142.1
  // 240 wants 456 and 230, used below, wants 437; both land on the 480 file, so the two handles
  // can be compared.
  EXPECT_EQ(pose.handle_.dimensions()->width, 480.0f);
  // The same file always gives the same handle.
  EXPECT_EQ(static_cast<const tk::widget::ImageView&>(mascot_image(6, 230).into<int>().widget()).handle_.id(),
            pose.handle_.id());
}

}  // namespace
}  // namespace tegul::ui
