#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tk/testing.hpp"
#include "ui/crop_view.hpp"

namespace tegul::ui {
namespace {

using Msg = std::string;

TEST(CropView, PercentIsTheDisplayScaleAndTheButtonShowsOnlyWhenZoomedIn) {
  EXPECT_EQ(crop_percent(2, {4000, 3000}, {800, 600}), 40u);  // not the zoom factor
  EXPECT_EQ(crop_percent(1, {4000, 3000}, {800, 600}), 20u);
  EXPECT_EQ(crop_percent(2.5f, {100, 100}, {800, 600}), 250u);  // small pictures are never enlarged to fit
  EXPECT_EQ(crop_percent(1, {100, 100}, {0, 0}), 0u);
  EXPECT_FALSE(crop_zoomed_in(1.0f));
  EXPECT_FALSE(crop_zoomed_in(1.00000005f));
  EXPECT_TRUE(crop_zoomed_in(1.0001f));
  EXPECT_FLOAT_EQ(crop_wheel_lines({tk::ScrollDelta::Unit::Pixels, 0, 120}), 3);
  EXPECT_FLOAT_EQ(crop_wheel_lines({tk::ScrollDelta::Unit::Lines, 2, -1}), -1);
}

// A copy of a quarter of the picture's size is drawn while it holds as many
// pixels as the screen shows, its crop in its own pixels; zoomed in further,
// the whole picture once it is there.
TEST(CropView, DrawsTheWholePictureWhereItsCopyWouldBeEnlarged) {
  const tk::Image copy = tk::Image::from_rgba(1000, 750, std::vector<std::uint8_t>(1000 * 750 * 4, 90));
  const tk::Image whole = tk::Image::from_rgba(4000, 3000, std::vector<std::uint8_t>(4000 * 3000 * 4, 90));
  struct Case {
    const char* name;
    float zoom;
    bool with_whole;
    bool draws_whole;
  };
  const Case cases[] = {{"fitted", 1, true, false},
                        {"zoomed in, the copy still enough", 1.2f, true, false},
                        {"zoomed in past the copy", 4, true, true},
                        {"zoomed in, whole not there yet", 4, false, false}};
  for (const Case& c : cases) {
    media::ZoomPan zoom;
    zoom.zoom = c.zoom;
    const media::ZoomPanRect shown = media::zoom_pan_visible(zoom, 4000, 3000, 800, 600);
    CropPicture picture{copy, 4000, 3000, c.with_whole ? std::optional<tk::Image>(whole) : std::nullopt};
    const CropDrawn drawn = crop_drawn(picture, shown);
    EXPECT_EQ(drawn.image.id(), (c.draws_whole ? whole : copy).id()) << c.name;
    const float scale = c.draws_whole ? 1.0f : 0.25f;
    EXPECT_FLOAT_EQ(drawn.source.width, float(shown.width) * scale) << c.name;
    EXPECT_FLOAT_EQ(drawn.source.x, float(shown.x) * scale) << c.name;
  }
}

// The picture area in an 800 × 600 window, with messages that say what happened.
tk::testing::Harness viewer(media::ZoomPan zoom) {
  CropViewMessages<Msg> on{
      [](tk::Size area, float amount) {
        return "wheel " + std::to_string(amount) + " in " + std::to_string(int(area.width)) + "x" +
               std::to_string(int(area.height));
      },
      "grab", "release",
      [](tk::Point p, tk::Size) { return "move " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }, "fit"};
  CropPicture picture{tk::Image::from_rgba(400, 300, std::vector<std::uint8_t>(400 * 300 * 4, 200)), 400, 300,
                      std::nullopt};
  return tk::testing::for_view<Msg>([=] { return crop_view<Msg>(picture, zoom, on); }, {800, 600});
}

TEST(CropView, PointerEventsBecomeViewerMessages) {
  auto h = viewer({});
  EXPECT_FALSE(h.find_text("100% · Ajustar"));
  EXPECT_TRUE(h.find_text("Roda do mouse dá zoom · arraste para mover"));
  h.scroll({400, 300}, {tk::ScrollDelta::Unit::Pixels, 0, 120});
  h.move_to({410, 300});
  h.press(tk::MouseButton::Left);
  h.release(tk::MouseButton::Left);
  h.move_to({900, 300});  // out of the window: the area is left
  const std::vector<Msg> got = h.take<Msg>();
  const std::vector<Msg> expected = {"wheel 3.000000 in 800x600", "move 410,300", "grab", "release", "release"};
  for (const Msg& m : expected) EXPECT_NE(std::find(got.begin(), got.end(), m), got.end()) << m;
  EXPECT_EQ(h.cursor_shape(h.main()), tk::Interaction::None);
}

TEST(CropView, ZoomedInShowsTheButtonAndAnOpenHand) {
  media::ZoomPan zoomed;
  zoomed.zoom = 2.5f;
  auto h = viewer(zoomed);
  ASSERT_TRUE(h.click_text("250% · Ajustar"));  // 400 × 300 shown at natural size, then 2.5 ×
  EXPECT_EQ(h.take<Msg>().back(), "fit");
  h.move_to({200, 200});
  EXPECT_EQ(h.cursor_shape(h.main()), tk::Interaction::Grab);
  media::ZoomPan held;
  held.dragging = true;  // a held press at zoom 1 shows the closed hand although nothing pans
  auto g = viewer(held);
  g.move_to({200, 200});
  EXPECT_EQ(g.cursor_shape(g.main()), tk::Interaction::Grabbing);
}

}  // namespace
}  // namespace tegul::ui
