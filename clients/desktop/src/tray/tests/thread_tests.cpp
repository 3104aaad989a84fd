#include <future>

#include <gtest/gtest.h>

#include "fake_icon.hpp"
#include "tray/thread.hpp"

namespace tegul::tray {
namespace {

using namespace std::chrono_literals;

TrayOptions options_with(std::shared_ptr<FakeIcon> icon, FakeAutostart& autostart) {
  TrayOptions options;
  options.icon = std::move(icon);
  options.autostart = autostart.access();
  return options;
}

TEST(TrayThread, StartsNotifiesAndStops) {
  auto icon = std::make_shared<FakeIcon>();
  FakeAutostart autostart;
  autostart.on = true;
  ASSERT_TRUE(tray_icon_thread(true, options_with(icon, autostart)));
  EXPECT_TRUE(tray_present());
  EXPECT_TRUE(tray_hidden_start());
  {
    std::lock_guard guard(icon->lock);
    EXPECT_TRUE(icon->created);
    EXPECT_EQ(icon->tooltips, std::vector<std::string>{"Tegul"});
    ASSERT_EQ(icon->menus.size(), 1u);
    EXPECT_TRUE(icon->menus[0][3].checked);  // start with the system as read
  }
  // Two states queued before the thread wakes are both applied, in order.
  tray_notify(TrayState{3, 0, 0, false, false});
  tray_notify(TrayState{0, 0, 0, true, false});
  tray_menu_handler("iniciar");  // switched on the tray thread
  tray_stop();
  EXPECT_FALSE(tray_present());
  std::lock_guard guard(icon->lock);
  EXPECT_EQ(icon->tooltips, (std::vector<std::string>{"Tegul", "Tegul · 3 mensagens não lidas", "Tegul"}));
  ASSERT_EQ(icon->menus.size(), 3u);
  EXPECT_TRUE(icon->menus[1][2].checked);   // muted
  EXPECT_FALSE(icon->menus[2][3].checked);  // start with the system switched off
  EXPECT_FALSE(autostart.on);
  EXPECT_TRUE(icon->removed);
}

TEST(TrayThread, NoIconMeansNoTrayAndStopIsHarmless) {
  auto icon = std::make_shared<FakeIcon>();
  icon->create_error = "no system tray";
  FakeAutostart autostart;
  EXPECT_FALSE(tray_icon_thread(true, options_with(icon, autostart)));
  EXPECT_FALSE(tray_present());
  EXPECT_FALSE(tray_hidden_start());  // a hidden start without an icon is not honoured
  tray_notify(TrayState{5, 0, 0, false, false});  // nobody listens: nothing happens
  tray_stop();
  tray_stop();
  EXPECT_FALSE(icon->removed);
  EXPECT_FALSE(tray_icon_thread(false, TrayOptions{}));  // no driver at all
}

TEST(TrayThread, ThreadThatDoesNotAnswerInTimeLeavesNoTrayAndEndsOnceItAnswers) {
  auto icon = std::make_shared<FakeIcon>();
  std::promise<void> release;
  auto released = release.get_future().share();
  // The autostart access lives in the thread's model: its end frees this.
  std::promise<void> ended;
  auto gone = std::shared_ptr<void>(nullptr, [&ended](void*) { ended.set_value(); });
  TrayOptions options;
  options.icon = icon;
  options.autostart = {[released] {
                         released.wait();
                         return false;
                       },
                       [](bool, bool) -> tl::expected<void, std::string> { return {}; },
                       [gone] { return true; }};
  gone.reset();
  options.answer_wait = 0ms;
  EXPECT_FALSE(tray_icon_thread(false, std::move(options)));
  release.set_value();
  EXPECT_FALSE(tray_present());
  ASSERT_EQ(ended.get_future().wait_for(20s), std::future_status::ready) << "the late thread never ended";
  std::lock_guard guard(icon->lock);
  EXPECT_FALSE(icon->created);
  EXPECT_TRUE(icon->tooltips.empty());
  EXPECT_TRUE(icon->menus.empty());
}

TEST(DesktopEvents, MenuChoicesReachTheOneReceiver) {
  // Taken once for the process: a repeated run finds it taken already.
  static std::optional<plat::rt::Receiver<DesktopEvent>> rx = desktop_event_receiver_take();
  ASSERT_TRUE(rx);
  EXPECT_FALSE(desktop_event_receiver_take());
  while (rx->try_recv()) {
  }
  for (const char* id : {"abrir", "silenciar", "sair", "atualizar", "desconhecido", "iniciar"}) tray_menu_handler(id);
  desktop_event_send_open();
  std::vector<DesktopEvent> got;
  while (auto e = rx->try_recv()) got.push_back(*e);
  EXPECT_EQ(got, (std::vector<DesktopEvent>{DesktopEvent::Open, DesktopEvent::ToggleMute, DesktopEvent::Quit,
                                            DesktopEvent::RestartToUpdate, DesktopEvent::Open}));
}

}  // namespace
}  // namespace tegul::tray
