/*
 * Checks the Qt tray driver and the window services against a real QApplication. The tray tests
 * cover the two ways an icon can fail: the platform refuses it, or the brand image is null. The
 * window tests show a QWindow and look it up by pointer or by native handle, with null and foreign
 * handles giving the empty result.
 */
#include <QApplication>
#include <QImage>
#include <QWindow>
#include <gtest/gtest.h>

#include "tray/qt_icon.hpp"
#include "tray/thread.hpp"
#include "tray/window.hpp"

namespace tegul::tray {
namespace {

// One QApplication serves the whole process, built by the first test that calls this. It goes on
// using argc and argv after construction, so they are static too and outlive the call.
QApplication& app() {
  static int argc = 1;
  static char name[] = "tray_tests";
  static char* argv[] = {name, nullptr};
  static QApplication a(argc, argv);
  return a;
}

QImage solid(std::uint8_t, int size) {
  QImage image(size, size, QImage::Format_RGBA8888);
  image.fill(Qt::red);
  return image;
}

// The test platform has no notification area: the icon is refused, and the
// program runs on without a tray.
TEST(QtTray, NoNotificationAreaMeansNoTray) {
  app();
  TrayOptions options;
  options.icon = qt_tray_icon(solid);
  // Stubs for all three callbacks: an access with an empty `is_set` would be swapped for the
  // program's own autostart entry.
  options.autostart = {[] { return false; }, [](bool, bool) -> tl::expected<void, std::string> { return {}; },
                       [] { return true; }};
  EXPECT_FALSE(tray_icon_thread(true, std::move(options)));
  EXPECT_FALSE(tray_present());
  // The refused start left no handle behind, so this returns without a thread to join.
  tray_stop();
}

TEST(QtTray, MissingBrandIconIsAnError) {
  app();
  auto icon = qt_tray_icon([](std::uint8_t, int) { return QImage(); });
  auto set = icon->set_icon(2);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), "ícone da marca ilegível");
}

TEST(WindowServices, DisplaySpot) {
  app();
  EXPECT_EQ(window_display_spot(nullptr), SelfSpot{});
  QWindow window;
  window.resize(200, 100);
  window.show();
  SelfSpot spot = window_display_spot(&window);
  EXPECT_EQ(spot.display, std::optional<std::size_t>(0));
  EXPECT_FALSE(spot.minimized);
  window.setWindowStates(Qt::WindowMinimized);
  EXPECT_TRUE(window_display_spot(&window).minimized);
}

TEST(WindowServices, WindowsAreFoundByTheirNativeHandleOnly) {
  app();
  QWindow window;
  window.resize(200, 100);
  window.show();
  const auto native = static_cast<std::uintptr_t>(window.winId());
  EXPECT_EQ(window_display_spot_of(native).display, std::optional<std::size_t>(0));
  EXPECT_EQ(window_display_spot_of(0), SelfSpot{});
  // One past a real handle is non-zero yet belongs to no window here, which tests the lookup
  // rather than a null check.
  EXPECT_EQ(window_display_spot_of(native + 1), SelfSpot{}) << "no window of ours";

  overlay_window_styles(native);
  EXPECT_TRUE(window.flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(window.flags().testFlag(Qt::Tool));
  EXPECT_TRUE(window.flags().testFlag(Qt::WindowStaysOnTopHint));
  overlay_window_styles(native + 1);  // nothing to style, nothing happens

  const auto screen = primary_screen_size();
  ASSERT_TRUE(screen);
  EXPECT_GT(screen->width, 0.0f);
  EXPECT_GT(screen->height, 0.0f);
}

}  // namespace
}  // namespace tegul::tray
