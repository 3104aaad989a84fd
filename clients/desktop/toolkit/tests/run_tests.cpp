// The real run loop under Qt's offscreen platform.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include "run_app.hpp"

namespace {

TEST(Run, LightRendererDrawsFramesAndExitsOnRequest) {
  auto counts = std::make_shared<run_app::Counts>();
  auto result = tk::run(run_app::make(counts), {.renderer = tk::Renderer::Light});
  ASSERT_TRUE(result) << result.error().detail;
  EXPECT_GE(counts->frames, 3);
  EXPECT_FALSE(counts->gave_up);
}

// The rich renderer's module, and Qt's OpenGL library behind it, are opened
// only by a window drawn with OpenGL: a light run maps neither.
TEST(Run, LightRendererLeavesTheRichRenderersLibrariesUnloaded) {
  auto counts = std::make_shared<run_app::Counts>();
  ASSERT_TRUE(tk::run(run_app::make(counts), {.renderer = tk::Renderer::Light}));
  std::stringstream maps;
  maps << std::ifstream("/proc/self/maps").rdbuf();
  EXPECT_NE(maps.str().find("libQt6Gui"), std::string::npos);
  EXPECT_EQ(maps.str().find("libQt6OpenGL"), std::string::npos);
  EXPECT_EQ(maps.str().find("tk_rich"), std::string::npos);
}

TEST(Run, FrameHooksAreCalledOnceAndUntilTheyDecline) {
  // Every frame shows its number, so each one is put on screen.
  auto counts = std::make_shared<run_app::Counts>();
  tk::Application<int, run_app::Msg> app = run_app::make(counts);
  app.view = [counts](int&, tk::WindowId) -> tk::Element<run_app::Msg> {
    return tk::text(std::to_string(counts->frames)).into<run_app::Msg>();
  };
  app.update = [counts](int&, run_app::Msg m) -> tk::Task<run_app::Msg> {
    if (m == run_app::Msg::GiveUp) counts->gave_up = true;
    if (m == run_app::Msg::Frame) ++counts->frames;
    if (counts->gave_up || counts->frames >= 6) return tk::exit();
    return {};
  };
  int first = 0, frames = 0;
  tk::RunSettings settings;
  settings.renderer = tk::Renderer::Light;
  settings.on_first_frame = [&first] { ++first; };
  settings.on_frame = [&frames] { return ++frames < 2; };
  auto result = tk::run(std::move(app), settings);
  ASSERT_TRUE(result) << result.error().detail;
  ASSERT_FALSE(counts->gave_up);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(frames, 2) << "called after its answer was false, or not after every frame";
}

TEST(Run, RichRendererThatCannotStartMakesTheRunReturnAnError) {
  auto counts = std::make_shared<run_app::Counts>();
  tk::RunSettings settings;
  settings.renderer = tk::Renderer::Rich;
  settings.surface_check = [](tk::Renderer r) -> std::optional<std::string> {
    if (r == tk::Renderer::Rich) return "no graphics device";
    return std::nullopt;
  };
  auto result = tk::run(run_app::make(counts), settings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, tk::RunError::Kind::Graphics);
  EXPECT_EQ(result.error().detail, "no graphics device");
  EXPECT_EQ(counts->frames, 0);
}

TEST(Run, RendererChoiceFromTheEnvironment) {
  struct Case {
    const char* value;
    tk::Renderer expected;
  };
  for (auto c : {Case{"rich", tk::Renderer::Rich}, Case{" Rich\n", tk::Renderer::Rich},
                 Case{"light", tk::Renderer::Light}, Case{"gpu?", tk::Renderer::Light}, Case{nullptr, tk::Renderer::Light}}) {
    if (c.value) setenv(tk::renderer_variable, c.value, 1);
    else unsetenv(tk::renderer_variable);
    EXPECT_EQ(tk::renderer_from_environment(), c.expected) << (c.value ? c.value : "(unset)");
  }
  unsetenv(tk::renderer_variable);
}

// ---- files dragged onto a window ----

std::optional<std::string> file_event(tk::WindowId, const tk::WindowEvent& e) {
  namespace we = tk::window_event;
  if (auto* f = std::get_if<we::FileHovered>(&e)) return "hovered " + f->path;
  if (auto* f = std::get_if<we::FileDropped>(&e)) return "dropped " + f->path;
  if (std::holds_alternative<we::FilesHoveredLeft>(e)) return std::string("left");
  return std::nullopt;
}
std::string on_drawn(tk::Instant) { return "frame"; }
std::string on_stuck(tk::Instant) { return "stuck"; }

// What the platform sends while files are dragged over the window, away,
// then over it again and dropped; and a drag of plain text.
void drag_onto(QWindow* w) {
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a.png"), QUrl("https://example.org/b.png"), QUrl::fromLocalFile("/tmp/c.txt")});
  QMimeData words;
  words.setText("texto");
  const QPoint at(20, 20);
  QDragEnterEvent text_enter(at, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &text_enter);
  QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(w, &leave);
  QDragEnterEvent again(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &again);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &drop);
}

// Runs a window showing `view`; once it has drawn, `send` plays what the
// platform sends it, from the event loop as the platform would, not from
// inside the update. `seen` gets what the program heard, frames apart,
// until `last` (or ten seconds without it).
void hear(void (*send)(QWindow*), tk::Element<std::string> (*view)(), std::string last,
          std::vector<std::string>& seen) {
  auto heard = std::make_shared<std::vector<std::string>>();
  tk::Application<bool, std::string> app;
  app.boot = [] { return std::pair{false, tk::window::open({.size = {320, 200}}).discard<std::string>()}; };
  app.update = [heard, send, last](bool& sent, std::string m) -> tk::Task<std::string> {
    if (m == "frame" && !sent) {
      sent = true;
      QTimer::singleShot(0, [send] { send(QGuiApplication::topLevelWindows().front()); });
    }
    if (m != "frame") heard->push_back(m);
    if (m == last || m == "stuck") return tk::exit();
    return {};
  };
  app.view = [view](bool&, tk::WindowId) { return view(); };
  app.subscription = [](const bool&) {
    using namespace std::chrono_literals;
    return tk::Subscription<std::string>::batch({tk::window::listen_with(&file_event),
                                                 tk::window::frames().map(&on_drawn),
                                                 tk::time::every(10s).map(&on_stuck)});
  };
  auto result = tk::run(app, {.renderer = tk::Renderer::Light});
  seen = *heard;
  ASSERT_TRUE(result) << result.error().detail;
}

TEST(Run, FilesDraggedOntoAWindowReachTheProgramOneEventPerFile) {
  std::vector<std::string> seen;
  hear(&drag_onto, [] { return tk::Element<std::string>(tk::text("solte aqui")); }, "dropped /tmp/c.txt", seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"hovered /tmp/a.png", "hovered /tmp/c.txt", "left", "hovered /tmp/a.png",
                                            "hovered /tmp/c.txt", "dropped /tmp/a.png", "dropped /tmp/c.txt"}));
}

// Files held over the window, then a drop whose files the source can no
// longer give (it went away before the drop was read).
void drop_without_files(QWindow* w) {
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a.png")});
  QMimeData gone;
  const QPoint at(20, 20);
  QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &gone, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &drop);
}

TEST(Run, ADropThatGivesNoFilesEndsTheDragAsALeave) {
  std::vector<std::string> seen;
  hear(&drop_without_files, [] { return tk::Element<std::string>(tk::text("solte aqui")); }, "left", seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"hovered /tmp/a.png", "left"}));
}

// ---- a press with no move before it ----

// The pointer passes over a corner, leaves the window for another one (a
// file dialog), comes back over the button while that one held it, and
// clicks without moving: the press says where it is.
void click_after_leaving(QWindow* w) {
  const auto mouse = [w](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  };
  mouse(QEvent::MouseMove, {5, 5}, Qt::NoButton);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(w, &leave);
  mouse(QEvent::MouseButtonPress, {160, 100}, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {160, 100}, Qt::NoButton);
}

TEST(Run, APressWithNoMoveBeforeItLandsWhereThePlatformSaysItIs) {
  std::vector<std::string> seen;
  hear(
      &click_after_leaving,
      [] {
        return tk::container<std::string>(tk::button<std::string>(tk::text("ok")).on_press("pressed").width(100).height(60))
            .width(tk::Length::fill())
            .height(tk::Length::fill())
            .center()
            .into();
      },
      "pressed", seen);
  EXPECT_EQ(seen, std::vector<std::string>{"pressed"});
}

// ---- a double click ----

// What the platform sends for a double click: the second press comes with a
// double-click event after it. A right press ends the run.
void double_click(QWindow* w) {
  const auto mouse = [w](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF at(160, 100);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  };
  mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
}

TEST(Run, ADoubleClickIsTwoPressesTheSecondOfThemDouble) {
  std::vector<std::string> seen;
  hear(
      &double_click,
      [] {
        return tk::mouse_area<std::string>(tk::container<std::string>(tk::text("ok")).width(tk::Length::fill()).height(tk::Length::fill()))
            .on_press("pressed")
            .on_double_click("double")
            .on_right_press("end")
            .into();
      },
      "end", seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"pressed", "double", "pressed", "end"}));
}

}  // namespace
