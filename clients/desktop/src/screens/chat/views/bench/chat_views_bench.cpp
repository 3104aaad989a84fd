// Frame cost of the chat screen at 1920×1080 with the light renderer, and
// with the rich renderer where an OpenGL context can be made (under X; with
// Mesa's software rasteriser on a machine without a graphics card): the
// medians of one frame's CPU time (the process's: the rasteriser's threads
// count) in update (the event or message handled, the element tree built
// and diffed), view (building the root of the element tree), layout (laying
// out and recording the display list) and draw (painting it into the
// window's pixels). Each figure is printed beside its ratio to a full
// repaint of the same window in the same run (an update that changes
// nothing, with the whole window drawn again as after it was uncovered),
// with the share of the window drawn again and moved (the pixels a move
// copies), and, where the feed could build rows again, the most feed rows
// one frame built again. The cases take turns in rounds, so that a change in
// the machine's load weighs on all of them alike.
//
// The runs (each may be named on the command line to run it alone; by
// default all of them run):
//   screen     the chat screen with 1,000, 10,000 and 100,000 messages
//              loaded in the open conversation (screen_cases.cpp; "screen:N"
//              with N messages alone):
//     idle       an update that changes nothing the screen shows, then a frame;
//     repaint    the same, with the whole window drawn again: the reference;
//     rebuilt    the screen built and laid out again as well (a change the
//                whole screen follows), then drawn whole;
//     scrolling  a wheel turn of 240 px towards older messages, then a frame,
//                and the light renderer's pixel move of the feed it draws alone;
//     hover      the pointer moving from one message row to the next, then a
//                frame, with the feed rows one move built again (goal: two)
//                and the sidebar's channel rows;
//     hover-chan the same across two channel rows of the sidebar (goal: two
//                channel rows, no feed row);
//     arrival    another person's message stored in the open conversation
//                (update + redraw), with the rows it built, and the light
//                renderer's pixel move of the feed it draws alone;
//     card open / card close  a person's profile card over the feed;
//     menu       the newest message's menu opening, with the most feed rows
//                one opening built again (goal: one);
//     picker     the emoji picker opening for the composer, the same way;
//     search     one keystroke in the picker's search over the whole emoji
//                catalogue ("c" and "ca" in turn);
//     pick-scroll the picker's grid scrolled by a row of 38 px and back;
//     find       the find bar opening over the conversation;
//     dialog on / dialog off  the message delete confirmation over the feed.
//   arrivals[:N]  N arrivals alone (3,000 unless given) over 1,000 messages,
//              for a profiler;
//   wheel[:N]  the scrolling case alone, at 1,000 messages (or N), over
//              2,000 frames: for a profiler;
//   hover[:N]  the hover case alone, at 1,000 messages (or N), over 2,000
//              frames: for a profiler;
//   menu[:N]   the menu case alone (each opening measured, its closing not),
//              at 1,000 messages (or N), over 2,000 openings: for a profiler;
//   picker-open[:N]  the picker case alone, the same way ("frames=N" beside
//              either takes N openings in place of 2,000);
//   layers     the delete confirmation and the profile card in a small and a
//              large world (layer_cases.cpp);
//   servers    the server settings and the quick switcher, both worlds;
//   members    the members panel, both worlds;
//   settings   the settings screen, both worlds;
//   layers:CASE, servers:CASE, members:CASE, settings:CASE  one case of the
//              run alone, over 3,000 frames, for a profiler (CASE as the run
//              prints it: "dialog on", open, close, sections, channels,
//              chan-scroll, members, scroll…); "frames=N" beside it takes
//              N frames of that case in place of 3,000; under valgrind
//              --tool=callgrind --collect-atstart=no, the measured frames
//              alone are counted;
//   picker     the picker's server emoji and sticker tabs;
//   calls      calls of nine and of two people (call_cases.cpp);
//   viewer     the media viewer over a 12-megapixel JPEG (media_cases.cpp);
//   viewer:N   its click, the fitted picture's arrival and frames and the
//              close alone, N times (the picture decoded once): for a profiler;
//   gifs, art  three GIFs playing in the feed, animated profile art;
//   gifs:N     the GIFs' ticks alone, N of them: for a profiler;
//   rich       the chat screen, the calls and an animated background with
//              the rich renderer.
// What the views publish goes through the chat screen's own update, as in
// the program (the actions it asks for, network and storage, are dropped).
//
// Every figure the performance goals speak of is printed with its goal and
// "met" or "MISSED" under its run, and all of them again at the end.
// "scale=S" (1.25, 1.5, 2…) beside a run draws the light renderer's window
// at S device pixels per logical pixel, as on a screen of that scale.
// Figures are printed, never checked: the program ends well whatever they
// are (an argument it cannot read ends it with 2).

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <charconv>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "bench.hpp"
#include "cases.hpp"
#include "frames.hpp"

int main(int argc, char** argv) {
  using namespace tegul::chat::views;
  testing::prepare_text();
  // "screen:N" runs the chat screen with N messages alone.
  std::set<std::string> asked;
  std::optional<std::size_t> only_count, wheel_count, hover_count, menu_count, picker_count;
  bool frames_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (name.rfind("scale=", 0) == 0) {
      const std::string_view value = std::string_view(name).substr(6);
      double scale = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
      if (error != std::errc() || end != value.data() + value.size() || !(scale >= 0.5 && scale <= 4)) {
        std::fprintf(stderr, "scale=%s: give a device scale from 0.5 to 4, such as scale=1.25\n", value.data());
        return 2;
      }
      bench::device_scale = scale;
      continue;
    }
    if (name.rfind("frames=", 0) == 0) {
      const std::string_view value = std::string_view(name).substr(7);
      int frames = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
      if (error != std::errc() || end != value.data() + value.size() || frames < 1) {
        std::fprintf(stderr, "frames=%s: give a number of frames from 1, such as frames=200\n", value.data());
        return 2;
      }
      bench::solo_frames = frames;
      frames_given = true;
      continue;
    }
    if (name.rfind("viewer:", 0) == 0) {
      bench::run_viewer_clicks(std::stoi(name.substr(7)));
      return 0;
    }
    if (name.rfind("gifs:", 0) == 0) {
      bench::run_gifs(std::stoi(name.substr(5)));
      return 0;
    }
    if (name.rfind("arrivals", 0) == 0) {
      bench::run_arrivals(name.size() > 9 ? std::stoi(name.substr(9)) : 3000);
      return 0;
    }
    // "servers:open", "members:scroll", "layers:dialog on" and the like repeat
    // one case of a run alone, for a profiler.
    if (const auto colon = name.find(':');
        colon != std::string::npos && std::set<std::string>{"layers", "servers", "members", "settings"}.count(name.substr(0, colon))) {
      bench::solo_case = name.substr(colon + 1);
      name = name.substr(0, colon);
    }
    if (name.rfind("screen:", 0) == 0) {
      only_count = std::stoul(name.substr(7));
      name = "screen";
    } else if (name.rfind("wheel", 0) == 0) {
      wheel_count = name.size() > 6 ? std::stoul(name.substr(6)) : 1000;
      name = "wheel";
    } else if (name.rfind("hover", 0) == 0) {
      hover_count = name.size() > 6 ? std::stoul(name.substr(6)) : 1000;
      name = "hover";
    } else if (name == "menu" || name.rfind("menu:", 0) == 0) {
      menu_count = name.size() > 5 ? std::stoul(name.substr(5)) : 1000;
      name = "menu";
    } else if (name == "picker-open" || name.rfind("picker-open:", 0) == 0) {
      picker_count = name.size() > 12 ? std::stoul(name.substr(12)) : 1000;
      name = "picker-open";
    }
    asked.insert(name);
  }
  const auto runs = [&](const char* name) { return asked.empty() || asked.count(name) > 0; };
  if (bench::device_scale != 1) std::printf("the light renderer's window at a device scale of %g\n", bench::device_scale);
  if (!bench::solo_case.empty())
    std::printf("the case \"%s\" alone over %d frames in one round, the others one frame each (their figures mean "
                "nothing)\n",
                bench::solo_case.c_str(), bench::solo_frames);
  if (runs("screen") && only_count) bench::run_screen("light", nullptr, {*only_count});
  else if (runs("screen")) bench::run_screen("light", nullptr, {1000, 10000, 100000});
  if (asked.count("wheel")) bench::run_wheel(*wheel_count, 2000);
  if (asked.count("hover")) bench::run_hover(*hover_count, 2000);
  if (asked.count("menu")) bench::run_menu(*menu_count, frames_given ? bench::solo_frames : 2000);
  if (asked.count("picker-open")) bench::run_picker_open(*picker_count, frames_given ? bench::solo_frames : 2000);
  if (runs("layers")) bench::run_layers();
  if (runs("servers")) bench::run_servers();
  if (runs("members")) bench::run_members_panel();
  if (runs("settings")) bench::run_settings();
  if (runs("picker")) bench::run_picker_tabs();
  if (runs("calls")) bench::run_calls("light", nullptr);
  if (runs("viewer")) bench::run_viewer();
  if (runs("gifs")) bench::run_gifs();
  if (runs("art")) bench::run_profile_art();
  if (runs("rich")) {
    // The rich renderer draws through OpenGL: on a surface of its own here.
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface) || !tk::render::GlFrame::supported()) {
      std::printf("rich renderer: no OpenGL context with framebuffer copies here (run under X)\n");
      bench::run_background("light", nullptr);  // as a figure only: the light mode draws the background still
    } else {
      bench::run_screen("rich", &context, {1000});
      bench::run_calls("rich", &context);
      bench::run_background("rich", &context);
      context.doneCurrent();
    }
  }
  bench::print_goal_summary();
  return 0;
}
