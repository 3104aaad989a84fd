#include "tray/badge.hpp"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include "desktop/bus_signal.hpp"
#include "desktop/launcher.hpp"
#include "desktop/tests/bus_support.hpp"

namespace tegul::tray {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

Pixel at(const BadgeImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.size + x) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

TEST(TaskbarBadge, LabelsAndWhereTheirGlyphsGo) {
  const struct {
    std::uint32_t count, size;
    std::string label;
    BadgeLayout layout;
  } cases[] = {
      {3, 16, "3", {1, 5, 4}},    {120, 32, "9+", {2, 5, 9}}, {1, 32, "1", {3, 8, 5}},
      {9, 20, "9", {2, 5, 3}},    {10, 20, "9+", {1, 4, 6}},  {5, 8, "5", {1, 1, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(badge_label(c.count), c.label) << c.count;
    EXPECT_EQ(badge_layout(c.count, c.size), c.layout) << c.count << " at " << c.size;
  }
  EXPECT_EQ(badge_label(0), "");
}

TEST(TaskbarBadge, ARoundDiscWithWhiteGlyphs) {
  EXPECT_FALSE(badge_image(0, false, 32));
  EXPECT_FALSE(badge_image(4, false, 7));

  const auto red = badge_image(3, false, 16);
  ASSERT_TRUE(red);
  ASSERT_EQ(red->rgba.size(), 16u * 16 * 4);
  EXPECT_EQ(at(*red, 0, 0), (Pixel{0, 0, 0, 0})) << "outside the disc";
  EXPECT_EQ(at(*red, 8, 1), (Pixel{229, 72, 77, 255})) << "inside, away from the glyph";
  // On the disc's edge the colour stays and only the alpha falls.
  const double coverage = 8.25 - std::hypot(0.5 - 8, 8.5 - 8);
  EXPECT_EQ(at(*red, 0, 8), (Pixel{229, 72, 77, static_cast<std::uint8_t>(std::lround(255 * coverage))}));
  // "3" at scale 1 from (5, 4): its top row is 11110.
  for (std::uint32_t x = 5; x < 9; ++x) EXPECT_EQ(at(*red, x, 4), (Pixel{255, 255, 255, 255})) << x;
  EXPECT_EQ(at(*red, 9, 4), (Pixel{229, 72, 77, 255}));
  EXPECT_EQ(at(*red, 9, 5), (Pixel{255, 255, 255, 255})) << "second row: 00001";

  const auto grey = badge_image(120, true, 32);
  ASSERT_TRUE(grey);
  EXPECT_EQ(at(*grey, 16, 2), (Pixel{107, 116, 128, 255}));
  // "9+" at scale 2: the plus sign's middle row starts at (5 + 12, 9 + 3 * 2).
  EXPECT_EQ(at(*grey, 17, 15), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(at(*grey, 26, 16), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(at(*grey, 27, 15), (Pixel{107, 116, 128, 255}));
}

TEST(TaskbarBadge, DescriptionNamesTheWholeCount) {
  EXPECT_EQ(badge_description(0, false), "");
  EXPECT_EQ(badge_description(0, true), "");
  EXPECT_EQ(badge_description(1, false), "1 mensagem não lida");
  EXPECT_EQ(badge_description(3, false), "3 mensagens não lidas");
  EXPECT_EQ(badge_description(120, true), "120 mensagens não lidas (silenciadas)");
  const Translate english = [](std::string_view text, std::string_view) -> std::string {
    if (text == "{n} mensagens não lidas") return "{n} unread messages";
    if (text == "{text} (silenciadas)") return "{text} (muted)";
    return std::string(text);
  };
  EXPECT_EQ(badge_description(2, true, english), "2 unread messages (muted)");
}

// Linux has no drawn overlay: the count goes to the dock's launcher.
TEST(TaskbarBadge, TheLauncherGetsTheCount) {
  plat::rt::testing::app();
  std::pair<plat::rt::Sender<QDBusMessage>, plat::rt::Receiver<QDBusMessage>> updates =
      plat::rt::channel<QDBusMessage>(16);
  const std::string uri = "application://tegul.desktop";
  // Only this process's own updates.
  const std::string own = QDBusConnection::sessionBus().baseService().toStdString();
  ASSERT_FALSE(own.empty());
  plat::desktop::BusSignal listener(
      own, plat::desktop::launcher_entry_path(uri), "com.canonical.Unity.LauncherEntry", "Update",
      [tx = updates.first](const QDBusMessage& m) mutable { (void)tx.try_send(m); });
  ASSERT_TRUE(listener.listening());
  taskbar_badge_set(4, true);
  taskbar_badge_set(0, false);
  // Both updates arrive whole; a process's own two signals may reach its own
  // listener in either order (seen now and then under load), so they are
  // compared as a set.
  auto next = [&]() -> plat::rt::Task<std::optional<QDBusMessage>> { co_return co_await updates.second.recv(); };
  std::set<std::pair<qlonglong, bool>> got;
  for (int i = 0; i < 2; ++i) {
    const std::optional<QDBusMessage> update = plat::rt::testing::run(next());
    ASSERT_TRUE(update);
    ASSERT_EQ(update->arguments().size(), 2);
    EXPECT_EQ(update->arguments()[0].toString().toStdString(), uri);
    QVariantMap properties;
    update->arguments()[1].value<QDBusArgument>() >> properties;
    got.emplace(properties.value("count").toLongLong(), properties.value("count-visible").toBool());
  }
  EXPECT_EQ(got, (std::set<std::pair<qlonglong, bool>>{{4, true}, {0, false}}));
}

}  // namespace
}  // namespace tegul::tray
