#include <chrono>

#include <gtest/gtest.h>

#include "app/shell.hpp"
#include "app_message/message.hpp"
#include "screens/chat/message.hpp"
#include "app/window_chrome.hpp"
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

// In the smallest window the offline screen is taller than the room it has:
// the wheel brings its tips into view and the button still answers. In a
// window it fits, it stays centred and nothing moves.
TEST(Shell, TheOfflineScreenScrollsToItsTipsInTheSmallestWindow) {
  auto app = std::make_shared<App>();
  app->screen = screen::Offline{1, 4, false, false};
  const std::string last_tip = "Se usa VPN ou proxy, tente desligar e abrir de novo.";
  auto small = tk::testing::for_view<AppMessage>([app] { return app_shell_view(*app, tk::WindowId{1}); }, {800, 480});
  ASSERT_TRUE(small.find_text(last_tip));
  EXPECT_GT(small.find_text(last_tip)->bottom(), 480.f) << "below the window at first";
  for (int i = 0; i < 20 && small.find_text(last_tip)->bottom() > 480.f; ++i)
    small.scroll({400, 240}, {tk::ScrollDelta::Unit::Lines, 0, -1});
  EXPECT_LE(small.find_text(last_tip)->bottom(), 480.f) << "the wheel brings the tips into view";
  EXPECT_GE(small.find_text(last_tip)->y, 0.f);
  for (int i = 0; i < 5; ++i) small.scroll({400, 240}, {tk::ScrollDelta::Unit::Lines, 0, -1});  // to its end
  small.save_png(small.main(), tk::testing::output_path("app_offline_smallest.png"));
  // The close button's glyph is the icon font's cross whatever test ran
  // before: its crossing is inked, where a missing glyph's hollow box would
  // leave the button's ground (a 40 x 32 button ending 8 px from the right,
  // 13 px down).
  EXPECT_NE(small.pixel(small.main(), {772, 29}), small.pixel(small.main(), {756, 17})) << "the close glyph drawn";
  ASSERT_TRUE(small.click_text("Tentar agora"));
  auto retried = small.take<AppMessage>();
  ASSERT_EQ(retried.size(), 1u);
  EXPECT_EQ(retried[0].kind, AppMessageKind::offline_retry);

  auto roomy = shell_of(app);
  const tk::Rect title = *roomy.find_text("Caiu a conexão"), tip = *roomy.find_text(last_tip);
  EXPECT_NEAR(title.center().x, 640, 1) << "centred across";
  roomy.scroll({640, 400}, {tk::ScrollDelta::Unit::Lines, 0, -3});
  EXPECT_EQ(roomy.find_text(last_tip)->y, tip.y) << "nothing to scroll where it fits";
}

}  // namespace
}  // namespace tegul::app

namespace tegul::app {
namespace {

// The window operations that clicking each point sends (operation, argument),
// or none.
std::vector<std::optional<TwoBytes>> window_ops_at(tk::testing::Harness& h, const std::vector<tk::Point>& points) {
  std::vector<std::optional<TwoBytes>> out;
  for (tk::Point p : points) {
    h.click(p);
    std::optional<TwoBytes> op;
    for (const AppMessage& m : h.take<AppMessage>())
      if (m.kind == AppMessageKind::window) op = *m.get<TwoBytes>();
    out.push_back(op);
  }
  return out;
}

bool same(const std::optional<TwoBytes>& a, const std::optional<TwoBytes>& b) {
  return a.has_value() == b.has_value() && (!a || (a->first == b->first && a->second == b->second));
}

TEST(WindowChrome, CaptionButtonsAndResizeHandlesLieOverEveryScreen) {
  auto app = std::make_shared<App>();
  using Op = std::optional<TwoBytes>;
  struct Case {
    tk::Point at;
    Op login;  // over the login screen, with the drag strip under the controls
    Op chat;   // over the chat screen, without it
  };
  // 1280 x 800: three buttons of 40 x 32 ending 8 px from the right, 13 px down.
  const Case cases[] = {
      {{1172, 29}, TwoBytes{1, 0}, TwoBytes{1, 0}},  // minimise
      {{1212, 29}, TwoBytes{2, 0}, TwoBytes{2, 0}},  // maximise
      {{1252, 29}, TwoBytes{3, 0}, TwoBytes{3, 0}},  // close
      {{1150, 29}, TwoBytes{0, 0}, std::nullopt},    // left of the buttons
      {{1252, 10}, TwoBytes{0, 0}, std::nullopt},    // above them, below the top edge
      {{1274, 29}, TwoBytes{0, 0}, std::nullopt},    // right of them, short of the right edge
      {{640, 2}, TwoBytes{4, 0}, TwoBytes{4, 0}},    // top
      {{640, 798}, TwoBytes{4, 1}, TwoBytes{4, 1}},  // bottom
      {{1278, 400}, TwoBytes{4, 2}, TwoBytes{4, 2}}, // right
      {{1, 400}, TwoBytes{4, 3}, TwoBytes{4, 3}},    // left
      {{1270, 10}, TwoBytes{4, 4}, TwoBytes{4, 4}},  // top-right corner, 12 x 12
      {{10, 10}, TwoBytes{4, 5}, TwoBytes{4, 5}},    // top-left
      {{1270, 790}, TwoBytes{4, 6}, TwoBytes{4, 6}}, // bottom-right
      {{10, 790}, TwoBytes{4, 7}, TwoBytes{4, 7}},   // bottom-left
  };
  std::vector<tk::Point> points;
  for (const Case& c : cases) points.push_back(c.at);

  app->screen = screen::Login{login::login_state_fresh()};
  tk::testing::Harness login = shell_of(app);
  const auto on_login = window_ops_at(login, points);
  auto chat_state = std::make_shared<chat::ChatState>();
  app->screen = screen::Chat{chat_state};
  tk::testing::Harness chat = shell_of(app);
  const auto on_chat = window_ops_at(chat, points);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(same(on_login[i], cases[i].login)) << "login, point " << i;
    EXPECT_TRUE(same(on_chat[i], cases[i].chat)) << "chat, point " << i;
  }

  // A call stage filling the screen has neither.
  chat_state->full_screen = true;
  tk::testing::Harness full = shell_of(app);
  for (const Op& op : window_ops_at(full, points)) EXPECT_FALSE(op);
}

TEST(WindowChrome, TheUpdateBadgeAppliesOnlyAReadyUpdate) {
  auto app = std::make_shared<App>();
  app->screen = screen::Loading{};
  EXPECT_FALSE(update_badge(app->update_status));
  app->update_status = {update::UpdateState::ready, {2, 4, 1}};
  tk::testing::Harness ready = shell_of(app);
  ASSERT_TRUE(ready.click_text("Atualizar para 2.4.1"));
  auto pressed = ready.take<AppMessage>();
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].kind, AppMessageKind::update);
  ASSERT_TRUE(pressed[0].get<update::UpdateEvent>());
  EXPECT_TRUE(std::holds_alternative<update::event::ApplyNow>(*pressed[0].get<update::UpdateEvent>()));

  app->update_status = {update::UpdateState::outdated, {3, 0, 0}};
  tk::testing::Harness outdated = shell_of(app);
  const std::optional<tk::Rect> badge = outdated.find_text("Versão antiga: instale a mais nova");
  ASSERT_TRUE(badge);
  EXPECT_LT(badge->right(), 1280 - 8 - 120) << "the badge comes before the three buttons";
  outdated.click(badge->center());
  EXPECT_TRUE(outdated.take<AppMessage>().empty()) << "a warning is not a button";
}

}  // namespace
}  // namespace tegul::app
