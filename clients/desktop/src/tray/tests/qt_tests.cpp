#include <QApplication>
#include <QImage>
#include <QWindow>
#include <gtest/gtest.h>

#include "tray/qt_icon.hpp"
#include "tray/thread.hpp"
#include "tray/window.hpp"

namespace tegul::tray {
namespace {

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
  options.autostart = {[] { return false; }, [](bool, bool) -> tl::expected<void, std::string> { return {}; },
                       [] { return true; }};
  EXPECT_FALSE(tray_icon_thread(true, std::move(options)));
  EXPECT_FALSE(tray_present());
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

}  // namespace
}  // namespace tegul::tray
