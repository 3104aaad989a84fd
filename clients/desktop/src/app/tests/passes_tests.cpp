// The top-level update: its timing and the passes after every message (the
// send pump, the tray and the taskbar, the login screen never left hidden,
// the window icon, the chat screen's desktop status and the view fingerprint,
// the pictures the chat screen's planners ask for).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/passes.hpp"
#include "app_fixture.hpp"
#include "fake_service.hpp"
#include "media/decode.hpp"
#include "net/session_store/session_store.hpp"
#include "screens/chat/servers/icons.hpp"
#include "tk/testing.hpp"
#include "vault/vault.hpp"
#include "tasks/media_kit.hpp"
#include "tray/desktop_events.hpp"
#include "screens/chat/feed/outbox.hpp"
#include "screens/chat/state.hpp"
#include "themes/background.hpp"
#include "screens/chat/update.hpp"
#include "settings/display.hpp"

namespace tegul::app {
namespace {

using namespace testing;

// The display settings outlive a single test, and both the tests and the passes they run write to
// them. The fixture therefore keeps the language, icon collection and rich graphics values before
// each test and puts them back afterwards, so that no test's result depends on the ones run before
// it.
class Passes : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    auto& display = settings::display_settings();
    saved_language = display.language.load();
    saved_icons = display.icon_collection.load();
    saved_rich = display.rich_graphics.load();
    // Language and icon collection start from 0, the value the passes are compared with below.
    // Rich graphics is only saved: the one test whose result rests on it sets it itself.
    display.language = 0;
    display.icon_collection = 0;
  }
  void TearDown() override {
    auto& display = settings::display_settings();
    display.language = saved_language;
    display.icon_collection = saved_icons;
    display.rich_graphics = saved_rich;
  }
  // The passes run after whatever message was handled, so a plain idle_check is enough to set them
  // going. The returned task holds the work they asked for: the tests either count its units or
  // run it.
  tk::Task<AppMessage> update() { return app_update(app, plain(AppMessageKind::idle_check)); }

  std::uint8_t saved_language = 0;
  std::uint8_t saved_icons = 0;
  bool saved_rich = false;
};

TEST_F(Passes, AnUpdateIsSlowOnlyPastSixteenMilliseconds) {
  // The limit itself still counts as fast: 16 ms exactly leaves no measure, and one nanosecond
  // more leaves one.
  note_update_time(app, std::chrono::milliseconds(16), "gateway");
  EXPECT_TRUE(measured("slow_update").empty());
  note_update_time(app, std::chrono::milliseconds(16) + std::chrono::nanoseconds(1), "gateway");
  ASSERT_EQ(measures().size(), 1u);
  EXPECT_EQ(measures()[0].name, "slow_update");
  EXPECT_EQ(measures()[0].detail, "gateway");
  // 16 ms and 1 ns make 16.000001 ms. The narrow tolerance would catch a time cut down to whole
  // milliseconds or microseconds.
  EXPECT_NEAR(measures()[0].ms, 16.000001, 1e-9);
}

TEST_F(Passes, TheSendQueueSendsOneMessageAtATime) {
  sign_in(1);
  // Both messages are queued before the first pass, so the pump has a choice and must take the
  // older one.
  for (const char* text : {"um", "dois"}) {
    chat().draft = text;
    chat::chat_update(chat(), {chat::MessageTag::send, {}});
  }
  // The task is kept but not run, so no answer arrives and the first entry is still in flight at
  // the next update.
  const auto first = update();
  EXPECT_EQ(chat().outbox.entries[0].state, chat::OutboxState::Sending);
  EXPECT_EQ(chat().outbox.entries[1].state, chat::OutboxState::Queued);
  EXPECT_GT(first.units(), 0u);
  update();
  EXPECT_EQ(chat().outbox.entries[1].state, chat::OutboxState::Queued) << "nothing more while one is in flight";
  // Set by hand in place of a failed send. A waiting entry holds back those behind it, so a later
  // message can't overtake an earlier one.
  chat().outbox.entries[0].state = chat::OutboxState::WaitingRetry;
  update();
  EXPECT_EQ(chat().outbox.entries[1].state, chat::OutboxState::Queued) << "nor while it waits for its retry";
}

TEST_F(Passes, TheTrayAndTheTaskbarHearOfChangesOnly) {
  sign_in(1);
  // Three unread messages in one conversation are the source of both numbers below, the tray's and
  // the badge's.
  chat().unread[id(10)] = chat::UnreadEntry{3, false, std::nullopt};
  update();
  ASSERT_TRUE(app.tray_state_sent);
  EXPECT_EQ(app.tray_state_sent->unread, 3u);
  EXPECT_EQ(app.badge_shown, (std::pair<std::uint32_t, bool>{3, false}));
  EXPECT_EQ(update().units(), 0u) << "nothing changed, nothing sent";

  // A language change reaches the tray and puts the badge up again.
  settings::display_settings().language = 2;
  // The unread count is still 3 here, so work can only come from the language, which must be part
  // of what the pass compares.
  EXPECT_GT(update().units(), 0u);
  EXPECT_EQ(app.tray_state_sent->language, 2);
  settings::display_settings().language = 9;  // beyond the table: the source language
  update();
  EXPECT_EQ(app.tray_state_sent->language, 0);

  // Switching the badge off has to put up a count of 0. Merely sending nothing more would leave
  // the 3 on the taskbar.
  app.settings.tray.taskbar_badge = false;
  update();
  EXPECT_EQ(app.badge_shown, (std::pair<std::uint32_t, bool>{0, false}));
  EXPECT_EQ(app.tray_state_sent->unread, 3u) << "the tray counts whatever the badge setting";
}

// The icon comes into the tray after the first frame: from then on the
// settings know of it, the tray hears the state and closing the window hides
// it there.
TEST_F(Passes, ATrayThatShowsAfterTheStartTakesTheCloseButton) {
  app.tray_available = false;
  app.settings.tray.close_to_tray = true;
  sign_in(1);
  update();
  EXPECT_FALSE(chat().tray_present);
  // This one message must do three things: mark the tray as available, pass that on to the chat
  // screen and leave a state sent to the tray. The close button relies on the first of them.
  app_update(app, tray_message(0, static_cast<std::uint8_t>(tray::DesktopEvent::TrayShown)));
  EXPECT_TRUE(app.tray_available);
  EXPECT_TRUE(chat().tray_present);
  ASSERT_TRUE(app.tray_state_sent);
  app_update(app, tray_message(1, 0));  // the window's close button
  EXPECT_FALSE(app.window_shown) << "hidden in the tray, not ended";
}

TEST_F(Passes, TheLoginScreenIsShownOnceWhenTheWindowWasHidden) {
  app.screen = screen::Login{login::login_state_fresh()};
  app.window_shown = false;
  // Both marks of a hidden window are set, so the test sees that showing it clears the time as
  // well as the flag.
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
  // The Loading screen wants collection 0, and 7 is compared as 0. The pass finds no difference,
  // so it leaves the raw 7 where it is.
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
  // The desktop still reports ready, and the pass copies the state only when the desktop's own
  // status changes. So the user's choice outlasts the next update, while the step from ready to
  // installing replaces it.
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
  // The generation is a bool that flips, so two changes would bring it back to the same value.
  // That is why it is checked after each single change of screen.
  const bool generation = app.view_generation;
  update();
  EXPECT_EQ(app.view_generation, generation) << "the same screen draws the same";
  app.screen = screen::Offline{};
  update();
  EXPECT_NE(app.view_generation, generation);
  settings::display_settings().rich_graphics = true;
  // Taken after the switch to rich mode. The screen then changes once more, yet the stored
  // fingerprint must stay as the light mode left it.
  const std::uint64_t fingerprint = app.view_fingerprint;
  app.screen = screen::Loading{};
  update();
  EXPECT_EQ(app.view_fingerprint, fingerprint) << "not computed in the rich mode";
}

// The picture tasks decode through media handling while a test runs.
struct MediaKitInUse {
  // The picture kit is shared by the whole process. Tying it to a scope means the destructor takes
  // it out again even when a failed ASSERT leaves the test early.
  MediaKitInUse() { tasks::set_platform_picture_kit(tasks::make_media_picture_kit(nullptr, nullptr)); }
  ~MediaKitInUse() { tasks::set_platform_picture_kit(nullptr); }
};

TEST_F(Passes, ThePicturesThePlannersWantAreFetchedForThisChatScreenAndApplied) {
  tk::testing::ensure_application();
  MediaKitInUse kit;
  tegul::testing::FakeService service;
  auto store = std::make_shared<net::VaultSessionStore>(std::make_shared<plat::vault::MemoryVault>());
  app.api = net::api_client_new(service.base_url(), std::move(store));
  // Written straight into the client's token state, so no sign-in request turns up among the
  // requests counted below.
  app.api.tokens->state.access_token = "acesso";
  const auto png = media::encode_png(media::blank_rgba(32, 32));
  ASSERT_TRUE(png);
  const std::string png_text(png->begin(), png->end());
  const std::string icon = "/api/guilds/" + id(50).to_string() + "/icon";
  for (const std::string& path : {icon, std::string("/api/anexos/30.png")}) {
    service.on("GET", path, tegul::testing::FakeResponse{200, {{"Content-Type", "image/png"}}, png_text,
                                                         tegul::testing::FakeResponse::Mode::answer});
  }
  sign_in(1);
  records::Guild server;
  server.id = id(50);
  server.icon_url = icon;
  chat().servers.push_back(server);
  // Only the server icon is queued this way. The attachment is put into the conversation
  // afterwards, so its download has to come from the pass looking at the messages.
  chat::refresh_art_targets(chat());
  records::Message with_file = message(id(10), 7, user(2));
  records::Attachment& preview = with_file.attachments.emplace_back();
  preview.id = id(30);
  preview.content_type = "image/png";
  preview.size_bytes = png->size();
  preview.url = "/api/anexos/30.png";
  chat().messages[id(10)][7] = with_file;

  // run gathers the messages the task ends with but doesn't deliver them, so the chat screen
  // hasn't seen any picture yet.
  std::vector<AppMessage> answers = run(update());
  std::vector<std::string> asked;
  for (const auto& r : service.requests()) asked.push_back(r.method + " " + r.target);
  // The two downloads may reach the service in either order, but there must be no third.
  EXPECT_THAT(asked, ::testing::UnorderedElementsAre("GET " + icon, "GET /api/anexos/30.png"));
  EXPECT_TRUE(chat().art_targets.empty()) << "taken by the pass";
  // Since the first answers are still undelivered, it is the record of what was asked, not the
  // pictures themselves, that prevents a second download.
  EXPECT_TRUE(run(update()).empty()) << "nothing asked twice";

  // Every answer belongs to this chat screen.
  ASSERT_EQ(answers.size(), 2u);
  for (AppMessage& answer : answers) {
    const Boxed* box = answer.get<Boxed>();
    ASSERT_NE(box, nullptr);
    // The generation ties an answer to the chat screen that asked for it. It is read before the
    // move below, which takes the box away with the message.
    EXPECT_EQ(box->chat_generation, app.chat_generation);
    deliver(std::move(answer));
  }
  ASSERT_TRUE(chat().server_icon_images.contains(id(50)));
  EXPECT_EQ(chat().server_icon_images[id(50)].path, icon);
  EXPECT_TRUE(chat().attachment_media.images.contains(id(30)));
  // One download fills both the full image and its thumbnail.
  EXPECT_TRUE(chat().attachment_media.thumbnails.contains(id(30)));
}

TEST_F(Passes, ASavedBackgroundIsReadOnceAndItsAnswerLandsInItsSlot) {
  using Slot = chat::BackgroundSlot::Kind;
  sign_in(1);
  settings::SavedBackground own;
  own.hash = std::string(64, 'a');
  settings::SavedTheme theme;
  theme.hash = std::string(64, 'b');
  chat().prefs.look.background = own;
  chat().prefs.look.theme = theme;
  // A slot marked due asks for its saved picture to be read. Both are set so that the order of the
  // loads can be checked.
  chat().look.own_image.kind = Slot::due;
  chat().look.theme_image.kind = Slot::due;
  // Collecting the loads also moves their slots from due to preparing, which is why asking again
  // straight away returns nothing.
  const std::vector<themes::SavedLook> loads = saved_background_loads_due(chat());
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(std::get<settings::SavedBackground>(loads[0]), own) << "the own one first";
  EXPECT_EQ(std::get<themes::SavedThemeHash>(loads[1]).hash, theme.hash);
  EXPECT_EQ(chat().look.own_image.kind, Slot::preparing);
  EXPECT_EQ(chat().look.theme_image.kind, Slot::preparing);
  EXPECT_TRUE(saved_background_loads_due(chat()).empty());
  chat().look.theme_image.kind = Slot::due;
  // The slot is still due, but with the saved theme gone there is no hash to read by, so no load
  // may come out.
  chat().prefs.look.theme.reset();
  EXPECT_TRUE(saved_background_loads_due(chat()).empty()) << "nothing saved to read";

  // Through the update: a picture missing from disk leaves its slot failed.
  tk::testing::ensure_application();
  chat().look.own_image.kind = Slot::due;
  for (AppMessage& answer : run(update())) deliver(std::move(answer));
  EXPECT_EQ(chat().look.own_image.kind, Slot::failed);
  EXPECT_FALSE(chat().look.own_image.error.empty());

  // A ready picture is made for the size it is shown at once; the render ends.
  chat::BackgroundPicture picture(themes::make_image_handle(2, 2, std::vector<std::uint8_t>(16, 255)));
  // The picture above is 2 by 2 pixels of four bytes each, hence its 16 bytes.
  picture.live = std::make_shared<themes::CoverCacheSlot>();
  chat().look.own_image = {Slot::ready, picture, {}};
  chat().look.shown_size = std::pair<std::uint32_t, std::uint32_t>{100, 60};
  // The answers are held back, so the render counts as running during the next update. Delivering
  // them is what clears the flag.
  std::vector<AppMessage> rendered = run(update());
  EXPECT_TRUE(chat().look.render_in_progress);
  EXPECT_TRUE(run(update()).empty()) << "one render at a time";
  for (AppMessage& answer : rendered) deliver(std::move(answer));
  EXPECT_FALSE(chat().look.render_in_progress);
  EXPECT_TRUE(run(update()).empty()) << "the same size is not covered again";
}

}  // namespace
}  // namespace tegul::app
