#include <chrono>

#include <gtest/gtest.h>

#include "app/shell.hpp"
#include "net/session_store/session_store.hpp"
#include "tk/testing.hpp"
#include "vault/vault.hpp"

namespace tegul::app {
namespace {

BootOptions options(bool quit) {
  BootOptions o;
  o.main_window.size = {1440, 900};
  o.main_window.min_size = tk::Size{800, 480};
  o.main_window.visible = false;
  o.quit_after_first_frame = quit;
  o.session_store = std::make_shared<net::VaultSessionStore>(std::make_shared<plat::vault::MemoryVault>());
  return o;
}

TEST(Shell, BootOpensTheMainWindowWithStartUpsOptionsAndShowsTheLoginWithoutAStoredSession) {
  tk::testing::Harness h(application(options(false)));
  const tk::WindowId main = h.main();
  EXPECT_EQ(h.settings(main).size.width, 1440);
  EXPECT_EQ(h.settings(main).size.height, 900);
  ASSERT_TRUE(h.settings(main).min_size.has_value());
  EXPECT_EQ(h.settings(main).min_size->width, 800);
  EXPECT_FALSE(h.settings(main).visible);
  EXPECT_EQ(h.title(main), "Tegul");
  h.settle();
  EXPECT_TRUE(h.find_id("login-view").has_value());
  h.advance(std::chrono::seconds(5));
  EXPECT_FALSE(h.exited());
}

TEST(Shell, AShortLivedRunEndsAfterTheFirstFrame) {
  tk::testing::Harness h(application(options(true)));
  EXPECT_FALSE(h.exited());
  h.advance(std::chrono::seconds(1));
  EXPECT_TRUE(h.exited());
}

}  // namespace
}  // namespace tegul::app
