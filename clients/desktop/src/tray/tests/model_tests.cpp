#include <gtest/gtest.h>

#include "fake_icon.hpp"
#include "tray/model.hpp"

namespace tegul::tray {
namespace {

using namespace std::chrono_literals;
using Kind = TrayMenuEntry::Kind;

std::vector<std::string> ids(const std::vector<TrayMenuEntry>& menu) {
  std::vector<std::string> out;
  for (const auto& e : menu) out.push_back(e.kind == Kind::separator ? "-" : e.id);
  return out;
}

TEST(TrayMenu, EntriesInOrder) {
  auto menu = tray_menu_build(true, false, false);
  EXPECT_EQ(ids(menu), (std::vector<std::string>{"abrir", "-", "silenciar", "iniciar", "-", "sair"}));
  EXPECT_EQ(menu[0], (TrayMenuEntry{Kind::plain, "abrir", "Abrir o Tegul", false}));
  EXPECT_EQ(menu[2], (TrayMenuEntry{Kind::check, "silenciar", "Silenciar notificações", true}));
  EXPECT_EQ(menu[3], (TrayMenuEntry{Kind::check, "iniciar", "Abrir ao iniciar o Windows", false}));
  EXPECT_EQ(menu[5], (TrayMenuEntry{Kind::plain, "sair", "Sair", false}));

  // An update ready: its entry sits between the second separator and "Sair".
  auto with_update = tray_menu_build(false, true, true);
  EXPECT_EQ(ids(with_update), (std::vector<std::string>{"abrir", "-", "silenciar", "iniciar", "-", "atualizar", "sair"}));
  EXPECT_EQ(with_update[5].label, "Reiniciar para atualizar");
  EXPECT_TRUE(with_update[3].checked);

  // "Sair" is translated in the tray's own context.
  Translate tr = [](std::string_view text, std::string_view context) {
    return std::string(context) + "|" + std::string(text);
  };
  EXPECT_EQ(tray_menu_build(false, false, false, tr).back().label, "bandeja|Sair");
  EXPECT_EQ(tray_menu_build(false, false, false, tr).front().label, "|Abrir o Tegul");
}

TEST(TrayMenu, ChoicesAndTheirActions) {
  EXPECT_EQ(tray_menu_action("abrir"), MenuAction(DesktopEvent::Open));
  EXPECT_EQ(tray_menu_action("sair"), MenuAction(DesktopEvent::Quit));
  EXPECT_EQ(tray_menu_action("silenciar"), MenuAction(DesktopEvent::ToggleMute));
  EXPECT_EQ(tray_menu_action("atualizar"), MenuAction(DesktopEvent::RestartToUpdate));
  EXPECT_EQ(tray_menu_action("iniciar"), MenuAction(ToggleAutostart{}));
  EXPECT_EQ(tray_menu_action("Sair"), MenuAction(std::monostate{}));
  EXPECT_EQ(static_cast<int>(DesktopEvent::RestartToUpdate), 4);
}

TEST(TrayTooltip, CountsAndTheCap) {
  EXPECT_EQ(tray_tooltip_text(0), "Tegul");
  EXPECT_EQ(tray_tooltip_text(1), "Tegul · 1 mensagem não lida");
  EXPECT_EQ(tray_tooltip_text(2), "Tegul · 2 mensagens não lidas");
  EXPECT_EQ(tray_tooltip_text(99), "Tegul · 99 mensagens não lidas");
  EXPECT_EQ(tray_tooltip_text(100), "Tegul · 99+ mensagens não lidas");
}

TEST(TrayClicks, DoubleClickOpensAndSwallowsItsRelease) {
  ClickPolicy policy;
  const auto t = [](int ms) { return plat::rt::Instant{std::chrono::milliseconds(1000 + ms)}; };
  const auto dbl = 500ms;
  // press, release, double click, release: Click, Open, nothing.
  EXPECT_EQ(policy.on_event(IconEvent::other, t(0), dbl), std::nullopt);
  EXPECT_EQ(policy.on_event(IconEvent::left_click_released, t(50), dbl), DesktopEvent::Click);
  EXPECT_EQ(policy.on_event(IconEvent::left_double_click, t(150), dbl), DesktopEvent::Open);
  EXPECT_EQ(policy.on_event(IconEvent::left_click_released, t(650), dbl), std::nullopt);  // at the deadline
  // A single click later than the double-click time sends Click again.
  EXPECT_EQ(policy.on_event(IconEvent::left_double_click, t(1000), dbl), DesktopEvent::Open);
  EXPECT_EQ(policy.on_event(IconEvent::left_click_released, t(1501), dbl), DesktopEvent::Click);
  EXPECT_EQ(policy.on_event(IconEvent::left_click_released, t(1600), dbl), DesktopEvent::Click);
}

TEST(TrayModelTest, ChangesTouchOnlyWhatChanged) {
  FakeIcon icon;
  FakeAutostart autostart;
  TrayModel model(icon, autostart.access(), {}, 0);
  EXPECT_EQ(model.tooltip(), "Tegul");

  model.apply(TrayState{3, 0, 0, false, false});
  model.apply(TrayState{0, 0, 0, false, false});
  EXPECT_EQ(icon.tooltips, (std::vector<std::string>{"Tegul · 3 mensagens não lidas", "Tegul"}));
  EXPECT_TRUE(icon.menus.empty());  // no flag or language changed
  EXPECT_EQ(icon.icon_attempts, 0);

  model.apply(TrayState{0, 2, 0, false, false});  // the language alone rebuilds the menu
  EXPECT_EQ(icon.menus.size(), 1u);
  model.apply(TrayState{0, 2, 0, false, true});
  ASSERT_EQ(icon.menus.size(), 2u);
  EXPECT_EQ(ids(icon.menus.back())[5], "atualizar");
  model.apply(TrayState{0, 2, 0, false, false});
  EXPECT_EQ(ids(icon.menus.back()).size(), 6u);
  model.apply(TrayState{0, 9, 0, false, false});  // 9 counts as 0: a change
  EXPECT_EQ(icon.menus.size(), 4u);
  model.apply(TrayState{0, 0, 0, false, false});
  EXPECT_EQ(icon.menus.size(), 4u);
}

TEST(TrayModelTest, BrokenIconKeepsTheOldOneAndRetries) {
  FakeIcon icon;
  icon.broken_kind = 3;
  FakeAutostart autostart;
  TrayModel model(icon, autostart.access(), {}, 0);
  model.apply(TrayState{0, 0, 3, false, false});
  model.apply(TrayState{0, 0, 3, false, false});
  EXPECT_EQ(icon.icon_attempts, 2);
  EXPECT_EQ(model.icon_kind(), 0);
  model.apply(TrayState{0, 0, 5, false, false});
  model.apply(TrayState{0, 0, 5, false, false});
  EXPECT_EQ(icon.icon_attempts, 3);
  EXPECT_EQ(model.icon_kind(), 5);
}

TEST(TrayModelTest, AutostartToggleFromTheMenu) {
  FakeIcon icon;
  FakeAutostart autostart;
  autostart.on = true;
  autostart.hidden_setting = false;
  TrayModel model(icon, autostart.access(), {}, 0);
  EXPECT_TRUE(model.menu()[3].checked);

  model.apply(ToggleAutostart{});
  EXPECT_FALSE(autostart.on);
  ASSERT_EQ(icon.menus.size(), 1u);
  EXPECT_FALSE(icon.menus.back()[3].checked);

  model.apply(ToggleAutostart{});  // written with the stored start-hidden choice
  EXPECT_EQ(autostart.writes.back(), std::make_pair(true, false));
  EXPECT_TRUE(icon.menus.back()[3].checked);

  autostart.fail = true;  // a failed switch changes nothing, and the menu stays
  model.apply(ToggleAutostart{});
  EXPECT_TRUE(autostart.on);
  EXPECT_EQ(icon.menus.size(), 2u);
}

}  // namespace
}  // namespace tegul::tray
