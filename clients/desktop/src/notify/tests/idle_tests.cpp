/*
 * Checks idle_seconds against a fake screen saver service: 300000 must read as 300 s and, after
 * the change, 1500 as 1500 ms, so each call asks again. The service has to be registered before
 * the first call, which creates the source kept for the whole process.
 */
#include "notify/idle.hpp"

#include <gtest/gtest.h>

#include <QDBusMessage>

#include "desktop/tests/bus_support.hpp"

namespace tegul::notify {
namespace {

using namespace std::chrono_literals;

TEST(IdleTime, ReadFromTheSessionsScreenSaver) {
  plat::rt::testing::app();
  std::atomic<std::uint32_t> idle_ms{300000};
  plat::desktop::testing::FakeBusService service(
      "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
      [&](const QDBusMessage& call) { return call.createReply(QVariantList{idle_ms.load()}); });
  ASSERT_TRUE(service.registered());
  EXPECT_EQ(idle_seconds(), std::optional(300s));
  idle_ms = 1500;
  EXPECT_EQ(idle_seconds(), std::optional(1500ms));
}

}  // namespace
}  // namespace tegul::notify
