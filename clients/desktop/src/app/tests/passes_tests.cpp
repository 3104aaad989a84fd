// The top-level update: its timing and the passes after every message (the
// send pump, the tray and the taskbar, the login screen never left hidden,
// the window icon, the chat screen's desktop status and the view fingerprint).
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "screens/chat/outbox.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/update.hpp"
#include "settings/display.hpp"

namespace tegul::app {
namespace {

using namespace testing;

class Passes : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    auto& display = settings::display_settings();
    saved_language = display.language.load();
    saved_icons = display.icon_collection.load();
    saved_rich = display.rich_graphics.load();
    display.language = 0;
    display.icon_collection = 0;
  }
  void TearDown() override {
    auto& display = settings::display_settings();
    display.language = saved_language;
    display.icon_collection = saved_icons;
    display.rich_graphics = saved_rich;
  }
  tk::Task<AppMessage> update() { return app_update(app, plain(AppMessageKind::idle_check)); }

  std::uint8_t saved_language = 0;
  std::uint8_t saved_icons = 0;
  bool saved_rich = false;
};

TEST_F(Passes, AnUpdateIsSlowOnlyPastSixteenMilliseconds) {
  note_update_time(app, std::chrono::milliseconds(16), "gateway");
  EXPECT_TRUE(measured("slow_update").empty());
  note_update_time(app, std::chrono::milliseconds(16) + std::chrono::nanoseconds(1), "gateway");
  ASSERT_EQ(measures().size(), 1u);
  EXPECT_EQ(measures()[0].name, "slow_update");
  EXPECT_EQ(measures()[0].detail, "gateway");
  EXPECT_NEAR(measures()[0].ms, 16.000001, 1e-9);
}

TEST_F(Passes, TheSendQueueSendsOneMessageAtATime) {
  sign_in(1);
  for (const char* text : {"um", "dois"}) {
    chat().draft = text;
    chat::chat_update(chat(), {chat::MessageTag::send, {}});
  }
  const auto first = update();
  EXPECT_EQ(chat().outbox.entries[0].state, chat::OutboxState::Sending);
  EXPECT_EQ(chat().outbox.entries[1].state, chat::OutboxState::Queued);
  EXPECT_GT(first.units(), 0u);
  update();
  EXPECT_EQ(chat().outbox.entries[1].state, chat::OutboxState::Queued) << "nothing more while one is in flight";
  chat().outbox.entries[0].state = chat::OutboxState::WaitingRetry;
  update();
  EXPECT_EQ(chat().outbox.entries[1].state, chat::OutboxState::Queued) << "nor while it waits for its retry";
}

TEST_F(Passes, TheTrayAndTheTaskbarHearOfChangesOnly) {
  sign_in(1);
  chat().unread[id(10)] = chat::UnreadEntry{3, false, std::nullopt};
  update();
  ASSERT_TRUE(app.tray_state_sent);
  EXPECT_EQ(app.tray_state_sent->unread, 3u);
  EXPECT_EQ(app.badge_shown, (std::pair<std::uint32_t, bool>{3, false}));
  EXPECT_EQ(update().units(), 0u) << "nothing changed, nothing sent";

  // A language change reaches the tray and puts the badge up again.
  settings::display_settings().language = 2;
  EXPECT_GT(update().units(), 0u);
  EXPECT_EQ(app.tray_state_sent->language, 2);
  settings::display_settings().language = 9;  // beyond the table: the source language
  update();
  EXPECT_EQ(app.tray_state_sent->language, 0);

  app.settings.tray.taskbar_badge = false;
  update();
  EXPECT_EQ(app.badge_shown, (std::pair<std::uint32_t, bool>{0, false}));
  EXPECT_EQ(app.tray_state_sent->unread, 3u) << "the tray counts whatever the badge setting";
}

TEST_F(Passes, TheLoginScreenIsShownOnceWhenTheWindowWasHidden) {
  app.screen = screen::Login{login::login_state_fresh()};
  app.window_shown = false;
  app.hidden_since = clock.at;
  const auto shown = update();
  EXPECT_TRUE(app.window_shown);
  EXPECT_FALSE(app.hidden_since);
  EXPECT_GT(shown.units(), 0u);
  EXPECT_EQ(update().units(), 0u) << "the show routine runs once";
}

TEST_F(Passes, TheWindowIconFollowsTheChosenCollection) {
  sign_in(1);
  chat().prefs.icon_collection = settings::IconCollection{3};
  update();
  EXPECT_EQ(settings::display_settings().icon_collection.load(), 3);
  app.screen = screen::Loading{};
  update();
  EXPECT_EQ(settings::display_settings().icon_collection.load(), 0) << "the built-in icon outside the chat screen";
  settings::display_settings().icon_collection = 7;  // counts as the built-in one
  update();
  EXPECT_EQ(settings::display_settings().icon_collection.load(), 7) << "no change asked";
}

TEST_F(Passes, TheChatScreenMirrorsTheDesktopStatus) {
  sign_in(1);
  app.update_status = {update::UpdateState::ready, {1, 2, 3}};
  app.autostart_enabled = true;
  update();
  EXPECT_EQ(chat().update_state, chat::UpdateState::ready);
  EXPECT_EQ(chat().update_version, "1.2.3");
  EXPECT_TRUE(chat().autostart_enabled);
  chat().update_state = chat::UpdateState::hidden;  // put away by the user
  update();
  EXPECT_EQ(chat().update_state, chat::UpdateState::hidden);
  app.update_status = {update::UpdateState::installing, {1, 2, 3}};
  update();
  EXPECT_EQ(chat().update_state, chat::UpdateState::installing);
}

TEST_F(Passes, TheLightModesFingerprintFlipsTheGenerationOnChange) {
  settings::display_settings().rich_graphics = false;
  app.screen = screen::Login{login::login_state_fresh()};
  update();
  const bool generation = app.view_generation;
  update();
  EXPECT_EQ(app.view_generation, generation) << "the same screen draws the same";
  app.screen = screen::Offline{};
  update();
  EXPECT_NE(app.view_generation, generation);
  settings::display_settings().rich_graphics = true;
  const std::uint64_t fingerprint = app.view_fingerprint;
  app.screen = screen::Loading{};
  update();
  EXPECT_EQ(app.view_fingerprint, fingerprint) << "not computed in the rich mode";
}

}  // namespace
}  // namespace tegul::app
