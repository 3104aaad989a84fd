#include <chrono>

#include <gtest/gtest.h>

#include "app/shell.hpp"
#include "app/message.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"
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

namespace tegul::app {
namespace {

// The main window's view of a state, in a window of its own.
tk::testing::Harness shell_of(std::shared_ptr<App> app) {
  return tk::testing::for_view<AppMessage>([app] { return app_shell_view(*app, tk::WindowId{1}); }, {1280, 800});
}

TEST(Shell, EveryScreenButTheChatHasTheStripThatMovesTheWindow) {
  auto app = std::make_shared<App>();
  for (Screen screen : {Screen{screen::Loading{}}, Screen{screen::Login{login::login_state_fresh()}},
                        Screen{screen::Offline{}}}) {
    app->screen = screen;
    tk::testing::Harness h = shell_of(app);
    h.click({640, 20});
    auto pressed = h.take<AppMessage>();
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].kind, AppMessageKind::window);
    EXPECT_EQ(pressed[0].get<TwoBytes>()->first, 0) << "a press drags the window";
    h.click({640, 60});
    EXPECT_TRUE(h.take<AppMessage>().empty()) << "below the strip, nothing";
  }
  // The chat screen's own top bar moves the window from its empty parts.
  app->screen = screen::Chat{std::make_shared<chat::ChatState>()};
  tk::testing::Harness chat = shell_of(app);
  chat.click({300, 20});
  auto pressed = chat.take<AppMessage>();
  ASSERT_EQ(pressed.size(), 1u);
  ASSERT_EQ(pressed[0].kind, AppMessageKind::chat);
  EXPECT_EQ((*pressed[0].get<ChatBox>())->tag, chat::MessageTag::window_drag);
  EXPECT_TRUE(chat.find_id("chat-view").has_value());
}

TEST(Shell, TheOfflineScreenCountsDownAndCannotRetryTwiceAtOnce) {
  auto app = std::make_shared<App>();
  app->screen = screen::Offline{3, 16, true, false};
  tk::testing::Harness h = shell_of(app);
  EXPECT_TRUE(h.find_text("O Tegul não respondeu").has_value());
  EXPECT_TRUE(h.find_text("Servidor fora do ar").has_value());
  EXPECT_TRUE(h.find_text("Tentando de novo em 16 s · tentativa 3").has_value());
  ASSERT_TRUE(h.click_text("Tentar agora"));
  auto retried = h.take<AppMessage>();
  ASSERT_EQ(retried.size(), 1u);
  EXPECT_EQ(retried[0].kind, AppMessageKind::offline_retry);

  std::get<screen::Offline>(app->screen).probing = true;
  tk::testing::Harness probing = shell_of(app);
  EXPECT_TRUE(probing.find_text("Tentando conectar…").has_value());
  ASSERT_TRUE(probing.click_text("Tentar agora"));
  EXPECT_TRUE(probing.take<AppMessage>().empty()) << "no retry while one runs";
}

}  // namespace
}  // namespace tegul::app
