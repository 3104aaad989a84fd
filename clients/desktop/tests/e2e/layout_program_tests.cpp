// The real program under the test run's display against the standalone fake
// service, looked at as a person sees its window: with more servers than the
// rail holds, the rail shows its scrollbar and dragging it reaches the last
// server and the "+" tile; in the smallest window the program allows, the
// shortcut list, a dialog, the settings and the quick switcher each fit,
// nothing cut, nothing over anything else, in Portuguese with the dark
// palette and in German with the light one. The in-process twin, at the same
// size, does each step first, tells where its texts stand and shows where to
// press; the real window must show what the twin shows.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "program.hpp"
#include "screens/chat/state.hpp"
#include "settings/display.hpp"
#include "settings/settings.hpp"

namespace tegul::e2e {
namespace {

using i18n::tr;

using tk::testing::DrawnText;

class LayoutProgram : public Program {
 protected:
  void TearDown() override {
    // The twin set the language and palette of this process from its settings.
    i18n::set_current_language(settings::Language::pt_br);
    settings::display_settings().appearance.store(0);
    Program::TearDown();
  }

  // A key in both, as X names it and as the toolkit does.
  void key(const std::string& x_name, tk::Key k, tk::Modifiers mods = {}) {
    twin->harness->press_key(k, mods);
    twin->harness->release_key(k, mods);
    twin->harness->frame();
    ASSERT_TRUE(screen::key(x_name));
  }
  // One notch of the wheel towards the user over a point, in both.
  void wheel_down(tk::Point at) {
    twin->harness->scroll(at, {tk::ScrollDelta::Unit::Lines, 0, -1});
    twin->harness->frame();
    ASSERT_TRUE(screen::click(window, at, 5));
  }
  // Until the twin shows the layer, opened all the way.
  bool opened(const std::function<bool()>& shown) {
    return twin->wait_for([&] {
      twin->harness->advance(std::chrono::milliseconds(50));
      return shown() && twin->chat()->layer_animations.opening.empty();
    });
  }
  // Escape in both, until the twin's layer has gone.
  void close_with_escape(const std::function<bool()>& gone) {
    ASSERT_NO_FATAL_FAILURE(key("Escape", tk::Key::named(tk::Named::Escape)));
    ASSERT_TRUE(twin->wait_for(gone));
    twin->harness->advance(std::chrono::milliseconds(600));
  }
  void picture(const std::string& name) { EXPECT_TRUE(screen::save(tk::testing::output_path("e2e_layout_" + name + ".png"))); }

  // The texts the twin drew over its last fill that covers `under` (a
  // dialog's backdrop, a screen's page), as drawn.
  std::vector<DrawnText> twin_texts_over(tk::Rect under) {
    twin->harness->frame();
    return tk::testing::drawn_texts(twin->harness->display_list(twin->harness->main()), under);
  }
  // What the twin shows over `under` stays in the window, each text whole
  // and none over another.
  void expect_fits(const std::string& what, tk::Rect under) {
    const std::vector<DrawnText> texts = twin_texts_over(under);
    ASSERT_FALSE(texts.empty()) << what;
    const tk::Rect whole = tk::Rect::from({0, 0}, window_size).expand(0.5f);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_TRUE(whole.contains(texts[i].box)) << what << ": \"" << texts[i].text << "\" leaves the window";
      EXPECT_FALSE(texts[i].cut) << what << ": \"" << texts[i].text << "\" is cut off";
      for (std::size_t j = i + 1; j < texts.size(); ++j) {
        const tk::Rect both = texts[i].box.intersection(texts[j].box);
        EXPECT_FALSE(both.width > 2 && both.height > 2)
            << what << ": \"" << texts[i].text << "\" and \"" << texts[j].text << "\" overlap";
      }
    }
  }
  tk::Rect whole_window() const { return tk::Rect::from({0, 0}, window_size); }
  // Whether the twin shows the text whole, inside the window.
  bool twin_shows_whole(const std::string& text) {
    const auto at = twin->harness->find_text(text);
    if (!at) return false;
    for (const DrawnText& d : twin_texts_over(whole_window()))
      if (d.text == text && d.box.height >= at->height - 1 && !d.cut) return true;
    return false;
  }

  // In the smallest window, the shortcut list, the mute dialog, the
  // settings and the quick switcher, each checked and pictured.
  void smallest_window(const std::string& suffix) {
    wanted_size = tk::Size{800, 480};
    sign_in_through_the_window();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(chat_shown());
    ASSERT_EQ(window_size, (tk::Size{800, 480})) << "the window was made the smallest size";
    ASSERT_TRUE(channel_shown());
    twin->harness->frame();
    // The notice the fake's missing plug-in catalogue leaves after every
    // sign-in floats over everything until read: waited for in both, as it
    // may come after the channel, and read.
    ASSERT_NO_FATAL_FAILURE(press_text_as_twin(tr("Entendi")));
    ASSERT_TRUE(twin->wait_for([&] { return !twin->shows_text(tr("Entendi")); }));
    picture("chat_" + suffix);
    tk::Modifiers ctrl;
    ctrl.ctrl = true;

    // Ctrl /: the shortcut list, inside the window; the wheel brings its
    // button into view, and it closes the list.
    ASSERT_NO_FATAL_FAILURE(key("ctrl+slash", tk::Key::character("/"), ctrl));
    const std::string title = tr("Atalhos do teclado");
    ASSERT_TRUE(opened([&] { return twin->shows_text(title); }));
    ASSERT_TRUE(shows_area_as_twin(Program::inside(*twin->harness->find_text(title))));
    ASSERT_NO_FATAL_FAILURE(expect_fits("the shortcut list", whole_window()));
    picture("shortcuts_" + suffix);
    const tk::Point over = twin->harness->find_text(tr("Navegar"))->center();
    for (int i = 0; i < 20 && !twin_shows_whole(tr("Fechar")); ++i) ASSERT_NO_FATAL_FAILURE(wheel_down(over));
    ASSERT_TRUE(twin_shows_whole(tr("Fechar"))) << "the wheel reaches the list's button";
    ASSERT_NO_FATAL_FAILURE(expect_fits("the shortcut list scrolled", whole_window()));
    ASSERT_TRUE(shows_area_as_twin(Program::inside(*twin->harness->find_text(tr("Fechar")))));
    picture("shortcuts_scrolled_" + suffix);
    ASSERT_NO_FATAL_FAILURE(press_text_as_twin(tr("Fechar")));
    ASSERT_TRUE(twin->wait_for([&] { return !twin->chat()->shortcut_list_open; }));
    twin->harness->advance(std::chrono::milliseconds(600));

    // The server header's mute button: its words whole, and the dialog it opens inside the window.
    ASSERT_TRUE(twin_shows_whole(tr("Silenciar"))) << "the button's label on one line";
    ASSERT_NO_FATAL_FAILURE(press_text_as_twin(tr("Silenciar")));
    const std::string mute = tr("Silenciar notificações");
    ASSERT_TRUE(opened([&] { return twin->shows_text(mute); }));
    ASSERT_TRUE(shows_area_as_twin(Program::inside(*twin->harness->find_text(mute))));
    ASSERT_NO_FATAL_FAILURE(expect_fits("the mute dialog", whole_window()));
    picture("mute_" + suffix);
    ASSERT_NO_FATAL_FAILURE(close_with_escape([&] { return !twin->chat()->mute_dialog; }));

    // Ctrl ,: the settings, their page and their dock inside the window.
    ASSERT_NO_FATAL_FAILURE(key("ctrl+comma", tk::Key::character(","), ctrl));
    ASSERT_TRUE(opened([&] { return twin->shows_id("settings-screen"); }));
    const tk::Rect settings = *twin->harness->find_id("settings-screen");
    ASSERT_TRUE(shows_area_as_twin(Program::inside(*twin->harness->find_text(tr("Configurações")))));
    ASSERT_NO_FATAL_FAILURE(expect_fits("the settings", settings));
    const tk::Rect dock = *twin->harness->find_id("settings-dock");
    EXPECT_TRUE(whole_window().contains(dock)) << "the dock inside the window";
    ASSERT_TRUE(shows_area_as_twin(Program::inside(dock)));
    picture("settings_" + suffix);
    ASSERT_NO_FATAL_FAILURE(close_with_escape([&] { return !twin->chat()->settings_section; }));

    // Ctrl K: the switcher's placeholder ends in an ellipsis inside its field.
    ASSERT_NO_FATAL_FAILURE(key("ctrl+k", tk::Key::character("k"), ctrl));
    ASSERT_TRUE(opened([&] { return twin->shows_id("switcher-input"); }));
    const tk::Rect field = *twin->harness->find_id("switcher-input");
    const std::string placeholder = tr("Buscar pessoas, conversas, servidores, canais ou mensagens");
    const auto texts = twin_texts_over(whole_window());
    const auto hint = std::find_if(texts.begin(), texts.end(), [&](const DrawnText& d) {
      return d.text.size() > 8 && placeholder.starts_with(d.text.substr(0, 8));
    });
    ASSERT_NE(hint, texts.end());
    if (hint->text != placeholder) EXPECT_TRUE(hint->text.ends_with("…")) << hint->text;
    EXPECT_LE(hint->box.right(), field.right() + 1);
    ASSERT_TRUE(shows_area_as_twin(Program::inside(hint->box), std::pair{field.x - 2, field.x + 3}));
    picture("switcher_" + suffix);
    ASSERT_NO_FATAL_FAILURE(key("Escape", tk::Key::named(tk::Named::Escape)));

    expect_no_secrets(end_and_read_logs(), record_of(port).value_or(Record{}));
  }
};

TEST_F(LayoutProgram, EveryServerAndThePlusTileAreReachedByTheRailsScrollbar) {
  NEEDS_X_DISPLAY();
  constexpr std::size_t more = 8;
  sign_in_through_the_window(false, [&] {
    ASSERT_NO_FATAL_FAILURE(order("servers", std::to_string(more)));
    twin->fake.add_servers(more);
  });
  if (HasFatalFailure()) return;
  ASSERT_TRUE(chat_shown());
  const std::string last_tile = "S" + std::to_string(more);  // "Servidor 8"
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text(last_tile) && twin->shows_id("server-rail-strip");
  }));
  const tk::Rect strip = *twin->harness->find_id("server-rail-strip");
  EXPECT_GT(twin->harness->find_id("rail-add")->x, strip.right()) << "the \"+\" tile starts out of the rail";
  // The rail shows it scrolls: its bar at the foot of the tiles, as the twin draws it.
  const tk::Rect bar{std::ceil(strip.x), std::floor(strip.bottom() - 6), std::floor(strip.width), 6};
  ASSERT_TRUE(shows_area_as_twin(bar)) << "the rail's scrollbar shows";
  picture("rail_start");

  // Dragging the bar's handle to the end brings the last tiles in.
  const tk::Point from{strip.x + 8, strip.bottom() - 2}, to{strip.right() + 40, strip.bottom() - 2};
  twin->harness->move_to(from);
  twin->harness->press(tk::MouseButton::Left);
  twin->harness->move_to(to);
  twin->harness->release(tk::MouseButton::Left);
  twin->harness->frame();
  ASSERT_TRUE(screen::drag(window, from, to));
  const tk::Rect add = *twin->harness->find_id("rail-add");
  ASSERT_TRUE(strip.contains(add)) << "the twin's \"+\" tile is in the rail";
  ASSERT_TRUE(strip.contains(*twin->harness->find_text(last_tile)));
  ASSERT_TRUE(shows_area_as_twin(bar)) << "the handle at the end";
  picture("rail_end");

  // The last server opens on a click on its tile.
  const json::Uuid last = FakeTegul::created_id(static_cast<std::uint8_t>(100 + 2 * (more - 1)));
  ASSERT_NO_FATAL_FAILURE(press_as_twin(twin->harness->find_text(last_tile)->center()));
  ASSERT_TRUE(twin->wait_for([&] { return twin->chat()->selected_server == last; }));
  ASSERT_TRUE(wait_for_record([&](const Record& r) {
    return std::any_of(r.requests.begin(), r.requests.end(),
                       [&](const Asked& a) { return a.path.starts_with("/api/guilds/" + last.to_string()); });
  })) << "the real window opened the last server";
  // And the "+" tile opens the entrance.
  ASSERT_NO_FATAL_FAILURE(press_id_as_twin("rail-add"));
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->advance(std::chrono::milliseconds(50));
    return twin->shows_text("Seu próximo lugar");
  }));
  ASSERT_TRUE(shows_as_twin(twin->harness->find_text("Seu próximo lugar")->center())) << "the entrance in the real window";
  picture("rail_entrance");
  expect_no_secrets(end_and_read_logs(), record_of(port).value_or(Record{}));
}

TEST_F(LayoutProgram, InTheSmallestWindowEachDialogAndTheSettingsFit) {
  NEEDS_X_DISPLAY();
  smallest_window("pt_dark");
}

TEST_F(LayoutProgram, InTheSmallestWindowTheyFitInGermanAndTheLightPalette) {
  NEEDS_X_DISPLAY();
  settings::Settings kept;
  kept.language = settings::Language::de;
  kept.theme = settings::ThemeMode::light;
  settings_json = settings::settings_to_json(kept);
  prepare_twin = [] {
    i18n::set_current_language(settings::Language::de);
    settings::display_settings().appearance.store(settings::appearance_light);
  };
  smallest_window("de_light");
}

}  // namespace
}  // namespace tegul::e2e
