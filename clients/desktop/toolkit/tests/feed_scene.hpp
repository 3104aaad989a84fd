#pragma once
// A feed for the drawing tests: 60 rows of 40 px in a 300×400 window that
// hover, pulse, slide in and come in at the newest end (every fifth with a
// kept canvas drawing), a floating button in the middle of it when asked,
// over a plain or a gradient background, and a dialog over a dimmed
// backdrop or an opaque page over it all when asked.

#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace feed_scene {

using namespace tk;

struct Hover {
  int row;
};
struct Append {};
struct Pulse {
  int step;
};
struct Button {
  bool shown;
};
struct Backdrop {
  bool gradient;
};
struct Jump {};
struct Slide {
  float by;  // how far the newest row is still below its place
};
struct Dialog {
  enum class Kind { none, dimmed, page } kind;
  int text = 0;  // what the dialog says
};
using Msg = std::variant<Hover, Append, Pulse, Button, Backdrop, Jump, Slide, Dialog>;

struct Feed {
  int rows = 60;
  int hovered = -1;
  int pulse = 0;  // the colour step of the newest row
  float slide = 0;
  bool button = false;
  bool gradient = false;
  Dialog dialog{Dialog::Kind::none};
};

// A mark drawn once and shown from the kept drawing in every row that has it.
inline void mark(paint::Frame& f, const Theme&) {
  static const paint::Cache kept;
  f.draw(kept.draw(f.size(), [](paint::Frame& g) {
    Path disc;
    disc.circle({g.width() / 2, g.height() / 2}, g.width() / 2 - 1);
    g.fill(disc, Color::rgb8(0xe0, 0x80, 0x40));
    Path line;
    line.move_to({0, 1}).line_to({g.width(), 1});
    Stroke dashed;
    dashed.color = Color::rgb8(0x40, 0xa0, 0xe0);
    dashed.width = 2;
    dashed.dash = {3, 2};
    g.stroke(line, dashed);
  }));
}

inline Element<Msg> feed_row(int i, bool hovered, int pulse, float slide) {
  auto look = [hovered, pulse](const Theme&, ContainerStatus) {
    ContainerStyle s;
    float k = float(pulse) / 10;
    s.background = hovered ? Color::rgb8(0x50, 0x58, 0x60) : Color{0.2f + k, 0.22f, 0.25f, 1};
    s.border = {Color::rgb8(0x60, 0x66, 0x70), 1, Radius(8, 12, 12, 4)};
    return s;
  };
  Element<Msg> words = text("message " + std::to_string(i)).size(13);
  if (i % 5 == 0) words = row<Msg>({canvas(&mark).width(14).height(14).into<Msg>(), words}).spacing(6);
  Element<Msg> bubble = container<Msg>(words).padding(Padding(6, 10)).width(Length::fill()).style(look);
  // Sliding in: moved and shrunk as an entrance does, its place unchanged.
  if (slide > 0) bubble = floating<Msg>(bubble).translate({slide / 2, slide}).scale(1 - slide / 200);
  return mouse_area<Msg>(container<Msg>(bubble).padding(Padding(3, 8)).height(40).width(Length::fill()))
      .on_enter(Hover{i});
}

// The rows in a list at its newest end.
inline Element<Msg> feed_list(const Feed& f) {
  return virtual_list<Msg>(
             std::size_t(f.rows), [](std::size_t i) { return ElementKey(i); },
             [&f](std::size_t n) {
               const int i = int(n);
               const bool hovered = i == f.hovered;
               const int pulse = i == f.rows - 1 ? f.pulse : 0;
               const float slide = i == f.rows - 1 ? f.slide : 0;
               return lazy(std::tuple{i, hovered, pulse, slide}, [=] { return feed_row(i, hovered, pulse, slide); });
             })
      .id("feed")
      .anchor_bottom();
}

// A box in the middle over a see-through dark backdrop, or a page of one
// opaque colour over the whole window.
inline Element<Msg> dialog_layer(const Dialog& d) {
  const bool dimmed = d.kind == Dialog::Kind::dimmed;
  auto box = container<Msg>(text("dialog " + std::to_string(d.text)).size(14)).padding(20).style([](const Theme&, ContainerStatus) {
    ContainerStyle s;
    s.background = Color::rgb8(0x38, 0x3a, 0x40);
    s.border = {Color::rgb8(0x70, 0x74, 0x7c), 1, Radius(10)};
    return s;
  });
  return container<Msg>(box)
      .width(Length::fill())
      .height(Length::fill())
      .center()
      .style([dimmed](const Theme&, ContainerStatus) {
        ContainerStyle s;
        s.background = dimmed ? Color{0, 0, 0, 0.55f} : Color::rgb8(0x24, 0x26, 0x2a);
        return s;
      });
}

inline Application<Feed, Msg> feed_app() {
  Application<Feed, Msg> app;
  app.boot = [] { return std::pair{Feed{}, window::open({.size = {300, 400}}).discard<Msg>()}; };
  app.update = [](Feed& f, Msg m) -> Task<Msg> {
    if (auto* h = std::get_if<Hover>(&m)) f.hovered = h->row;
    if (std::holds_alternative<Append>(m)) ++f.rows;
    if (auto* p = std::get_if<Pulse>(&m)) f.pulse = p->step;
    if (auto* b = std::get_if<Button>(&m)) f.button = b->shown;
    if (auto* b = std::get_if<Backdrop>(&m)) f.gradient = b->gradient;
    if (auto* s = std::get_if<Slide>(&m)) f.slide = s->by;
    if (auto* d = std::get_if<Dialog>(&m)) f.dialog = *d;
    if (std::holds_alternative<Jump>(m)) return widget::snap_to("feed", 0, 0);
    return {};
  };
  app.view = [](Feed& f, WindowId) -> Element<Msg> {
    Element<Msg> list = feed_list(f);
    const bool gradient = f.gradient;
    auto back = container<Msg>(list).width(Length::fill()).height(Length::fill()).style([gradient](const Theme& t, ContainerStatus) {
      ContainerStyle s;
      if (gradient) s.background = Gradient(1.2f).add_stop(0, Color::rgb8(0x10, 0x20, 0x40)).add_stop(1, Color::rgb8(0x40, 0x10, 0x20));
      else s.background = t.palette().background;
      return s;
    });
    std::vector<Element<Msg>> layers{back.into()};
    if (f.button)
      layers.push_back(container<Msg>(button<Msg>(text("v")).on_press(Jump{}).style(&style::primary_button))
                           .width(Length::fill())
                           .height(Length::fill())
                           .center());
    if (f.dialog.kind != Dialog::Kind::none) layers.push_back(dialog_layer(f.dialog));
    return stack<Msg>(std::move(layers));
  };
  return app;
}

inline void wheel(tk::testing::Harness& h, float dy) {
  h.scroll({150, 60}, {ScrollDelta::Unit::Pixels, 0, dy});
  h.frame();
}

// Hovers, scrolls, new rows, a button drawn over the moving rows, a
// background that cannot be moved, a row sliding in, and rows that change
// and scroll under a dialog and under a page, with check(what) after each
// frame.
inline void play(tk::testing::Harness& h, const std::function<void(const char*)>& check) {
  h.frame();
  check("the first frame");
  h.move_to({150, 380});
  h.frame();
  check("a hover");
  wheel(h, 70);
  check("a scroll up");
  auto step = [&](Msg m, const char* what) {
    h.deliver(m);
    h.frame();
    check(what);
  };
  step(Button{true}, "a button over the rows");
  wheel(h, -30);
  check("a scroll down under the button");
  step(Append{}, "a new row while scrolled away");
  step(Pulse{4}, "a row's colour");
  step(Backdrop{true}, "a gradient under the rows");
  wheel(h, 55);
  check("a scroll over the gradient");
  h.deliver(Msg{Backdrop{false}});
  h.click({150, 120});
  h.frame();
  check("a click");
  step(Jump{}, "a jump to the newest end");
  step(Append{}, "a new row at the newest end");
  step(Slide{24}, "a row sliding in");
  step(Slide{9}, "a row sliding further");
  step(Slide{0}, "a row in its place");
  step(Dialog{Dialog::Kind::dimmed}, "a dialog over the rows");
  step(Dialog{Dialog::Kind::dimmed, 1}, "the dialog's text");
  step(Append{}, "a new row under the dialog");
  step(Pulse{7}, "a row's colour under the dialog");
  wheel(h, 50);
  check("a scroll under the dialog");
  step(Dialog{Dialog::Kind::none}, "the dialog closed");
  step(Dialog{Dialog::Kind::page}, "a page over the rows");
  step(Append{}, "a new row under the page");
  step(Dialog{Dialog::Kind::page, 2}, "the page's text");
  step(Dialog{Dialog::Kind::none}, "the page closed");
}

}  // namespace feed_scene
