#pragma once
// A tiny program for running the real loop: it opens a window and exits
// after a few frames, or after a while if frames never come.

#include <memory>

#include "tk/run.hpp"
#include "tk/widgets.hpp"

namespace run_app {

enum class Msg { Frame, GiveUp };

struct Counts {
  int frames = 0;
  bool gave_up = false;
  tk::Size shown;  // the size the window's view was last laid out at
};

inline Msg on_frame(tk::Instant) { return Msg::Frame; }
inline Msg on_give_up(tk::Instant) { return Msg::GiveUp; }

inline tk::Application<int, Msg> make(std::shared_ptr<Counts> counts, int windows = 1, tk::Size size = {320, 200}) {
  using namespace std::chrono_literals;
  tk::Application<int, Msg> app;
  app.boot = [windows, size] {
    std::vector<tk::Task<Msg>> opens;
    for (int i = 0; i < windows; ++i) opens.push_back(tk::window::open({.size = size}).discard<Msg>());
    return std::pair{0, tk::Task<Msg>::batch(std::move(opens))};
  };
  app.update = [counts](int&, Msg m) -> tk::Task<Msg> {
    if (m == Msg::GiveUp) counts->gave_up = true;
    if (m == Msg::Frame) ++counts->frames;
    if (counts->gave_up || counts->frames >= 3) return tk::exit();
    return {};
  };
  app.view = [counts](int&, tk::WindowId) -> tk::Element<Msg> {
    return tk::responsive<Msg>([counts](tk::Size shown) {
      counts->shown = shown;
      return tk::container<Msg>(tk::text("running")).width(tk::Length::fill()).height(tk::Length::fill()).center();
    });
  };
  app.subscription = [](const int&) {
    return tk::Subscription<Msg>::batch(
        {tk::window::frames().map(&on_frame), tk::time::every(10s).map(&on_give_up)});
  };
  return app;
}

}  // namespace run_app
