// The light renderer through the harness: backgrounds, gradients, clipping,
// images, transparency and redrawing only what changed.

#include <QBuffer>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "render.hpp"
#include "runtime.hpp"
#include "text_system.hpp"
#include "underlay.hpp"
#include "tk/quiet_backend.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;
using Msg = int;

struct Scene {
  int version = 0;
};

Application<Scene, Msg> scene(std::function<Element<Msg>(const Scene&, WindowId)> view, int windows = 1,
                              std::optional<Appearance> look = {}) {
  Application<Scene, Msg> app;
  app.boot = [windows] {
    std::vector<Task<Msg>> opens;
    for (int i = 0; i < windows; ++i) opens.push_back(window::open({.size = {200, 100}}).discard<Msg>());
    return std::pair{Scene{}, Task<Msg>::batch(std::move(opens))};
  };
  app.update = [](Scene& s, Msg m) {
    s.version = m;
    return Task<Msg>();
  };
  app.view = [view](Scene& s, WindowId id) { return view(s, id); };
  if (look) app.style = [look](const Scene&, const Theme&) { return *look; };
  return app;
}

Element<Msg> filled(Background bg, Radius r = {}) {
  return container<Msg>(space(Length::fill(), Length::fill()))
      .width(Length::fill())
      .height(Length::fill())
      .style([bg, r](const Theme&, ContainerStatus) {
        ContainerStyle s;
        s.background = bg;
        s.border.radius = r;
        return s;
      });
}

void expect_color(Color got, Color want, float tolerance = 0.03f) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
  EXPECT_NEAR(got.a, want.a, tolerance);
}

const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};

TEST(Render, GradientAngleRunsClockwiseFromUp) {
  struct Case {
    float angle;
    Point first, second;  // where each stop's colour shows
  };
  const float pi = 3.14159265f;
  const Case cases[] = {
      {0, {100, 98}, {100, 1}},          // bottom to top
      {pi / 2, {1, 50}, {198, 50}},      // left to right
      {pi, {100, 1}, {100, 98}},         // top to bottom
      {2.2f, {1, 1}, {198, 98}},         // top left to bottom right, as message bubbles use it
  };
  for (const auto& c : cases) {
    Gradient g(c.angle);
    g.add_stop(0, red).add_stop(1, blue);
    tk::testing::Harness h(scene([g](const Scene&, WindowId) { return filled(g); }));
    Color a = h.pixel(h.main(), c.first), b = h.pixel(h.main(), c.second);
    EXPECT_GT(a.r, 0.85f) << c.angle;
    EXPECT_GT(b.b, 0.85f) << c.angle;
  }
  // Stops beyond the eighth, or outside 0..1, are ignored.
  Gradient many(0);
  for (int i = 0; i < 10; ++i) many.add_stop(i / 10.f, red);
  many.add_stop(1.5f, blue);
  EXPECT_TRUE(many.stops[7]);
  EXPECT_EQ(std::count_if(many.stops.begin(), many.stops.end(), [](auto& s) { return s.has_value(); }), 8);
}

TEST(Render, ColoursFromHexText) {
  EXPECT_EQ(Color::parse("#ff8a55"), Color::rgb8(0xff, 0x8a, 0x55));
  EXPECT_EQ(Color::parse("#FFF"), Color::white());
  EXPECT_EQ(Color::parse("#00000080"), Color::rgb8(0, 0, 0, 128 / 255.f));
  for (const char* bad : std::initializer_list<const char*>{"", "ff8a55", "#ff8a5", "#ff8a5g", "#ff8a55001", nullptr})
    EXPECT_FALSE(Color::parse(bad)) << (bad ? bad : "null");
  // A theme with a see-through background still derives readable colours.
  Theme overlay("overlay", {Color::transparent(), Color::white(), Color::rgb8(255, 122, 69), Color::rgb8(68, 199, 149),
                            Color::rgb8(240, 180, 41), Color::rgb8(255, 93, 93)});
  EXPECT_TRUE(overlay.extended().is_dark);
  EXPECT_EQ(overlay.extended().primary.base.color, Color::rgb8(255, 122, 69));
}

TEST(Render, RoundedClipAndContainerBorder) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) {
    return container<Msg>(filled(red)).width(Length::fill()).height(Length::fill()).clip(true).style([](const Theme&, ContainerStatus) {
      ContainerStyle s;
      s.border = {blue, 0, Radius(30)};
      return s;
    });
  }));
  ASSERT_TRUE(h.save_png(h.main(), tk::testing::output_path("rounded_clip.png")));
  expect_color(h.pixel(h.main(), {100, 50}), red);
  expect_color(h.pixel(h.main(), {1, 1}), Theme::dark().palette().background);

  // With a border the content stops inside it, its corners rounded less by
  // the border's width: what fills the box leaves the border whole.
  tk::testing::Harness bordered(scene([](const Scene&, WindowId) {
    return container<Msg>(filled(red)).width(Length::fill()).height(Length::fill()).clip(true).style([](const Theme&, ContainerStatus) {
      ContainerStyle s;
      s.border = {blue, 3, Radius(30)};
      return s;
    });
  }));
  ASSERT_TRUE(bordered.save_png(bordered.main(), tk::testing::output_path("rounded_clip_bordered.png")));
  const tk::Size size = bordered.settings(bordered.main()).size;
  for (const Point at : {Point{size.width / 2, size.height - 1.5f}, Point{1.5f, size.height / 2}, Point{size.width / 2, 1.5f}}) {
    SCOPED_TRACE(::testing::Message() << at.x << ", " << at.y);
    expect_color(bordered.pixel(bordered.main(), at), blue);
  }
  expect_color(bordered.pixel(bordered.main(), {size.width / 2, size.height / 2}), red);
}

TEST(Render, BlurredShadowFadesOutward) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) {
    auto card = container<Msg>(space(Length::fixed(80), Length::fixed(30))).style([](const Theme&, ContainerStatus) {
      ContainerStyle s;
      s.background = Color::white();
      s.border.radius = Radius(4, 20, 20, 20);
      s.shadow = {Color::black().with_alpha(0.55f), 0, 10, 24};
      return s;
    });
    return container<Msg>(card).width(Length::fill()).height(Length::fill()).center().style([](const Theme&, ContainerStatus) {
      ContainerStyle s;
      s.background = Color::rgb8(200, 200, 200);
      return s;
    });
  }));
  ASSERT_TRUE(h.save_png(h.main(), tk::testing::output_path("shadow.png")));
  // Below the card the shadow darkens the ground, less and less further out.
  float near = h.pixel(h.main(), {100, 72}).r, far = h.pixel(h.main(), {100, 90}).r;
  float ground = 200 / 255.f;
  EXPECT_LT(near, far);
  EXPECT_LT(far, ground + 0.01f);
  EXPECT_NEAR(h.pixel(h.main(), {5, 5}).r, ground, 0.01f);
}

TEST(Render, ImagesDrawByIdAndLightCopiesReuseThePixels) {
  // The light copy below measures the picture before any harness exists.
  tk::testing::ensure_application();
  std::vector<std::uint8_t> green(4 * 4 * 4);
  for (std::size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
  Image rgba = Image::from_rgba(4, 4, green);
  QImage q(8, 8, QImage::Format_ARGB32);
  q.fill(Qt::blue);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  q.save(&buf, "PNG");
  Image encoded = Image::from_bytes({png.begin(), png.end()});
  Image light = encoded.light_copy();

  EXPECT_LT(rgba.id(), encoded.id());
  EXPECT_EQ(light.id(), encoded.id());
  // Pixels that keep an id of their own are the same picture however often they are wrapped.
  auto kept = std::make_shared<const std::vector<std::uint8_t>>(green);
  const std::uint64_t kept_id = next_image_id();
  EXPECT_EQ(Image::from_shared_rgba(4, 4, kept, kept_id).id(), kept_id);
  EXPECT_EQ(Image::from_shared_rgba(4, 4, kept, kept_id), Image::from_shared_rgba(4, 4, kept, kept_id));
  EXPECT_EQ(Image::from_shared_rgba(4, 4, kept, kept_id).dimensions(), (Size{4, 4}));
  EXPECT_NE(Image::from_shared_rgba(5, 4, kept, kept_id).id(), kept_id) << "pixels of the wrong size are no picture";
  EXPECT_TRUE(light.is_light());
  EXPECT_EQ(encoded.dimensions(), (Size{8, 8}));

  Image never_drawn = Image::from_bytes({png.begin(), png.end()}).light_copy();
  tk::testing::Harness h(scene([&](const Scene& s, WindowId) -> Element<Msg> {
    auto pictures = row<Msg>({image(rgba).width(Length::fixed(50)).height(Length::fixed(50)),
                              image(s.version == 0 ? encoded : light).width(Length::fixed(50)).height(Length::fixed(50)),
                              image(never_drawn).width(Length::fixed(50)).height(Length::fixed(50))});
    return mouse_area<Msg>(container<Msg>(pictures).width(Length::fill()).height(Length::fill())).on_press(1);
  }));
  expect_color(h.pixel(h.main(), {25, 25}), {0, 1, 0, 1});
  expect_color(h.pixel(h.main(), {75, 25}), blue);  // decoded off the UI thread, then drawn
  expect_color(h.pixel(h.main(), {125, 25}), Theme::dark().palette().background);
  h.click({190, 90});
  ASSERT_EQ(h.take<Msg>(), std::vector<Msg>{1});
  // The light copy has no pixels of its own: it draws what the renderer holds for its id.
  expect_color(h.pixel(h.main(), {75, 25}), blue);
}

TEST(Render, OpaquePicturesAreReadInPlaceAndOutliveTheirHandle) {
  render::ImageCache cache([](std::function<void()> f) { f(); }, {});
  std::vector<std::uint8_t> opaque(4 * 4 * 4, 255), seen(4 * 4 * 4, 255);
  for (std::size_t i = 3; i < seen.size(); i += 8) seen[i] = 128;  // half the pixels half transparent
  std::optional<Image> wall = Image::from_rgba(4, 4, opaque);
  const Image glass = Image::from_rgba(4, 4, seen);
  const Image light = wall->light_copy();
  const QImage* in_place = cache.get(*wall);
  ASSERT_TRUE(in_place);
  EXPECT_EQ(in_place->constBits(), wall->bytes().data());  // no copy of an opaque picture
  const QImage* converted = cache.get(glass);
  ASSERT_TRUE(converted);
  EXPECT_NE(converted->constBits(), glass.bytes().data());
  EXPECT_EQ(converted->format(), QImage::Format_ARGB32_Premultiplied);
  // A picture its maker says is opaque is taken at its word, unlooked at.
  const Image frame = Image::from_opaque_rgba(4, 4, std::make_shared<const std::vector<std::uint8_t>>(seen));
  const QImage* as_said = cache.get(frame);
  ASSERT_TRUE(as_said);
  EXPECT_EQ(as_said->constBits(), frame.bytes().data());
  EXPECT_EQ(as_said->format(), QImage::Format_RGBX8888);
  EXPECT_FALSE(Image::from_opaque_rgba(4, 3, std::make_shared<const std::vector<std::uint8_t>>(seen)).known_opaque())
      << "a buffer of the wrong length gives the empty, see-through image";
  // The renderer keeps the pixels alive for as long as it keeps the picture.
  wall.reset();
  const QImage* kept = cache.get(light);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->pixelColor(2, 2), QColor(255, 255, 255));
}

// Draws its bounds in one colour, scaled about its top-left corner, in a
// half-transparent layer: the facilities animated pop-ups draw with.
class Shrunk final : public Widget {
 public:
  Lengths size() const override { return {Length::fill(), Length::fill()}; }
  Size layout(Tree&, const Limits& l, const LayoutContext&) const override { return l.max; }
  void draw(const Tree&, Painter& p, const Theme&, const InheritedStyle&, Layout layout, Cursor,
            const Rect&) const override {
    Rect b = layout.bounds();
    p.with_layer(b.expand(60), [&] {
      p.with_transform(Transformation::scale_about(0.5f, b.position()), [&] { p.fill_quad(Quad{b}, red); });
    }, 0.5f);
  }
};

TEST(Render, TransformsAndLayers) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) { return Element<Msg>(std::make_shared<Shrunk>()); }, 1,
                               Appearance{Color::black(), Color::white()}));
  expect_color(h.pixel(h.main(), {50, 25}), {0.5f, 0, 0, 1});
  expect_color(h.pixel(h.main(), {150, 75}), Color::black());
}

TEST(Render, ColourEmojiAndFractionalSizes) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> {
    return column<Msg>({text("\U0001F600\U0001F44D\U0001F3FD").size(44),
                        text("\U0001F469\u200D\U0001F4BB \U0001F1E7\U0001F1F7 \u2764\uFE0F (c) \u00A9 Привет こんにちは").size(22),
                        text("small 10.5").size(10.5f), text("small 11").size(11)});
  }));
  ASSERT_TRUE(h.save_png(h.main(), tk::testing::output_path("emoji.png")));
  auto emoji = h.find_text("\U0001F600\U0001F44D\U0001F3FD");
  ASSERT_TRUE(emoji);
  EXPECT_FLOAT_EQ(emoji->height, 44 * 1.3f);
  // Somewhere in the glyphs there is colour, not just the grey of text.
  bool coloured = false;
  for (float x = emoji->x; x < emoji->right() && !coloured; x += 2)
    for (float y = emoji->y; y < emoji->bottom() && !coloured; y += 2) {
      Color c = h.pixel(h.main(), {x, y});
      coloured = std::abs(c.r - c.b) > 0.3f;
    }
  EXPECT_TRUE(coloured);
  // Fractional sizes are kept, not rounded to whole pixels.
  auto width_at = [](float size) {
    return layout_text({"a sample line of text", {}, size}, infinite).size().width;
  };
  EXPECT_LT(width_at(10.5f), width_at(11));
  EXPECT_LT(width_at(10), width_at(10.5f));
}

// Characters that no installed font has (on many computers whole scripts,
// such as Devanagari or Adlam here) are drawn as empty boxes, not a crash.
TEST(Render, CharactersNoFontHasAreDrawnAsBoxes) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> {
    return column<Msg>({text("Oi \U000F0000\U000F0001 fim").size(15), text("\u0928\u092E\u0938\u094D\u0924\u0947 \U0001E900\U0001E901").size(16.9f)});
  }));
  auto shown = h.find_text("Oi \U000F0000\U000F0001 fim");
  ASSERT_TRUE(shown);
  EXPECT_GT(shown->width, 0);
  EXPECT_TRUE(h.save_png(h.main(), tk::testing::output_path("no-font.png")));
}

// A tab reaches the same stop at every size, fractional ones included
// (those are shaped on a finer grid).
TEST(Render, ATabReachesTheSameStopAtAnySize) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> { return text("x"); }));
  const auto after_tab = [](float size) {
    return layout_text({"\tx", {}, size}, infinite).size().width - layout_text({"x", {}, size}, infinite).size().width;
  };
  const float whole = after_tab(13);
  EXPECT_GT(whole, 40);
  for (float size : {14.5f, 16.9f, 13.25f}) EXPECT_NEAR(after_tab(size), whole, 1.5f) << size;
}

// A paragraph shaped in an earlier frame is given again for the same text,
// looks and width only, and what is kept of paragraphs off screen stays
// within bounds of count and memory.
TEST(Render, ParagraphsKeptAcrossFramesAreGivenOnlyForTheSameTextAndLooks) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> { return text("x"); }));
  TextSystem& system = *text_system();
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) system.trim();
  };
  struct Shape {
    std::string text = "Ana Souza \U0001F44D 12:30, e uma linha que quebra";
    Font font;
    float size = 15, line_height = 1.3f, scale = 1, width = 120;
    Alignment align = Alignment::Start;
    Wrapping wrapping = Wrapping::Word;
  };
  const auto shape = [&](const Shape& s) {
    std::vector<Span> spans{Span(s.text)};
    ParagraphSpec spec;
    spec.spans = spans;
    spec.content_hash = hash_spans(spans);
    spec.font = s.font;
    spec.size = s.size;
    spec.line_height = s.line_height;
    spec.scale = s.scale;
    spec.align_x = s.align;
    spec.wrapping = s.wrapping;
    return system.shape(spec, s.width);
  };
  const Paragraph first = shape({});
  ASSERT_GT(first.line_count(), 1u);
  frames(5);
  const std::uint64_t shaped = system.work().paragraphs;
  EXPECT_EQ(shape({}).shaped(), first.shaped()) << "the same paragraph, some frames later";
  EXPECT_EQ(system.work().paragraphs, shaped) << "and not shaped again";

  const std::pair<const char*, std::function<void(Shape&)>> changes[] = {
      {"text", [](Shape& s) { s.text += "!"; }},
      {"family", [](Shape& s) { s.font = Font::named("DejaVu Serif"); }},
      {"weight", [](Shape& s) { s.font = Font::bold(); }},
      {"monospace", [](Shape& s) { s.font = Font::mono(); }},
      {"size", [](Shape& s) { s.size = 15.5f; }},
      {"line height", [](Shape& s) { s.line_height = 1.5f; }},
      {"width", [](Shape& s) { s.width = 90; }},
      {"text scale", [](Shape& s) { s.scale = 1.25f; }},
      {"alignment", [](Shape& s) { s.align = Alignment::Center; }},
      {"wrapping", [](Shape& s) { s.wrapping = Wrapping::None; }},
  };
  for (const auto& [what, change] : changes) {
    Shape s;
    change(s);
    const Paragraph other = shape(s);
    EXPECT_NE(other.shaped(), first.shaped()) << what;
    EXPECT_NE(other.fingerprint(), first.fingerprint()) << what;
    frames(3);
  }
  // The default font changing: the same spec now means another font.
  const Font font = default_font();
  const float size = default_text_size();
  set_default_font(Font{font.family, Weight::Bold, font.monospace}, size);
  const Paragraph bold = shape({});
  set_default_font(font, size);
  EXPECT_NE(bold.shaped(), first.shaped()) << "text settings";
  EXPECT_GT(bold.line(0).width, first.line(0).width) << "text settings";

  // Thousands of names in one frame all stay through the next; later only
  // a bounded number of them does.
  for (int i = 0; i < 3000; ++i) shape({.text = "Pessoa " + std::to_string(i), .wrapping = Wrapping::None});
  system.trim();
  EXPECT_GE(system.cached(), 3000u) << "used in the frame just ended";
  frames(2);
  EXPECT_LT(system.cached(), 1500u);
  // Long texts are bounded by the memory they hold before their count.
  for (int i = 0; i < 200; ++i) shape({.text = std::string(20000, char('a' + i % 26)) + std::to_string(i)});
  frames(3);
  EXPECT_LT(system.cached(), 10u);
}

// An emoji made of several characters (joined by U+200D, asked for as emoji
// with U+FE0F, given a skin tone, or a keycap) is one picture as wide as a
// single emoji, alone or amid other text.
TEST(Render, JoinedEmojiAreOnePicture) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> { return text("x"); }));
  const float one = layout_text({"\U0001F600", {}, 40}, infinite).size().width;
  ASSERT_GT(one, 20);
  const char* sequences[] = {
      "\U0001F469\u200D\u2764\uFE0F\u200D\U0001F468",                          // couple with heart
      "\U0001F469\u200D\u2764\uFE0F\u200D\U0001F48B\u200D\U0001F468",          // kiss
      "\U0001F9D1\U0001F3FB\u200D\u2764\uFE0F\u200D\U0001F48B\u200D\U0001F9D1\U0001F3FF",  // kiss, skin tones
      "\u2764\uFE0F\u200D\U0001F525",                                          // heart on fire
      "\u2764\uFE0F\u200D\U0001FA79",                                          // mending heart
      "\U0001F3F3\uFE0F\u200D\U0001F308",                                      // rainbow flag
      "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466",            // family
      "\U0001F44D\U0001F3FD",                                                   // thumbs up, medium tone
      "\u270C\U0001F3FD",                                                       // victory hand, text by default
      "\u261D\U0001F3FF",                                                       // index pointing up
      "\U0001F3C3\u200D\u2640\uFE0F",                                          // woman running
      "#\uFE0F\u20E3",                                                          // keycap
      "\u2764\uFE0F",                                                           // red heart
  };
  for (const char* emoji : sequences) {
    SCOPED_TRACE(emoji);
    const Paragraph alone = layout_text({emoji, {}, 40}, infinite);
    EXPECT_NEAR(alone.size().width, one, 2);
    const float amid = layout_text({std::string("a") + emoji + "b", {}, 40}, infinite).size().width;
    const float around = layout_text({"ab", {}, 40}, infinite).size().width;
    EXPECT_NEAR(amid - around, one, 3);
  }
}

TEST(Render, TransparentWindowBackground) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) { return Element<Msg>(text("overlay")); }, 1,
                               Appearance{Color::transparent(), Color::white()}));
  EXPECT_FLOAT_EQ(h.pixel(h.main(), {190, 90}).a, 0);
}

TEST(Render, OnlyWindowsWhoseDrawingChangedArePresented) {
  tk::testing::Harness h(scene([](const Scene& s, WindowId id) -> Element<Msg> {
    if (id.value == 1)
      return column<Msg>({text("version " + std::to_string(s.version)), button<Msg>(text("bump")).on_press(1)});
    return text("static");
  }, 2));
  h.frame();
  auto ids = h.windows();
  int a = h.presents(ids[0]), b = h.presents(ids[1]);
  EXPECT_EQ(a, 1);
  ASSERT_TRUE(h.click_text("bump", ids[0]));
  h.move_to({190, 90}, ids[0]);
  h.frame();
  EXPECT_GT(h.presents(ids[0]), a);
  EXPECT_EQ(h.presents(ids[1]), b);
  h.frame();  // nothing changed at all
  EXPECT_EQ(h.presents(ids[1]), b);
}

// ---- the renderer's own caches and layers ----

TEST(Render, BlurredShadowsAreRenderedOnceAndStretched) {
  tk::testing::ensure_application();
  render::ShadowCache cache;
  QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  Shadow s{Color::black().with_alpha(0.5f), 0, 4, 24};
  // Boxes larger than their corners and blur share one nine-patch.
  for (float w : {200.f, 220.f, 260.f}) cache.draw(p, QRectF(50, 50, w, 150), Radius(12), s);
  EXPECT_EQ(cache.rendered(), 1u);
  // A smaller box, a new blur or colour each make their own once.
  cache.draw(p, QRectF(10, 10, 30, 30), Radius(12), s);
  cache.draw(p, QRectF(10, 10, 30, 30), Radius(12), s);
  cache.draw(p, QRectF(50, 50, 200, 150), Radius(12), Shadow{Color::black().with_alpha(0.5f), 0, 4, 9});
  cache.draw(p, QRectF(50, 50, 200, 150), Radius(12), Shadow{Color{1, 0, 0, 0.5f}, 0, 4, 24});
  EXPECT_EQ(cache.rendered(), 4u);
}

TEST(Render, AStretchedShadowMatchesOneRenderedAtItsSize) {
  tk::testing::ensure_application();
  // The nine-patch drawn for a large box against the same shadow of a
  // box just too small to stretch (rendered whole): same profile at the edge.
  auto column_at = [](QRectF box, float y_from_box_bottom) {
    render::ShadowCache cache;
    QImage img(500, 400, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    cache.draw(p, box, Radius(10), Shadow{Color::black(), 0, 0, 20});
    p.end();
    return qRed(img.pixel(int(box.center().x()), int(box.bottom() + y_from_box_bottom)));
  };
  for (float dy : {2.f, 10.f, 20.f}) {
    int stretched = column_at(QRectF(50, 50, 400, 200), dy);
    int whole = column_at(QRectF(50, 50, 50, 200), dy);  // too narrow: rendered whole
    EXPECT_NEAR(stretched, whole, 3) << dy;
  }
  // The blur fades: darker near the box than further out.
  EXPECT_LT(column_at(QRectF(50, 50, 400, 200), 2), column_at(QRectF(50, 50, 400, 200), 20));
}

// Two overlapping red boxes drawn inside one half-transparent layer.
class Overlapping final : public Widget {
 public:
  Size layout(Tree&, const Limits& l, const LayoutContext&) const override { return l.max; }
  void draw(const Tree&, Painter& p, const Theme&, const InheritedStyle&, Layout, Cursor, const Rect&) const override {
    p.with_layer({0, 0, 200, 100}, [&] {
      p.fill_quad(Quad{{0, 0, 120, 100}}, red);
      p.fill_quad(Quad{{80, 0, 120, 100}}, red);
    }, 0.5f);
  }
};

TEST(Render, LayersBlendTheirContentOnceAsAGroup) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) { return Element<Msg>(std::make_shared<Overlapping>()); }, 1,
                               Appearance{Color::black(), Color::white()}));
  Color single = h.pixel(h.main(), {40, 50}), both = h.pixel(h.main(), {100, 50});
  expect_color(single, {0.5f, 0, 0, 1});
  expect_color(both, single);  // not darker or redder where they overlap
}

TEST(Render, PicturesAreKeptAtTheirDisplaySizeWithRoundedCorners) {
  tk::testing::ensure_application();
  std::vector<std::uint8_t> px(8 * 8 * 4, 255);
  Image img = Image::from_rgba(8, 8, px);
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  DisplayList list;
  ImageDraw how;
  how.radius = Radius(20);
  list.draw_image(img, {10, 10, 80, 80}, how);
  QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
  for (int frame = 0; frame < 3; ++frame) {
    target.fill(Qt::black);
    QPainter p(&target);
    renderer.draw(list, p);
  }
  EXPECT_EQ(renderer.images().variants(), 1u);  // made once, reused by every frame
  EXPECT_EQ(qRed(target.pixel(50, 50)), 255);
  EXPECT_EQ(qRed(target.pixel(11, 11)), 0);  // outside the rounded corner
  EXPECT_EQ(qRed(target.pixel(50, 11)), 255);
  // Another size is another copy; copies no longer drawn go after a while
  // (an animation's frames are drawn in turn and come back).
  DisplayList other;
  other.draw_image(img, {0, 0, 40, 40}, how);
  QPainter p(&target);
  renderer.draw(other, p);
  EXPECT_EQ(renderer.images().variants(), 2u);
  for (int frame = 0; frame < 30; ++frame) {
    renderer.trim();
    renderer.draw(other, p);
  }
  EXPECT_EQ(renderer.images().variants(), 2u) << "kept for a while";
  for (int frame = 0; frame < 70; ++frame) {
    renderer.trim();
    renderer.draw(other, p);
  }
  EXPECT_EQ(renderer.images().variants(), 1u);
}

// A picture read in place whose pixels nothing else keeps (a video frame its
// tile has replaced, the last frames of a call that ended) goes with its
// copies as soon as a frame is drawn without it; one its owner still keeps
// (an animation's frame, drawn again in turn) stays a while.
TEST(Render, AFrameNoOneKeepsGoesAtTheNextFrameWithItsCopies) {
  tk::testing::ensure_application();
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  auto freed = std::make_shared<bool>(false);
  auto pixels = std::shared_ptr<const std::vector<std::uint8_t>>(
      new std::vector<std::uint8_t>(40 * 30 * 4, 255), [freed](const std::vector<std::uint8_t>* p) {
        *freed = true;
        delete p;
      });
  std::optional<Image> frame = Image::from_shared_rgba(40, 30, std::move(pixels));
  Image kept = Image::from_rgba(40, 30, std::vector<std::uint8_t>(40 * 30 * 4, 255));
  QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&target);
  {
    DisplayList both;
    ImageDraw rounded;  // drawn with rounded corners: a copy at that size
    rounded.radius = Radius(6);
    both.draw_image(*frame, {0, 0, 80, 60}, rounded);
    both.draw_image(kept, {0, 0, 80, 60}, rounded);
    renderer.draw(both, p);
    renderer.trim();
  }
  EXPECT_EQ(renderer.images().size(), 2u);
  EXPECT_EQ(renderer.images().variants(), 2u);
  frame.reset();  // its tile moved on to the next frame
  EXPECT_FALSE(*freed) << "the renderer still has it";
  renderer.draw(DisplayList{}, p);
  renderer.trim();
  EXPECT_TRUE(*freed) << "the frame's pixels were let go";
  EXPECT_EQ(renderer.images().size(), 1u) << "the kept picture stays";
  EXPECT_EQ(renderer.images().variants(), 1u);
}

// A video frame fitted to its tile is copied as it comes, at whole pixels;
// a picture with rounded corners, or one with transparency, still gets its
// copy at that size.
TEST(Render, AnOpaquePictureAtItsDisplaySizeIsDrawnWithoutACopy) {
  tk::testing::ensure_application();
  Image frame = Image::from_rgba(40, 30, std::vector<std::uint8_t>(40 * 30 * 4, 255));
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  DisplayList list;
  list.draw_image(frame, {10.4f, 10.4f, 40, 30}, ImageDraw{});
  QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::black);
  QPainter p(&target);
  renderer.draw(list, p);
  EXPECT_EQ(renderer.images().variants(), 0u);
  EXPECT_EQ(qRed(target.pixel(10, 10)), 255) << "at the nearest whole pixel";
  EXPECT_EQ(qRed(target.pixel(50, 25)), 0);
  DisplayList rounded;
  ImageDraw how;
  how.radius = Radius(8);
  rounded.draw_image(frame, {10, 10, 40, 30}, how);
  renderer.draw(rounded, p);
  EXPECT_EQ(renderer.images().variants(), 1u);
}

// An opaque frame at its display size is written straight into a window
// kept in premultiplied pixels: it lands exactly where the painter draws it
// into a window it cannot write so (plain ARGB), cut by clips whose edges
// lie between pixels, and for a part of the window drawn again.
TEST(Render, AnOpaqueFrameWrittenStraightMatchesThePaintersDrawing) {
  tk::testing::ensure_application();
  std::vector<std::uint8_t> px(40 * 30 * 4, 255);
  for (std::size_t i = 0; i < px.size(); i += 4) px[i] = std::uint8_t(i / 4 % 40 * 6), px[i + 1] = std::uint8_t(i / 160 * 8);
  const Image frame = Image::from_rgba(40, 30, px);
  for (const float edge : {0.3f, 0.5f, 0.7f}) {
    SCOPED_TRACE(edge);
    DisplayList list;
    list.fill_quad(Quad{{0, 0, 100, 100}}, Color::rgb8(0x20, 0x30, 0x40));
    list.with_clip({14 + edge, 12 - edge, 30, 24 + 2 * edge}, [&] {
      list.with_clip({10, 15 + edge, 60, 60}, [&] { list.draw_image(frame, {10 + edge, 10.4f, 40, 30}, ImageDraw{}); });
    });
    for (const std::optional<Rect> part : {std::optional<Rect>{}, std::optional<Rect>{Rect{12, 14, 20, 20}}}) {
      QImage written(100, 100, QImage::Format_ARGB32_Premultiplied), painted(100, 100, QImage::Format_ARGB32);
      for (QImage* target : {&written, &painted}) {
        render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
        target->fill(Qt::black);
        QPainter p(target);
        p.setRenderHint(QPainter::Antialiasing);
        if (part) renderer.repaint_rects(list, p, {*part}, Color::black());
        else renderer.draw(list, p);
      }
      int differ = 0;
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) differ += written.pixel(x, y) != painted.pixel(x, y);
      EXPECT_EQ(differ, 0) << (part ? "a part drawn again" : "drawn whole");
    }
  }
}

// A picture reduced to its display size keeps whether it is opaque: an
// opaque one with square corners, cropped on whole pixels, is copied onto
// the window rather than blended, and lands on the pixels its blend would
// give, between pixels and under a clip too.
TEST(Render, AnOpaquePicturesCopyAtItsDisplaySizeLandsAsItsBlendWould) {
  tk::testing::ensure_application();
  std::vector<std::uint8_t> px(80 * 60 * 4, 255);
  for (std::size_t i = 0; i < px.size(); i += 4) px[i] = std::uint8_t(i / 4 % 80 * 3), px[i + 1] = std::uint8_t(i / 320 * 4);
  std::vector<std::uint8_t> clear = px;
  clear[3] = 128;
  struct Case {
    const char* what;
    Image image;
    Radius radius;
    std::optional<Rect> source;
    bool opaque;
  };
  const Case cases[] = {
      {"opaque", Image::from_rgba(80, 60, px), {}, {}, true},
      {"cropped on whole pixels", Image::from_rgba(80, 60, px), {}, Rect{8, 6, 64, 48}, true},
      {"cropped between pixels", Image::from_rgba(80, 60, px), {}, Rect{8.5f, 6, 64, 48}, false},
      {"rounded corners", Image::from_rgba(80, 60, px), Radius(6), {}, false},
      {"with transparency", Image::from_rgba(80, 60, clear), {}, {}, false},
  };
  for (const Case& c : cases) {
    for (const float edge : {0.f, 0.3f, 0.5f, 0.7f}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(edge));
      ImageDraw how;
      how.radius = c.radius;
      how.source = c.source;
      const QRectF bounds(10 + edge, 12.4f, 30, 22);
      const QRectF clip(14 + edge, 11, 40, 20 + edge);
      DisplayList list;
      list.fill_quad(Quad{{0, 0, 100, 100}}, Color::rgb8(0x20, 0x30, 0x40));
      list.with_clip({float(clip.x()), float(clip.y()), float(clip.width()), float(clip.height())}, [&] {
        list.draw_image(c.image, {float(bounds.x()), float(bounds.y()), 30, 22}, how);
      });
      render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
      QImage drawn(100, 100, QImage::Format_ARGB32_Premultiplied);
      {
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.draw(list, p);
      }
      bool opaque = !c.opaque;
      const QImage* copy = renderer.images().at_size(c.image, QSize(30, 22), how, 1, &opaque);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(opaque, c.opaque);
      EXPECT_EQ(copy->format(), QImage::Format_ARGB32_Premultiplied);
      // The copy as the painter blends it.
      QImage blended(100, 100, QImage::Format_ARGB32_Premultiplied);
      blended.fill(QColor(0x20, 0x30, 0x40));
      {
        QPainter p(&blended);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(clip);
        p.drawImage(bounds.topLeft(), *copy);
      }
      int differ = 0;
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) differ += drawn.pixel(x, y) != blended.pixel(x, y);
      EXPECT_EQ(differ, 0);
    }
  }
}

// A photograph's copy at its display size that is far larger than the
// caches (most of a window) is written into the window past them, and
// lands on the pixels the painter's blend of it would give: between pixels,
// partly off the window, under a clip between pixels, and in a part of the
// window drawn again.
TEST(Render, APhotographsLargeCopyWrittenPastTheCachesLandsAsItsBlendWould) {
  tk::testing::ensure_application();
  constexpr int width = 2000, height = 1400;
  std::vector<std::uint8_t> px(std::size_t(width) * height * 4, 255);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* at = &px[(std::size_t(y) * width + x) * 4];
      at[0] = std::uint8_t(x * 7), at[1] = std::uint8_t(y * 5), at[2] = std::uint8_t(x + y);
    }
  const Image photo = Image::from_rgba(width, height, px);
  const QSize shown(900, 640);  // under half the picture: drawn from its copy
  struct Case {
    QPointF at;
    std::optional<Rect> part;
  };
  const Case cases[] = {
      {{10.3, 12.5}, {}},
      {{-20.5, -7.5}, {}},
      {{33.7, 0.5}, Rect{100, 50, 400, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x()) + "," + std::to_string(c.at.y()) + (c.part ? " in a part" : ""));
    const QRectF clip(14.3, -3, 850.4, 600.6);
    DisplayList list;
    list.fill_quad(Quad{{0, 0, 1000, 700}}, Color::rgb8(0x20, 0x30, 0x40));
    list.with_clip({float(clip.x()), float(clip.y()), float(clip.width()), float(clip.height())}, [&] {
      list.draw_image(photo, {float(c.at.x()), float(c.at.y()), float(shown.width()), float(shown.height())},
                      ImageDraw{});
    });
    render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    QImage drawn(1000, 700, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(QColor(0x20, 0x30, 0x40));
    {
      QPainter p(&drawn);
      p.setRenderHint(QPainter::Antialiasing);
      if (c.part) renderer.repaint_rects(list, p, {*c.part}, Color::black());
      else renderer.draw(list, p);
    }
    EXPECT_EQ(renderer.written_past_caches(), 1u);
    bool opaque = false;
    const QImage* copy = renderer.images().at_size(photo, shown, ImageDraw{}, 1, &opaque);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(opaque);
    QImage blended(1000, 700, QImage::Format_ARGB32_Premultiplied);
    blended.fill(QColor(0x20, 0x30, 0x40));
    {
      QPainter p(&blended);
      p.setRenderHint(QPainter::Antialiasing);
      p.setClipRect(clip);
      if (c.part) p.setClipRect(QRectF(c.part->x, c.part->y, c.part->width, c.part->height), Qt::IntersectClip);
      p.drawImage(c.at, *copy);
    }
    int differ = 0;
    for (int y = 0; y < 700; ++y)
      for (int x = 0; x < 1000; ++x) differ += drawn.pixel(x, y) != blended.pixel(x, y);
    EXPECT_EQ(differ, 0);
  }
}

// Many colours, so that a pixel drawn wrong over them shows.
QImage noisy(int width, int height) {
  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x + y) % 256));
  return out;
}

// A clip's box as the renderer lays it on the window's pixels: its edges
// rounded to the nearest pixel, as the painter rounds a rectangle clip's.
QRectF on_whole_pixels(Rect r) {
  const int left = qRound(r.x), top = qRound(r.y), right = qRound(r.x + r.width), bottom = qRound(r.y + r.height);
  return QRectF(left, top, right - left, bottom - top);
}

// A box's shapes (its fill, then its border band) as the painter draws them
// straight, in the clip (rounded when given a radius) on whole pixels.
void paint_box_shapes(QImage& into, Rect bounds, Radius radius, float border, Color fill, Color edge, bool snap,
                      std::optional<Rect> clip, Radius clip_radius = {}) {
  render::PathCache paths;
  QPainter p(&into);
  p.setRenderHint(QPainter::Antialiasing);
  if (clip) {
    const QRectF c = on_whole_pixels(*clip);
    if (clip_radius.is_zero()) p.setClipRect(c);
    else p.setClipPath(paths.rounded(c.size(), clip_radius).translated(c.topLeft()));
  }
  const QRectF r(bounds.x, bounds.y, bounds.width, bounds.height);
  const QRectF at = snap ? QRectF(std::round(r.x()), std::round(r.y()), std::round(r.right()) - std::round(r.x()),
                                  std::round(r.bottom()) - std::round(r.y()))
                         : r;
  p.setPen(Qt::NoPen);
  p.translate(at.topLeft());
  if (fill.a > 0) p.fillPath(paths.rounded(at.size(), radius), render::to_qcolor(fill));
  if (border > 0) p.fillPath(paths.ring(at.size(), radius, border), render::to_qcolor(edge));
}

int differing(const QImage& a, const QImage& b) {
  int differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
  return differ;
}

// The window drawn whole, with the part painted red and then drawn again
// over it by the renderer alone.
QImage part_drawn_again(render::Renderer& renderer, const DisplayList& list, const QImage& whole, const Rect& part,
                        Color background) {
  QImage drawn = whole.copy();
  {
    QPainter p(&drawn);
    p.fillRect(QRectF(part.x, part.y, part.width, part.height), Qt::red);
  }
  QPainter p(&drawn);
  p.setRenderHint(QPainter::Antialiasing);
  renderer.repaint_rects(list, p, {part}, background);
  return drawn;
}

// The list drawn by the renderer over `under` a first, a second and a third
// time (its kept pictures made the second) shows `expected` each time.
void expect_drawn_thrice_as(render::Renderer& renderer, const DisplayList& list, const QImage& under,
                            const QImage& expected) {
  for (const char* time : {"first", "second", "third"}) {
    SCOPED_TRACE(time);
    QImage drawn = under.copy();
    {
      QPainter p(&drawn);
      p.setRenderHint(QPainter::Antialiasing);
      renderer.draw(list, p);
    }
    EXPECT_EQ(differing(drawn, expected), 0);
  }
}

// A large box with rounded corners is drawn in pieces: its middle and the
// bands of its border between the corners as rectangles, each corner shaped
// over its own pixels, then copied from its kept pictures. The pixels are
// those of the box's shapes drawn whole, as the painter draws them, over
// what lies under it, whatever its corners, border and colours, where a
// clip cuts it and where it lies between pixels (drawn as shapes then).
TEST(Render, ALargeRoundedBoxDrawnInPiecesMatchesItsShapesDrawnWhole) {
  tk::testing::ensure_application();
  const Color fill = Color::rgb8(0xf2, 0xf3, 0xf5), edge = Color::rgb8(0x8a, 0x8c, 0x94);
  struct Case {
    const char* what;
    Rect bounds;
    Radius radius;
    float border;
    Color fill, edge;
    std::optional<Rect> clip;
  };
  const Case cases[] = {
      {"a panel", {20, 16, 300, 220}, Radius(16), 1, fill, edge, {}},
      {"a wide border", {20, 16, 300, 220}, Radius(12), 3, fill, edge, {}},
      {"no border", {20, 16, 300, 220}, Radius(13), 0, fill, edge, {}},
      {"corners of their own", {20, 16, 300, 220}, Radius{4, 20, 0, 9}, 2, fill, edge, {}},
      {"a border wider than the corners", {20, 16, 300, 220}, Radius(2), 6, fill, edge, {}},
      {"see-through", {20, 16, 300, 220}, Radius(10), 2, Color{0.2f, 0.4f, 0.9f, 0.5f}, Color{0, 0, 0, 0.3f}, {}},
      {"a clip across a corner", {20, 16, 300, 220}, Radius(16), 1, fill, edge, Rect{250, 4, 90, 60}},
      {"a clip inside", {20, 16, 300, 220}, Radius(16), 1, fill, edge, Rect{60, 60, 100, 80}},
      {"between pixels", {20.4f, 16.7f, 300, 220}, Radius(16), 1, fill, edge, {}},
  };
  // One after the other on one renderer, as boxes of one size that differ.
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Quad quad{c.bounds, {c.edge, c.border, c.radius}, {}};
    DisplayList list;
    if (c.clip) list.with_clip(*c.clip, [&] { list.fill_quad(quad, c.fill); });
    else list.fill_quad(quad, c.fill);
    const QImage under = noisy(360, 260);
    QImage shapes = under.copy();
    paint_box_shapes(shapes, c.bounds, c.radius, c.border, c.fill, c.edge, true, c.clip);
    // The third time its corners are copied from their kept pictures.
    expect_drawn_thrice_as(renderer, list, under, shapes);
  }
}

// A wide box hardly taller than its two corners (a row of a list drawn as a
// card) is drawn in pieces as well, once its corners leave a line between
// them: its corners are copied from kept pictures rather than the box
// traced whole. The pixels are those of its shapes drawn whole, whether
// drawn so or, with no line between the corners, as shapes.
TEST(Render, ALowWideRoundedBoxIsDrawnInPiecesOnceItsCornersLeaveALineBetween) {
  tk::testing::ensure_application();
  const Color fill = Color::rgb8(0xf2, 0xf3, 0xf5), edge = Color::rgb8(0x8a, 0x8c, 0x94);
  struct Case {
    const char* what;
    float height;
    Radius radius;
    float border;
    bool in_pieces;
  };
  // A corner's piece is as tall as its radius and a pixel (13 for 12).
  const Case cases[] = {
      {"a row card", 38, Radius(12), 1, true},
      {"a line between the corners", 27, Radius(12), 1, true},
      {"corners of their own", 30, Radius{4, 12, 0, 8}, 2, true},
      {"no line between the corners", 26, Radius(12), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    const Rect bounds{20, 16, 640, c.height};
    DisplayList list;
    list.fill_quad(Quad{bounds, {edge, c.border, c.radius}, {}}, fill);
    const QImage under = noisy(700, 80);
    QImage shapes = under.copy();
    paint_box_shapes(shapes, bounds, c.radius, c.border, fill, edge, true, {});
    expect_drawn_thrice_as(renderer, list, under, shapes);
    EXPECT_EQ(renderer.shapes().size() > 0, c.in_pieces);
  }
}

// Painted over in several rectangles at once (the band of a dimmed backdrop
// around a dialog's panel), a large rounded box is drawn in pieces too,
// each pixel once: the pixels are those of its shapes drawn whole in each
// rectangle, and its corners are copied from their kept pictures rather
// than the box traced whole.
TEST(Render, ALargeRoundedBoxPaintedOverInSeveralRectanglesIsDrawnInPieces) {
  tk::testing::ensure_application();
  const Color fill = Color::rgb8(0x10, 0x11, 0x14), edge = Color::rgb8(0x3a, 0x3c, 0x44);
  struct Case {
    const char* what;
    Radius radius;
    float border;
    std::vector<Rect> rects;
  };
  // Around the box (20, 16, 300 x 220), clear of its middle.
  const std::vector<Rect> band{{0, 0, 360, 30}, {0, 226, 360, 34}, {0, 30, 36, 196}, {304, 30, 56, 196}};
  const Case cases[] = {
      {"a panel", Radius(14), 1, band},
      {"corners of their own", Radius{4, 20, 0, 9}, 2, band},
      {"two corners only", Radius(14), 1, {{0, 0, 360, 24}, {300, 24, 60, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    const Rect bounds{20, 16, 300, 220};
    DisplayList list;
    list.fill_quad(Quad{bounds, {edge, c.border, c.radius}, {}}, fill);
    const QImage under = noisy(360, 260);
    QImage expected = under.copy();
    for (const Rect& r : c.rects) paint_box_shapes(expected, bounds, c.radius, c.border, fill, edge, true, r);
    for (const char* time : {"first", "second", "third"}) {
      SCOPED_TRACE(time);
      QImage drawn = under.copy();
      {
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.paint_over(list, p, c.rects, 0);
      }
      EXPECT_EQ(differing(drawn, expected), 0);
    }
    EXPECT_GT(renderer.shapes().size(), 0u);
  }
}

// Small rounded boxes are copied from pictures of their shapes kept from
// the second time they are drawn. The pixels are those of the shapes drawn
// straight, over what lies under them, the first time, the second and
// after, however the box before differed (its colours, corners, border or
// size), where a clip cuts it, and where it is drawn as shapes (between
// pixels, in a rounded clip).
TEST(Render, SmallRoundedBoxesCopiedFromTheirKeptShapesMatchTheShapesDrawnStraight) {
  tk::testing::ensure_application();
  const Color fill = Color::rgb8(0xf2, 0xf3, 0xf5), edge = Color::rgb8(0x8a, 0x8c, 0x94);
  struct Case {
    const char* what;
    Rect bounds;
    Radius radius;
    float border;
    Color fill, edge;
    bool snap = true;
    std::optional<Rect> clip = {};
    Radius clip_radius = {};
  };
  // One after the other on one renderer: each differs from the one before
  // in one thing only.
  const Case cases[] = {
      {"a button", {20, 16, 30, 30}, Radius(10), 1, fill, edge},
      {"another fill", {20, 16, 30, 30}, Radius(10), 1, Color::rgb8(0x30, 0x60, 0xd0), edge},
      {"another edge", {20, 16, 30, 30}, Radius(10), 1, Color::rgb8(0x30, 0x60, 0xd0), Color::rgb8(0xd0, 0x20, 0x20)},
      {"other corners", {20, 16, 30, 30}, Radius(6), 1, Color::rgb8(0x30, 0x60, 0xd0), Color::rgb8(0xd0, 0x20, 0x20)},
      {"a wider border", {20, 16, 30, 30}, Radius(6), 2, Color::rgb8(0x30, 0x60, 0xd0), Color::rgb8(0xd0, 0x20, 0x20)},
      {"corners of their own", {20, 16, 30, 30}, Radius{4, 10, 0, 8}, 2, fill, edge},
      {"another size", {20, 16, 31, 30}, Radius{4, 10, 0, 8}, 2, fill, edge},
      {"see-through", {20, 16, 31, 30}, Radius(10), 1, Color{0.2f, 0.4f, 0.9f, 0.3f}, Color{0, 0, 0, 0.2f}},
      {"no border", {20, 16, 31, 30}, Radius(10), 0, Color{0.2f, 0.4f, 0.9f, 0.3f}, edge},
      {"a border alone", {20, 16, 31, 30}, Radius(10), 1, Color{}, edge},
      {"a tab", {12, 20, 82.5f, 28}, Radius(13), 1, fill, edge},
      {"a clip across it", {20, 16, 30, 30}, Radius(10), 1, fill, edge, true, Rect{10, 10, 27, 60}},
      {"between pixels", {20.4f, 16.7f, 30, 30}, Radius(10), 1, fill, edge, false},
      {"in a rounded clip across it", {20, 16, 30, 30}, Radius(10), 1, fill, edge, true, Rect{26, 12, 40, 40},
       Radius(12)},
  };
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Quad quad{c.bounds, {c.edge, c.border, c.radius}, {}, c.snap};
    DisplayList list;
    if (c.clip) list.with_clip(*c.clip, [&] { list.fill_quad(quad, c.fill); }, c.clip_radius);
    else list.fill_quad(quad, c.fill);
    const QImage under = noisy(120, 80);
    QImage shapes = under.copy();
    paint_box_shapes(shapes, c.bounds, c.radius, c.border, c.fill, c.edge, c.snap, c.clip, c.clip_radius);
    expect_drawn_thrice_as(renderer, list, under, shapes);
  }
  // The boxes on whole pixels in clips of rectangles were copied.
  EXPECT_GE(renderer.shapes().size(), 12u);
}

// A rounded box between pixels (a scroll bar's see-through thumb, whose
// straight fill the painter spreads over its threads row by row) is copied
// from pictures of its shape made at its place within a pixel, in a clip of
// rectangles and in a rounded clip where it lies clear of the clip's corners
// and edges. Where the clip's edge cuts a pixel of it, it is drawn as a
// shape. The pixels are those of the shape drawn straight each time.
TEST(Render, RoundedBoxesBetweenPixelsAreCopiedWhereTheClipsLetThemThroughWhole) {
  tk::testing::ensure_application();
  const Color thumb{0.1f, 0.1f, 0.15f, 0.28f}, edge = Color::rgb8(0x8a, 0x8c, 0x94);
  struct Case {
    const char* what;
    Rect bounds;
    float border;
    std::optional<Rect> clip;
    Radius clip_radius;
    bool copied;
  };
  const Case cases[] = {
      {"a thumb between pixels", {40.7f, 10.1f, 10, 57.2f}, 0, {}, {}, true},
      {"with a border", {40.7f, 10.1f, 10, 57.2f}, 1, {}, {}, true},
      {"cut by a clip of a rectangle between pixels", {40.7f, 10.1f, 10, 57.2f}, 0, Rect{20.4f, 30.6f, 25.3f, 60}, {},
       true},
      {"in a rounded clip, clear of its corners", {40.7f, 20.1f, 10, 40.2f}, 0, Rect{20, 8, 80, 70}, Radius(12), true},
      {"on whole pixels in a rounded clip", {41, 20, 10, 40}, 0, Rect{20, 8, 80, 70}, Radius(12), true},
      {"across a rounded clip's corner", {22.5f, 9.5f, 10, 40}, 0, Rect{20, 8, 80, 70}, Radius(12), false},
      {"cut by a rounded clip's edge between pixels", {40.7f, 20.1f, 10, 40.2f}, 0, Rect{20, 8, 30.4f, 70},
       Radius(12), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    const Quad quad{c.bounds, {edge, c.border, Radius(5)}, {}, false};
    DisplayList list;
    if (c.clip) list.with_clip(*c.clip, [&] { list.fill_quad(quad, thumb); }, c.clip_radius);
    else list.fill_quad(quad, thumb);
    const QImage under = noisy(120, 80);
    QImage shapes = under.copy();
    paint_box_shapes(shapes, c.bounds, Radius(5), c.border, thumb, edge, false, c.clip, c.clip_radius);
    expect_drawn_thrice_as(renderer, list, under, shapes);
    EXPECT_EQ(renderer.shapes().size() > 0, c.copied);
  }
  // Inside a rounded clip, a clip of a rectangle between pixels is laid on
  // whole pixels: the thumb is copied whether the clip cuts it or not.
  for (const float right : {48.3f, 60.5f}) {
    SCOPED_TRACE(right);
    render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    const Rect outer{20, 8, 80, 70}, inner{30.5f, 12.5f, right - 30.5f, 60};
    const Quad quad{{40.7f, 20.1f, 10, 40.2f}, {{}, 0, Radius(5)}, {}, false};
    DisplayList list;
    list.with_clip(outer, [&] { list.with_clip(inner, [&] { list.fill_quad(quad, thumb); }); }, Radius(12));
    const QImage under = noisy(120, 80);
    QImage shapes = under.copy();
    {
      render::PathCache paths;
      QPainter p(&shapes);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setClipPath(paths.rounded(QSizeF(outer.width, outer.height), Radius(12)).translated(outer.x, outer.y));
      p.setClipRect(on_whole_pixels(inner), Qt::IntersectClip);
      p.translate(quad.bounds.x, quad.bounds.y);
      p.fillPath(paths.rounded(QSizeF(quad.bounds.width, quad.bounds.height), Radius(5)), render::to_qcolor(thumb));
    }
    expect_drawn_thrice_as(renderer, list, under, shapes);
    EXPECT_GT(renderer.shapes().size(), 0u) << "copied where the clips let it through whole";
  }
}

// Small paths of one colour (a presence dot: a disc, a ring) are copied
// from pictures kept from the second time they are drawn. The pixels are
// those of the paths filled straight, over what lies under them, each time,
// at whole pixels and between them, see-through, where a clip cuts them and
// in a rounded clip; a gradient is filled straight.
TEST(Render, SmallFilledPathsCopiedFromTheirKeptPicturesMatchThePathsFilledStraight) {
  tk::testing::ensure_application();
  const Color grey = Color::rgb8(0x80, 0x84, 0x8c), green = Color::rgb8(0x23, 0xa5, 0x5a);
  struct Case {
    const char* what;
    Point at;  // where the painter's origin is moved
    Color colour;
    float inner = 0;  // a hole of that radius filled with the second colour
    std::optional<Rect> clip = {};
    Radius clip_radius = {};
  };
  const Case cases[] = {
      {"a disc", {30, 20}, green},
      {"another colour", {30, 20}, grey},
      {"a ring", {30, 20}, grey, 4},
      {"between pixels", {30.4f, 20.75f}, green},
      {"see-through", {30, 20}, Color{0.1f, 0.6f, 0.3f, 0.45f}},
      {"a clip across it", {30, 20}, green, 0, Rect{24, 10, 14, 40}},
      {"in a rounded clip across it", {30, 20}, green, 0, Rect{32, 22, 30, 30}, Radius(8)},
  };
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Point centre{9.5f, 9.5f};
    DisplayList list;
    const auto draw = [&] {
      list.with_transform(Transformation::translate({c.at.x, c.at.y}), [&] {
        list.fill_path(Path().circle(centre, 9.5f), c.colour);
        if (c.inner > 0) list.fill_path(Path().circle(centre, c.inner), Color::rgb8(0x20, 0x22, 0x28));
      });
    };
    if (c.clip) list.with_clip(*c.clip, draw, c.clip_radius);
    else draw();
    const QImage under = noisy(100, 70);
    QImage straight = under.copy();
    {
      render::PathCache paths;
      QPainter p(&straight);
      p.setRenderHint(QPainter::Antialiasing);
      if (c.clip) {
        const QRectF r(c.clip->x, c.clip->y, c.clip->width, c.clip->height);
        if (c.clip_radius.is_zero()) p.setClipRect(r);
        else p.setClipPath(paths.rounded(r.size(), c.clip_radius).translated(r.topLeft()));
      }
      p.setPen(Qt::NoPen);
      p.translate(c.at.x, c.at.y);
      p.fillPath(render::to_qpath(Path().circle(centre, 9.5f)), render::to_qcolor(c.colour));
      if (c.inner > 0)
        p.fillPath(render::to_qpath(Path().circle(centre, c.inner)), render::to_qcolor(Color::rgb8(0x20, 0x22, 0x28)));
    }
    expect_drawn_thrice_as(renderer, list, under, straight);
  }
  // The green and the grey disc, the ring's hole, the disc between pixels
  // and the see-through one have their pictures; the disc in a rectangle
  // across it is the first one, and the one in a rounded clip across it is
  // filled straight.
  EXPECT_EQ(renderer.filled_paths().size(), 5u);

  DisplayList gradient;
  gradient.fill_path(Path().circle({20, 20}, 9.5f), Gradient(0).add_stop(0, green).add_stop(1, grey));
  render::Renderer fresh([](std::function<void()> f) { f(); }, [] {});
  QImage target = noisy(60, 60);
  QPainter p(&target);
  for (int i = 0; i < 3; ++i) fresh.draw(gradient, p);
  EXPECT_EQ(fresh.filled_paths().size(), 0u);
}

// A large rounded clip (a side panel's card) clips what lies away from its
// corners as its rectangle: a small rounded box there is copied from its
// kept shapes, which a clip of any other shape rules out. The pixels are
// those of everything drawn under the clip's shape, for boxes in its
// middle, along an edge, across a corner and across it whole, and for a
// box at the edge of a clip between pixels inside it.
TEST(Render, WhatLiesAwayFromARoundedClipsCornersMatchesItDrawnUnderTheClipsShape) {
  tk::testing::ensure_application();
  const Color fill = Color::rgb8(0xf2, 0xf3, 0xf5), edge = Color::rgb8(0x8a, 0x8c, 0x94);
  const Rect panel{20, 16, 240, 180};
  const Radius round(14);
  struct Case {
    const char* what;
    Rect bounds;
    Radius radius;
    float border;
  };
  const Case cases[] = {
      {"a button in the middle", {100, 80, 36, 36}, Radius(8), 1},
      {"a box along an edge", {60, 10, 120, 30}, Radius{}, 0},
      {"a box across a corner", {10, 170, 40, 40}, Radius(6), 1},
      {"a box across it whole", {0, 0, 300, 220}, Radius{}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    DisplayList list;
    list.with_clip(panel, [&] { list.fill_quad(Quad{c.bounds, {edge, c.border, c.radius}, {}}, fill); }, round);
    const QImage under = noisy(300, 220);
    QImage shapes = under.copy();
    paint_box_shapes(shapes, c.bounds, c.radius, c.border, fill, edge, true, panel, round);
    expect_drawn_thrice_as(renderer, list, under, shapes);
    if (c.bounds.x == 100) EXPECT_GE(renderer.shapes().size(), 1u);
  }

  // A caret at the top of a text field's clip, whose edges lie between
  // pixels: the clip holds the pixels its edges round to.
  const Rect field{60.5f, 70.25f, 120, 24.5f};
  const Rect caret{70, 70, 1.5f, 20};
  DisplayList list;
  list.with_clip(panel, [&] { list.with_clip(field, [&] { list.fill_quad(Quad{caret, {}, {}, false}, edge); }); }, round);
  const QImage under = noisy(300, 220);
  QImage straight = under.copy();
  {
    render::PathCache paths;
    QPainter p(&straight);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(paths.rounded(QSizeF(panel.width, panel.height), round).translated(panel.x, panel.y));
    p.setClipRect(on_whole_pixels(field), Qt::IntersectClip);
    p.fillRect(QRectF(caret.x, caret.y, caret.width, caret.height), render::to_qcolor(edge));
  }
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  expect_drawn_thrice_as(renderer, list, under, straight);

  // The same field in a layer that blends, clear of the corners: drawn on
  // the layer's own painter, as it was under the clip's shape.
  const Rect layer_bounds{50, 60, 150, 50};
  DisplayList layered;
  layered.with_clip(panel, [&] {
    layered.with_layer(layer_bounds, [&] {
      layered.with_clip(field, [&] { layered.fill_quad(Quad{caret, {}, {}, false}, edge); });
    }, 0.5f);
  }, round);
  QImage blended = under.copy();
  {
    const QRect device(int(layer_bounds.x), int(layer_bounds.y), int(layer_bounds.width), int(layer_bounds.height));
    QImage in_layer(device.size(), QImage::Format_ARGB32_Premultiplied);
    in_layer.fill(Qt::transparent);
    {
      QPainter l(&in_layer);
      l.setRenderHint(QPainter::Antialiasing);
      l.translate(-device.x(), -device.y());
      l.setClipRect(QRectF(field.x, field.y, field.width, field.height));
      l.fillRect(QRectF(caret.x, caret.y, caret.width, caret.height), render::to_qcolor(edge));
    }
    render::PathCache paths;
    QPainter p(&blended);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(paths.rounded(QSizeF(panel.width, panel.height), round).translated(panel.x, panel.y));
    p.setOpacity(0.5);
    p.drawImage(device.topLeft(), in_layer);
  }
  render::Renderer again([](std::function<void()> f) { f(); }, [] {});
  expect_drawn_thrice_as(again, layered, under, blended);
}

// A window's backdrop is made for a size a little larger than the window
// and stretched over it: the renderer scales it as it draws instead of
// keeping a second copy at the window's size. One reduced to less than half,
// or with transparency, still gets its copy, made with the averaging scale.
TEST(Render, AStretchedOpaquePictureIsScaledAsItIsDrawnWithoutACopy) {
  tk::testing::ensure_application();
  // Left half red, right half blue, 48 x 40 shown at 40 x 36.
  std::vector<std::uint8_t> px(48 * 40 * 4, 255);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    const bool left = (i / 4) % 48 < 24;
    px[i] = left ? 255 : 0;
    px[i + 1] = 0;
    px[i + 2] = left ? 0 : 255;
  }
  const Image backdrop = Image::from_rgba(48, 40, px);
  std::vector<std::uint8_t> clear = px;
  clear[3] = 254;
  struct Case {
    const char* what;
    Image image;
    Rect bounds;
    std::size_t variants;
  };
  const Case cases[] = {
      {"stretched a little", backdrop, {10, 10, 40, 36}, 0},
      {"enlarged", backdrop, {0, 0, 96, 80}, 0},
      {"reduced to less than half", backdrop, {10, 10, 20, 16}, 1},
      {"with transparency", Image::from_rgba(48, 40, clear), {10, 10, 40, 36}, 1},
  };
  for (const Case& c : cases) {
    render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    DisplayList list;
    list.draw_image(c.image, c.bounds, ImageDraw{});
    QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    {
      QPainter p(&target);
      for (int frame = 0; frame < 2; ++frame) renderer.draw(list, p);
    }
    EXPECT_EQ(renderer.images().variants(), c.variants) << c.what;
    const int y = int(c.bounds.y + c.bounds.height / 2);
    const QRgb left = target.pixel(int(c.bounds.x + 2), y), right = target.pixel(int(c.bounds.right() - 3), y);
    EXPECT_GT(qRed(left), 240) << c.what;
    EXPECT_LT(qBlue(left), 15) << c.what;
    EXPECT_GT(qBlue(right), 240) << c.what;
    EXPECT_LT(qRed(right), 15) << c.what;
    EXPECT_EQ(qRed(target.pixel(int(c.bounds.right()) + 1, y)), 0) << c.what << ": nothing past its bounds";
  }
}

}  // namespace

// A paragraph drawn a second time is kept as a picture, but not when the
// damage shows only a sliver of it (the ink of a row above reaching into
// the strip a new row drew): that picture would cost all of its glyphs.
// Once it has a picture, its slivers are copied from it, not drawn glyph
// by glyph again. Drawn either way, its pixels are those of a whole drawing.
TEST(Render, AParagraphDrawnAgainAsASliverGetsNoPictureButIsCopiedFromOneItHas) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> { return text("x"); }));
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  const Paragraph para = layout_text({"a sample line of text, long enough to see", {}, 16}, infinite);
  DisplayList list;
  list.draw_paragraph(para, {10, 10}, Color{0, 0, 0, 1});
  const Color white{1, 1, 1, 1};
  QImage kept(360, 50, QImage::Format_ARGB32_Premultiplied), whole(kept);
  render::Renderer other([](std::function<void()> f) { f(); }, [] {});
  other.present(whole, list, Damage::everything(), white);
  kept.fill(Qt::red);
  const float line = para.size().height;
  for (float y = 0; y < 50; y += 2) {
    Damage strip;
    strip.rects = {Rect{0, y, 360, 2}};
    renderer.present(kept, list, strip, white);
  }
  EXPECT_EQ(renderer.texts().size(), 0u) << "a paragraph " << line << " px high drawn in 2 px strips";
  EXPECT_EQ(kept, whole);
  EXPECT_GT(renderer.texts().drawn_straight(), 0u);
  renderer.present(kept, list, Damage::everything(), white);
  renderer.present(kept, list, Damage::everything(), white);
  EXPECT_EQ(renderer.texts().size(), 1u);
  EXPECT_EQ(kept, whole);
  kept.fill(Qt::red);
  const std::size_t straight = renderer.texts().drawn_straight();
  for (float y = 0; y < 50; y += 2) {
    Damage strip;
    strip.rects = {Rect{0, y, 360, 2}};
    renderer.present(kept, list, strip, white);
  }
  EXPECT_EQ(renderer.texts().drawn_straight(), straight) << "its slivers copied from its picture";
  EXPECT_EQ(renderer.texts().size(), 1u);
  EXPECT_EQ(kept, whole);
}

// Text scrolled into view is drawn once and then moved with its area,
// until a hover or a turn back draws it again many frames later: it gets
// its picture then, and keeps it while the pictures drawn since fit in the
// budget, however many frames pass. Drawn either way, its pixels are those
// of a whole drawing.
TEST(Render, AParagraphDrawnAgainLongAfterGetsItsPictureAndKeepsItWhileItFits) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> { return text("x"); }));
  const Paragraph para = layout_text({"a message that scrolled into view", {}, 16}, infinite);
  DisplayList list;
  list.push_scroll({0, 0, 360, 100}, {0, -200});
  list.draw_paragraph(para, {10, 230}, Color{0, 0, 0, 1});
  list.pop_scroll();
  const Color white{1, 1, 1, 1};
  QImage whole(360, 100, QImage::Format_ARGB32_Premultiplied);
  render::Renderer(([](std::function<void()> f) { f(); }), [] {}).present(whole, list, Damage::everything(), white);

  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  QImage kept(360, 100, QImage::Format_ARGB32_Premultiplied);
  kept.fill(Qt::red);
  Damage strip, elsewhere;
  strip.rects = {Rect{0, 20, 360, 40}};
  elsewhere.rects = {Rect{0, 90, 10, 10}};
  const std::size_t picture = std::size_t(para.size().width * para.size().height * 4);
  const auto twenty_frames_elsewhere = [&] {
    for (int i = 0; i < 20; ++i) renderer.present(kept, list, elsewhere, white);
  };
  renderer.present(kept, list, strip, white);
  EXPECT_LT(renderer.texts().bytes(), picture) << "seen once: no picture";
  twenty_frames_elsewhere();
  renderer.present(kept, list, strip, white);
  ASSERT_EQ(renderer.texts().size(), 1u);
  const std::size_t with_picture = renderer.texts().bytes();
  EXPECT_GT(with_picture, picture) << "its picture made the second time";
  twenty_frames_elsewhere();
  renderer.present(kept, list, strip, white);
  EXPECT_EQ(renderer.texts().bytes(), with_picture) << "drawn again from the same picture";
  EXPECT_EQ(kept.copy(0, 20, 360, 40), whole.copy(0, 20, 360, 40));
}

// The kept pictures go least recently drawn first, once they hold more
// than the budget, each entry counted with what its sighting costs: a
// trim lets go of no more than it must.
TEST(Render, ATrimKeepsThePicturesUnderTheirBudgetLeastRecentlyDrawnFirst) {
  struct Hash {
    std::size_t operator()(int k) const { return std::size_t(k); }
  };
  render::KeptPictures<int, Hash> kept;
  const auto make = [&](int key) {
    kept.sight(key);
    auto* e = kept.sight(key);
    ASSERT_NE(e, nullptr);
    if (e->image.isNull()) {
      e->image = QImage(100, 100, QImage::Format_ARGB32_Premultiplied);  // 40,000 bytes
      kept.made(*e);
    }
  };
  for (int key = 0; key < 10; ++key) make(key);
  const std::size_t each = kept.bytes() / 10;
  EXPECT_GE(each, 40'000u);
  make(0);  // drawn again: now the most recent
  kept.trim(4 * each);
  EXPECT_LE(kept.bytes(), 4 * each);
  EXPECT_EQ(kept.size(), 4u);
  for (int key : {0, 9, 8, 7}) EXPECT_NE(kept.sight(key), nullptr) << key << " kept";
  EXPECT_EQ(kept.sight(1), nullptr) << "the least recently drawn went";
  // A first sighting costs little, but counts: a trim bounds those too.
  for (int key = 100; key < 100'000; ++key) kept.sight(key);
  kept.trim(4 * each);
  EXPECT_LE(kept.bytes(), 4 * each);
  EXPECT_LT(kept.size(), 4u * each / 64);
}

namespace {

// Counts the runs of text a painter hands to it, and the rectangles it
// fills, and those it writes in white over whatever lay there (the white
// background laid under a part), drawing nothing.
class CountingEngine final : public QPaintEngine {
 public:
  CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  int texts = 0;
  int rects = 0;
  int laid_white = 0;
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & QPaintEngine::DirtyCompositionMode) mode_ = state.compositionMode();
    if (state.state() & QPaintEngine::DirtyBrush) colour_ = state.brush().color();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  void drawLines(const QLineF*, int) override {}
  void drawRects(const QRectF*, int count) override {
    rects += count;
    if (mode_ == QPainter::CompositionMode_Source && colour_ == QColor(Qt::white)) laid_white += count;
  }
  void drawTextItem(const QPointF&, const QTextItem&) override { ++texts; }
  Type type() const override { return QPaintEngine::User; }

 private:
  QPainter::CompositionMode mode_ = QPainter::CompositionMode_SourceOver;
  QColor colour_;
};

class CountingDevice final : public QPaintDevice {
 public:
  // A device of 400 × 300 logical pixels at `scale` device pixels each.
  explicit CountingDevice(qreal scale = 1) : scale_(scale) {}
  mutable CountingEngine engine;
  QPaintEngine* paintEngine() const override { return &engine; }
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return int(400 * scale_);
      case PdmHeight: return int(300 * scale_);
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return int(scale_);
      case PdmDevicePixelRatioScaled: return int(scale_ * devicePixelRatioFScale());
      default: return 1;
    }
  }

 private:
  qreal scale_;
};

// The paragraphs a strip test draws: wrapped lines, capitals with accents
// above them, a larger span and an underlined one, at fractional sizes.
std::vector<Paragraph> strip_paragraphs() {
  std::vector<Paragraph> out;
  out.push_back(layout_text({"uma linha, depois outra, e mais uma para quebrar", {}, 16}, 140));
  out.push_back(layout_text({"ÁÉÍÓÚ ÂÊÔ gjpqy ÇÃÕ Å", {}, 15.5f, 1.0f}, 90));
  // The underlined line has nothing that reaches below its baseline but the line.
  std::vector<Span> spans{Span("maior\n"), Span("sublinhado"), Span("\ne o resto que desce gjpq")};
  spans[0].size = 24;
  spans[1].underline = true;
  ParagraphSpec spec;
  spec.spans = spans;
  spec.content_hash = hash_spans(spans);
  spec.size = 14.5f;
  spec.line_height = 1.1f;
  out.push_back(text_system()->shape(spec, 150));
  out.push_back(layout_text({"linha com 😀 e 👍🏽 no meio de tudo isso", {}, 17.5f}, 120));
  // Marks stacked above and below letters reach far past a line's box.
  out.push_back(layout_text({"Ẫ Ỗ Ǻ a\u030d\u030e\u0304\u0305 x\u0316\u0317\u0318 Ậ Ặ ǭ Ẫ Ỗ", {}, 16, 1.0f}, 70));
  return out;
}

}  // namespace

TEST(Render, ALineOutsideTheClipIsNotDrawnAndStripsMatchTheWholeParagraph) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> { return text("x"); }));
  const Color white{1, 1, 1, 1};
  for (const Paragraph& para : strip_paragraphs()) {
    ASSERT_GE(para.line_count(), 3u);
    DisplayList list;
    list.draw_paragraph(para, {10, 10.25f}, Color{0, 0, 0, 1});
    QImage kept(220, 150, QImage::Format_ARGB32_Premultiplied), whole(kept);
    render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    renderer.present(whole, list, Damage::everything(), white);
    kept.fill(Qt::red);
    for (float y = 0; y < 150; ++y) {
      Damage strip;
      strip.rects = {Rect{0, y, 220, 1}};
      renderer.present(kept, list, strip, white);
    }
    EXPECT_EQ(kept, whole) << para.shaped()->text() << ", drawn again in 1 px strips";

    // Through a clip around one line's middle only that line is drawn, and
    // nothing through one clear of the paragraph.
    const auto* shaped = static_cast<const qt::QtParagraph*>(para.shaped());
    const auto drawn = [&](std::optional<QRectF> clip) {
      CountingDevice device;
      QPainter p(&device);
      if (clip) p.setClipRect(*clip);
      shaped->draw(p, QPointF(10, 10.25));
      p.end();
      return device.engine.texts;
    };
    const int all = drawn(std::nullopt);
    EXPECT_EQ(drawn(QRectF(0, 0, 400, 300)), all);
    const LineMetrics middle = para.line(1);
    const int one = drawn(QRectF(0, 10.25 + middle.baseline - 2, 400, 2));
    EXPECT_GT(one, 0);
    EXPECT_LT(one, all) << para.shaped()->text();
    EXPECT_EQ(drawn(QRectF(0, 10.25 + para.size().height + 20, 400, 5)), 0);
  }
}

// The raster engine puts glyphs on whole rows: a paragraph drawn at many
// tops within a row keeps a picture for each row its glyphs fall on, not
// one for each top, and shows from it the pixels its glyphs show drawn
// straight there, whatever the paragraph holds (wrapped lines, accents,
// marks stacked far past a line, colour emoji, a larger span, an
// underline) and at sizes between whole pixels.
TEST(Render, AParagraphDrawnBetweenRowsKeepsAPictureForEachRowItsGlyphsFallOn) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> { return text("x"); }));
  const Color white{1, 1, 1, 1};
  std::vector<Paragraph> paragraphs = strip_paragraphs();
  paragraphs.push_back(layout_text({"Bruno Lima", {}, 15}, infinite));
  paragraphs.push_back(layout_text({"\U0001F525", {}, 20}, infinite));
  for (const float size : {11.0f, 12.5f, 13.3f, 15.7f, 22.0f, 30.0f})
    paragraphs.push_back(layout_text({"Hoje às 14:32 gjpq", {}, size}, infinite));
  constexpr int tops = 200;
  for (const Paragraph& para : paragraphs) {
    const std::string what = para.shaped()->text();
    render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    QImage kept(220, 160, QImage::Format_ARGB32_Premultiplied), straight(kept);
    for (int i = 0; i < tops; ++i) {
      // From 10 to 11 rows down, in steps of a 200th of a row.
      DisplayList list;
      list.draw_paragraph(para, {10, float(10 + double(i) / tops)}, Color{0, 0, 0, 1});
      render::Renderer(([](std::function<void()> f) { f(); }), [] {}).present(straight, list, Damage::everything(), white);
      for (int frame = 0; frame < 2; ++frame) renderer.present(kept, list, Damage::everything(), white);
      ASSERT_EQ(kept, straight) << what << ", its top " << i << "/" << tops << " into a row";
    }
    // An underline lies where the top puts it: that paragraph keeps a
    // picture for each top.
    if (what.find("sublinhado") != std::string::npos) EXPECT_EQ(renderer.texts().size(), std::size_t(tops)) << what;
    else EXPECT_LE(renderer.texts().size(), std::size_t(tops) / 2) << what;
  }
}

// A part drawn again that an opaque box covers whole starts from the box,
// across its border band (see-through here), across the straight edge of a
// rounded clip it is drawn in, snapped, between pixels and scaled: the text
// under the box is not drawn there, and the pixels are those of the window
// drawn whole. Parts the box covers only in part are drawn from beneath.
TEST(Render, APartDrawnFromTheOpaqueBoxOverItMatchesTheWindowDrawnWhole) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> { return text("x"); }));
  const Paragraph para = layout_text({"texto sob as caixas, texto sob as caixas, texto sob as caixas", {}, 16}, infinite);
  const Color edge{0.9f, 0.1f, 0.1f, 0.5f};
  DisplayList list;
  // Many colours under everything, so that a pixel blended wrong shows.
  std::vector<std::uint8_t> noise(400 * 300 * 4, 0xff);
  for (std::size_t i = 0; i < 400 * 300; ++i) {
    noise[i * 4] = std::uint8_t(i * 7), noise[i * 4 + 1] = std::uint8_t(i / 400 * 5), noise[i * 4 + 2] = std::uint8_t(i * 3);
  }
  list.draw_image(Image::from_rgba(400, 300, std::move(noise)), {0, 0, 400, 300}, {});
  for (float y = 0; y < 300; y += 20) list.draw_paragraph(para, {0, y + 0.5f}, Color{0, 0, 0.5f, 1});
  // Snapped to 20..140 by 20..120.
  list.fill_quad(Quad{{20.4f, 20.4f, 120, 100}, {edge, 1.5f, Radius(9)}, {}}, Color::rgb8(0x40, 0x40, 0x40));
  list.with_clip({180.5f, 20.5f, 160, 120}, [&] { list.fill_quad(Quad{{170, 10, 200, 150}}, Color::rgb8(0x20, 0x40, 0x90)); },
                 Radius(14));
  // At 50.5..170.5 by 160..230, its border 2 px wide.
  list.with_transform({2, {}}, [&] {
    list.fill_quad(Quad{{25.25f, 80, 60, 35}, {edge, 1, Radius(4)}, {}, false}, Color::rgb8(0x20, 0x80, 0x20));
  });
  const Color white{1, 1, 1, 1};
  QImage whole(400, 300, QImage::Format_ARGB32_Premultiplied);
  render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  renderer.present(whole, list, Damage::everything(), white);
  struct Part {
    Rect area;
    bool hidden;  // the text under the box is not drawn
  };
  const std::vector<Part> parts{
      {{20, 50, 12, 30}, true},   {{60, 20, 30, 6}, true},    {{20, 20, 8, 8}, false},
      {{181, 60, 10, 20}, true},  {{180, 60, 10, 20}, false}, {{330, 100, 10, 40}, false},
      {{51, 180, 20, 20}, true},  {{50, 180, 20, 20}, false},
  };
  for (const Part& part : parts) {
    SCOPED_TRACE(::testing::Message() << part.area.x << "," << part.area.y << " " << part.area.width << "x"
                                    << part.area.height);
    for (int time = 0; time < 2; ++time) {  // the box's kept shapes made the second time
      EXPECT_EQ(differing(part_drawn_again(renderer, list, whole, part.area, white), whole), 0);
    }
    CountingDevice device;
    QPainter p(&device);
    renderer.repaint_rects(list, p, {part.area}, white);
    p.end();
    EXPECT_EQ(device.engine.texts == 0, part.hidden) << device.engine.texts << " runs of text drawn";
  }
}

// At a fractional scale the edges of a snapped box fall inside device
// pixels: a part drawn again on the box's first or last row reaches a pixel
// the box covers only in part, which is drawn from beneath, as the window
// drawn whole draws it (rounded corners or not, above and below).
TEST(Render, APartOnTheEdgeRowOfABoxAtAFractionalScaleMatchesTheWindowDrawnWhole) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> { return text("x"); }));
  const Color white{1, 1, 1, 1};
  for (const qreal scale : {1.25, 1.5, 1.75})
    for (const float radius : {0.f, 8.f}) {
      DisplayList list;
      list.fill_quad(Quad{{0, 0, 300, 200}}, Color::rgb8(0xe0, 0xe0, 0xe0));
      // Snapped to 20..140 by 21..122.
      list.fill_quad(Quad{{20.3f, 21, 120, 101}, {{}, 0, Radius(radius)}, {}}, Color::rgb8(0x40, 0x40, 0x40));
      QImage whole(int(300 * scale), int(200 * scale), QImage::Format_ARGB32_Premultiplied);
      whole.setDevicePixelRatio(scale);
      render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
      renderer.present(whole, list, Damage::everything(), white);
      for (const Rect part : {Rect{50, 21, 40, 1}, Rect{50, 121, 40, 1}, Rect{50, 117, 40, 5}, Rect{50, 120, 40, 4}}) {
        SCOPED_TRACE(::testing::Message() << "scale " << scale << " radius " << radius << " from " << part.y << " "
                                          << part.height << " high");
        QImage drawn = whole.copy();
        {
          QPainter p(&drawn);
          p.setRenderHint(QPainter::Antialiasing);
          renderer.repaint_rects(list, p, {part}, white);
        }
        EXPECT_EQ(differing(drawn, whole), 0);
      }
    }
}

// A rounded clip (a dialog's panel) holding a clip whose edges lie between
// pixels (a section scrolled by a wheel's turn), or lying between pixels
// itself: each clip is laid on the device pixels its box's edges round to,
// and a part drawn again across either clip's edge, clear of the panel's
// corners or across one, shows what the window drawn whole shows, at a
// scale of 1 and at fractional scales.
TEST(Render, APartAtTheEdgeOfAClipBetweenPixelsInARoundedClipMatchesTheWindowDrawnWhole) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> { return text("x"); }));
  const Color white{1, 1, 1, 1};
  // Its top and bottom between pixels; its sides too.
  const Rect fields[] = {{40, 60.05f, 200, 100.3f}, {40.3f, 60.05f, 199.4f, 100.3f}};
  const Rect parts[] = {{60, 150, 100, 20}, {60, 50, 100, 20}, {60, 186, 100, 14}, {30, 100, 20, 70}, {16, 150, 40, 44}};
  for (const qreal scale : {1.0, 1.25, 1.5})
    for (const float radius : {0.f, 12.f})
      for (const float below : {0.f, 0.35f})
        for (const Rect& field : fields) {
          DisplayList list;
          list.fill_quad(Quad{{0, 0, 300, 220}}, white);
          list.with_clip(Rect{20, 16, 240, 180 + below}, [&] {
            list.with_clip(field, [&] { list.fill_quad(Quad{{30, 40, 220, 170}}, Color::rgb8(0x20, 0x40, 0x90)); });
            list.fill_quad(Quad{{30, 170, 220, 40}}, Color::rgb8(0x90, 0x40, 0x20));
          }, Radius(radius));
          QImage whole(int(300 * scale), int(220 * scale), QImage::Format_ARGB32_Premultiplied);
          whole.setDevicePixelRatio(scale);
          render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
          renderer.present(whole, list, Damage::everything(), white);
          // The clips' shapes on their device pixels, filled straight there.
          QImage straight(whole.size(), QImage::Format_ARGB32_Premultiplied);
          {
            const auto on_device = [&](Rect r) {
              return on_whole_pixels(Rect{float(r.x * scale), float(r.y * scale), float(r.width * scale),
                                          float(r.height * scale)});
            };
            render::PathCache paths;
            QPainter p(&straight);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillRect(straight.rect(), Qt::white);
            const QRectF panel = on_device(Rect{20, 16, 240, 180 + below});
            if (radius > 0)
              p.setClipPath(paths.rounded(panel.size(), Radius(float(radius * scale))).translated(panel.topLeft()));
            else
              p.setClipRect(panel);
            p.save();
            p.setClipRect(on_device(field), Qt::IntersectClip);
            p.fillRect(QRectF(30 * scale, 40 * scale, 220 * scale, 170 * scale), QColor(0x20, 0x40, 0x90));
            p.restore();
            p.fillRect(QRectF(30 * scale, 170 * scale, 220 * scale, 40 * scale), QColor(0x90, 0x40, 0x20));
          }
          EXPECT_EQ(differing(whole, straight), 0) << "scale " << scale << " radius " << radius << " field from "
                                                   << field.x << " panel's bottom " << 196 + below;
          for (const Rect& part : parts) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " radius " << radius << " panel's bottom "
                                              << 196 + below << " field from " << field.x << " part at " << part.x
                                              << "," << part.y);
            EXPECT_EQ(differing(part_drawn_again(renderer, list, whole, part, white), whole), 0);
          }
        }
}

// Away from a box's edges the device pixels a part touches lie inside the
// box however the scale cuts them: the part starts from the box, the text
// under it not drawn, and its pixels are those of the window drawn whole.
TEST(Render, APartInsideABoxAtAFractionalScaleStartsFromTheBox) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> { return text("x"); }));
  const Color white{1, 1, 1, 1};
  const Paragraph para = layout_text({"texto sob a caixa, texto sob a caixa, texto sob a caixa", {}, 16}, infinite);
  for (const qreal scale : {1.25, 1.5, 1.75})
    for (const float radius : {0.f, 8.f}) {
      DisplayList list;
      list.fill_quad(Quad{{0, 0, 300, 200}}, Color::rgb8(0xe0, 0xe0, 0xe0));
      for (float y = 0; y < 200; y += 20) list.draw_paragraph(para, {0, y + 0.5f}, Color{0, 0, 0.5f, 1});
      // Snapped to 20..140 by 21..122.
      list.fill_quad(Quad{{20.3f, 21, 120, 101}, {{}, 0, Radius(radius)}, {}}, Color::rgb8(0x40, 0x40, 0x40));
      QImage whole(int(300 * scale), int(200 * scale), QImage::Format_ARGB32_Premultiplied);
      whole.setDevicePixelRatio(scale);
      render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
      renderer.present(whole, list, Damage::everything(), white);
      struct Part {
        Rect area;
        bool hidden;  // the text under the box is not drawn
      };
      for (const Part& part : {Part{{50, 23, 40, 1}, true}, Part{{50, 60, 41, 3}, true}, Part{{35, 119, 30, 2}, true},
                               Part{{50, 21, 40, 1}, false}, Part{{139, 60, 3, 9}, false}}) {
        SCOPED_TRACE(::testing::Message() << "scale " << scale << " radius " << radius << " at " << part.area.x << ","
                                          << part.area.y);
        QImage drawn = whole.copy();
        {
          QPainter p(&drawn);
          p.setRenderHint(QPainter::Antialiasing);
          renderer.repaint_rects(list, p, {part.area}, white);
        }
        EXPECT_EQ(differing(drawn, whole), 0);
        CountingDevice device(scale);
        QPainter p(&device);
        renderer.repaint_rects(list, p, {part.area}, white);
        p.end();
        EXPECT_EQ(device.engine.texts == 0, part.hidden) << device.engine.texts << " runs of text drawn";
      }
    }
}

// Where the list's first box, of one opaque colour, covers a part on whole
// device pixels (a window's own background), the part is filled with the
// box's colour once and drawn on from there, with no background laid under
// the box first; elsewhere (past the box, on its rounded corner, under a
// see-through one, on device pixels the part covers in part) the window's
// background is laid first. Either way the part shows what the window drawn
// whole shows.
TEST(Render, APartTheFirstBoxCoversIsFilledOnceWithoutTheBackgroundUnderIt) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> { return text("x"); }));
  const Color white{1, 1, 1, 1};
  struct Case {
    const char* what;
    Rect box;
    float radius;
    Color colour;
    qreal scale;
    Rect part;
    bool laid;  // the background is laid under the part
  };
  const Color grey = Color::rgb8(0xe0, 0xe0, 0xe0);
  const std::vector<Case> cases{
      {"inside", {0, 0, 300, 200}, 0, grey, 1, {40, 30, 100, 50}, false},
      {"over the box on which another lies", {0, 0, 300, 200}, 0, grey, 1, {50, 30, 100, 50}, false},
      {"the box's whole breadth", {0, 0, 300, 200}, 0, grey, 1, {0, 0, 300, 200}, false},
      {"past its edge", {0, 0, 300, 200}, 0, grey, 1, {280, 30, 40, 50}, true},
      {"on a rounded corner", {0, 0, 300, 200}, 12, grey, 1, {0, 0, 20, 20}, true},
      {"between rounded corners", {0, 0, 300, 200}, 12, grey, 1, {100, 0, 40, 20}, false},
      {"see-through", {0, 0, 300, 200}, 0, Color{0.2f, 0.3f, 0.4f, 0.5f}, 1, {40, 30, 100, 50}, true},
      {"on whole device pixels at a scale of 2", {0, 0, 300, 200}, 0, grey, 2, {40, 30, 100, 50}, false},
      {"between device pixels at a scale of 1.25", {0, 0, 300, 200}, 0, grey, 1.25, {41, 31, 100, 50}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayList list;
    list.fill_quad(Quad{c.box, {{}, 0, Radius(c.radius)}, {}, false}, c.colour);
    list.fill_quad(Quad{{60, 40, 50, 30}}, Color::rgb8(0x20, 0x40, 0x90));
    QImage whole(int(400 * c.scale), int(300 * c.scale), QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(c.scale);
    render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
    renderer.present(whole, list, Damage::everything(), white);
    EXPECT_EQ(differing(part_drawn_again(renderer, list, whole, c.part, white), whole), 0);
    CountingDevice device(c.scale);
    QPainter p(&device);
    renderer.repaint_rects(list, p, {c.part}, white);
    p.end();
    EXPECT_EQ(device.engine.laid_white > 0, c.laid) << device.engine.laid_white << " rectangles laid white";
    // The part's fill and the box within it, and the first box again where
    // the background was laid.
    const int inner = c.part.intersects({60, 40, 50, 30}) ? 1 : 0;
    if (!c.laid) {
      EXPECT_EQ(device.engine.rects, 1 + inner);
    }
  }
}

// What a paragraph tells of its ink holds every pixel it draws, and above
// and below its box no more than its glyphs need: a new message's strip
// drawn again reaches into the row above only as far as its own glyphs.
TEST(Render, AParagraphsInkBoundsHoldAllItDrawsAndLittleBeyondItsGlyphs) {
  tk::testing::Harness h(scene([](const Scene&, WindowId) -> Element<Msg> { return text("x"); }));
  std::vector<Paragraph> paragraphs = strip_paragraphs();
  paragraphs.push_back(layout_text({"sem nada que suba ou desça", {}, 16}, infinite));
  for (const Paragraph& para : paragraphs) {
    const QPointF at(20, 20.25);
    QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setPen(Qt::black);
      static_cast<const qt::QtParagraph*>(para.shaped())->draw(p, at);
    }
    const Rect ink = para.ink_bounds().translate({float(at.x()), float(at.y())});
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 0) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
          left = std::min(left, x);
          right = std::max(right, x);
        }
    const std::string text = para.shaped()->text();
    ASSERT_GE(bottom, 0) << text;
    EXPECT_GE(float(top), std::floor(ink.y)) << text;
    EXPECT_LE(float(bottom + 1), std::ceil(ink.y + ink.height)) << text;
    EXPECT_GE(float(left), std::floor(ink.x)) << text;
    EXPECT_LE(float(right + 1), std::ceil(ink.x + ink.width)) << text;
  }
  // Glyphs that keep to their box leave the ink at most the smoothing beyond it.
  const Paragraph plain = paragraphs.back();
  EXPECT_GE(plain.ink_bounds().y, -2.0f);
  EXPECT_LE(plain.ink_bounds().y + plain.ink_bounds().height, plain.size().height + 2.0f);
}

namespace {

// Draws presented frames into an image as a window's light renderer does,
// holding back a frame while copies it waits for are made; what the
// renderer's workers hand back waits for `run_posted`.
class Painting final : public tk::testing::QuietBackend {
 public:
  QImage target{800, 600, QImage::Format_ARGB32_Premultiplied};
  render::ImageFrame frame;
  render::Renderer painter{[this](std::function<void()> f) {
                             std::lock_guard lock(mutex_);
                             posted_.push_back(std::move(f));
                           },
                           [] {}};
  int presents = 0;
  bool made = false;
  Painting() {
    painter.images().on_made([this] { made = true; });
  }
  void run_posted() {
    std::vector<std::function<void()>> work;
    {
      std::lock_guard lock(mutex_);
      work.swap(posted_);
    }
    for (auto& f : work) f();
  }

  void present(WindowId, const DisplayList& list, const Damage& damage, const Appearance& a) override {
    ++presents;
    frame.present(painter, target, list, damage, a.background);
  }
  bool ready(WindowId, const DisplayList& list, const Damage& damage) override {
    return painter.prepare(list, damage, 1);
  }
  std::shared_ptr<const void> allocate(const Image& image) override { return painter.images().pin(image); }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
};

// A photograph: red on the left half, blue on the right.
Image photograph(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px(std::size_t(w) * h * 4, 255);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
      p[0] = x < w / 2 ? 255 : 0;
      p[1] = std::uint8_t(y * 255 / h);
      p[2] = x < w / 2 ? 0 : 255;
    }
  return Image::from_rgba(w, h, std::move(px));
}

// An 800×600 window of an application whose messages are what it shows,
// on a painting backend and a clock of its own.
template <class Shown>
struct ShownWindow {
  explicit ShownWindow(Application<Shown, Shown>& app) : runtime(app.erase(), backend, clock) {
    runtime.start();
    runtime.expose(WindowId{1});
  }
  // A frame later, the message handled and the window drawn.
  void frame(Shown m) {
    clock.advance(std::chrono::milliseconds(16));
    runtime.deliver(std::any(m));
    runtime.redraw(WindowId{1});
  }
  // The window's last frame drawn whole by a renderer of its own.
  QImage whole() {
    render::Renderer fresh([](std::function<void()> f) { f(); }, [] {});
    QImage out(800, 600, QImage::Format_ARGB32_Premultiplied);
    fresh.present(out, runtime.window(WindowId{1})->list, Damage::everything(), runtime.window(WindowId{1})->appearance.background);
    return out;
  }
  Painting backend;
  tk::testing::ManualClock clock;
  detail::Runtime runtime;
};

}  // namespace

// A photograph whose copy at the size shown is made aside: the frame that
// first shows it waits, the window showing what it showed (the word
// "loading"), until the copy comes back from the worker; then it is drawn
// as a whole drawing draws it. A frame that waited too long is drawn with
// the copy made at once; a picture not marked, or a window drawn whole,
// never waits.
TEST(Render, AFrameWaitsForThePicturesMadeAsideAndThenShowsThem) {
  tk::testing::ensure_application();
  const Image photo = photograph(1600, 1200);
  struct Shown {
    int picture = 0;  // 0 loading, else the picture at 360 / (picture) px wide
    bool aside = true;
  };
  Application<Shown, Shown> app;
  app.boot = [] { return std::pair{Shown{}, window::open({.size = {800, 600}}).discard<Shown>()}; };
  app.update = [](Shown& s, Shown m) {
    s = m;
    return Task<Shown>();
  };
  app.view = [photo](Shown& s, WindowId) -> Element<Shown> {
    if (s.picture == 0) return container<Shown>(text("loading").size(14)).width(Length::fill()).height(Length::fill()).center();
    auto picture = image(photo).crop({0, 0, 1600, 1200}).width(Length::fixed(360.f / float(s.picture))).height(
        Length::fixed(270.f / float(s.picture)));
    if (s.aside) picture.made_aside();
    return container<Shown>(picture.into<Shown>()).width(Length::fill()).height(Length::fill()).center();
  };
  ShownWindow<Shown> w(app);
  ASSERT_EQ(w.backend.presents, 1);
  const QImage loading = w.backend.target.copy();

  w.frame(Shown{1});
  EXPECT_EQ(w.backend.presents, 1) << "held back";
  EXPECT_EQ(w.backend.painter.images().made_aside(), 1u);
  EXPECT_EQ(differing(w.backend.target, loading), 0) << "still loading";
  w.runtime.redraw(WindowId{1});
  EXPECT_EQ(w.backend.painter.images().made_aside(), 1u) << "started once";
  w.backend.painter.images().wait_for_decodes();
  EXPECT_FALSE(w.backend.made) << "told on the thread that runs the posted work";
  w.backend.run_posted();
  ASSERT_TRUE(w.backend.made);
  w.runtime.pictures_made();
  w.runtime.redraw(WindowId{1});
  EXPECT_EQ(w.backend.presents, 2);
  EXPECT_EQ(qRed(w.backend.target.pixel(320, 300)), 255) << "the picture's left half";
  EXPECT_EQ(differing(w.backend.target, w.whole()), 0);

  // Another size, its copy not handed back for longer than a frame waits:
  // drawn with the copy made at once.
  w.frame(Shown{2});
  EXPECT_EQ(w.backend.presents, 2);
  for (int i = 0; i < 8 && w.backend.presents == 2; ++i) {
    w.clock.advance(std::chrono::milliseconds(16));
    w.runtime.refresh(WindowId{1});
  }
  EXPECT_EQ(w.backend.presents, 3);
  EXPECT_EQ(differing(w.backend.target, w.whole()), 0);
  w.backend.painter.images().wait_for_decodes();
  w.backend.run_posted();  // the late copy changes nothing

  // Not marked: drawn at once, with no copy made aside.
  w.frame(Shown{3, false});
  EXPECT_EQ(w.backend.presents, 4);
  EXPECT_EQ(w.backend.painter.images().made_aside(), 2u);
  EXPECT_EQ(differing(w.backend.target, w.whole()), 0);
  // A window drawn whole waits for nothing.
  w.frame(Shown{0});
  w.runtime.deliver(std::any(Shown{4}));
  w.runtime.expose(WindowId{1});
  EXPECT_EQ(w.backend.presents, 6);
  EXPECT_EQ(w.backend.painter.images().made_aside(), 2u);
  EXPECT_EQ(differing(w.backend.target, w.whole()), 0);
}

// A frame held for its pictures is shown as it was recorded once they are
// made: only the pictures changed, so the window is not recorded again.
// Anything else wanted meanwhile (a message, an event) records it anew, and
// the frame shown then is the newer one.
TEST(Render, AFrameHeldForItsPicturesIsShownAsRecordedUnlessSomethingElseChanged) {
  tk::testing::ensure_application();
  const Image photo = photograph(1600, 1200);
  struct Shown {
    int picture = 0;  // 0 loading, else the picture at 360 / (picture) px wide
    bool blue = false;  // the mark beside it
  };
  Application<Shown, Shown> app;
  app.boot = [] { return std::pair{Shown{}, window::open({.size = {800, 600}}).discard<Shown>()}; };
  app.update = [](Shown& s, Shown m) {
    s = m;
    return Task<Shown>();
  };
  auto records = std::make_shared<int>(0);
  app.view = [photo, records](Shown& s, WindowId) -> Element<Shown> {
    const Color mark = s.blue ? Color::rgb8(0, 0, 255) : Color::rgb8(0, 255, 0);
    Element<Shown> counted = canvas([records, mark](paint::Frame& f, const Theme&) {
                               ++*records;
                               f.fill_rectangle({0, 0, f.width(), f.height()}, mark);
                             })
                                 .width(40)
                                 .height(40)
                                 .into<Shown>();
    if (s.picture == 0) return column<Shown>({std::move(counted), text("loading").size(14).into<Shown>()}).into();
    auto picture = image(photo).crop({0, 0, 1600, 1200}).width(Length::fixed(360.f / float(s.picture))).height(
        Length::fixed(270.f / float(s.picture)));
    picture.made_aside();
    return column<Shown>({std::move(counted), picture.into<Shown>()}).into();
  };
  ShownWindow<Shown> w(app);
  const auto made = [&] {
    w.backend.painter.images().wait_for_decodes();
    w.backend.run_posted();
    w.runtime.pictures_made();
    w.clock.advance(std::chrono::milliseconds(16));
    w.runtime.redraw(WindowId{1});
  };
  ASSERT_EQ(w.backend.presents, 1);

  w.frame(Shown{1});
  ASSERT_EQ(w.backend.presents, 1) << "held back";
  const int recorded = *records;
  made();
  EXPECT_EQ(w.backend.presents, 2);
  EXPECT_EQ(*records, recorded) << "shown as it was recorded";
  EXPECT_EQ(qRed(w.backend.target.pixel(90, 175)), 255) << "the picture's left half";
  EXPECT_EQ(qGreen(w.backend.target.pixel(20, 20)), 255) << "the mark";
  EXPECT_EQ(differing(w.backend.target, w.whole()), 0);

  // Held, then the mark turns blue before the picture is made: the frame
  // shown is recorded anew with it.
  w.frame(Shown{2});
  ASSERT_EQ(w.backend.presents, 2) << "held back";
  w.runtime.deliver(std::any(Shown{2, true}));
  made();
  EXPECT_EQ(w.backend.presents, 3);
  EXPECT_EQ(qBlue(w.backend.target.pixel(20, 20)), 255) << "the mark as it is now";
  EXPECT_EQ(differing(w.backend.target, w.whole()), 0);

  // Held, then the pointer moves over the window: recorded anew too.
  w.frame(Shown{3});
  ASSERT_EQ(w.backend.presents, 3) << "held back";
  const int before_move = *records;
  w.runtime.dispatch(WindowId{1}, MouseEvent{CursorMoved{{600, 500}}});
  made();
  EXPECT_EQ(w.backend.presents, 4);
  EXPECT_GT(*records, before_move);
  EXPECT_EQ(differing(w.backend.target, w.whole()), 0);
}
