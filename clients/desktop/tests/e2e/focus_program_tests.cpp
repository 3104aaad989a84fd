// Where the keys go in the real program's window, against the standalone
// fake service: a field that opens focused takes what is typed next without
// a click (the find bar, the message being edited from its pencil or with
// the up arrow, the picker's search, a dialog), one field at a time draws as
// focused (the login form's e-mail and password), and letters typed with no
// field focused reach the composer whole, r, e and Space among them. What
// is sent is read from the fake's record; what is shown is compared with the
// twin, which typed the same, and the twin's own state says the keys arrived.
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "display.hpp"
#include "json/value.hpp"
#include "program.hpp"
#include "screens/chat/state.hpp"

namespace tegul::e2e {
namespace {

using namespace std::chrono_literals;

const tk::Modifiers ctrl{false, true, false, false, false};

class Focus : public Program {
 protected:
  // Signed in through the window, the server's channel shown.
  void in_the_channel() {
    ASSERT_NO_FATAL_FAILURE(sign_in_through_the_window());
    ASSERT_TRUE(channel_shown());
  }
  // A click on a message of the feed, in both: no field has the focus after it.
  void click_feed(const std::string& text = "Mensagem 126") {
    const auto row = twin->harness->find_text(text);
    ASSERT_TRUE(row) << text;
    ASSERT_NO_FATAL_FAILURE(press_as_twin({row->x + 4, row->center().y}));
    ASSERT_FALSE(twin->harness->focused()) << "the press left every field";
  }
  // Keys typed into both, then the window waits to show them as the twin does
  // in the field the twin has focused.
  void type_both(const std::string& text, float text_x) {
    twin->harness->type_text(text);
    twin->harness->settle(20ms);
    ASSERT_TRUE(screen::type(text));
    ASSERT_TRUE(shows_typed_as_twin(text_x));
  }
  // A named key or a chord ("ctrl+f") in both.
  void chord(const std::string& name, tk::Key key, tk::Modifiers mods = {}) {
    ASSERT_TRUE(screen::key(name));
    twin->harness->press_key(key, mods);
    twin->harness->release_key(key, mods);
    twin->harness->settle(20ms);
    twin->harness->frame();
  }
  // Waits until the window shows a colour at a point.
  bool shows_colour(tk::Point at, tk::Color expected, std::chrono::seconds limit = 10s) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      if (auto shown = screen::pixel(window, at); shown && near(*shown, expected)) return true;
      std::this_thread::sleep_for(50ms);
    }
    screen::save(tk::testing::output_path("e2e_focus_shown.png"));
    return false;
  }
  // The texts of the messages the program sent and edited, as the service received them.
  std::vector<std::string> contents(const std::string& method) {
    std::vector<std::string> out;
    auto record = record_of(port);
    if (!record) return out;
    for (const Asked& a : record->requests) {
      if (a.method != method || a.path.find("/messages") == std::string::npos) continue;
      auto body = json::parse_value(a.body);
      if (!body || !body->as_object()) continue;
      if (const json::Value* c = body->as_object()->find("content"); c && c->as_string()) out.push_back(*c->as_string());
    }
    return out;
  }
  bool received(const std::string& method, const std::string& content) {
    return wait_for_record([&](const Record&) {
      for (const std::string& c : contents(method))
        if (c == content) return true;
      return false;
    });
  }
};

// The middle of a field's top border line, on the first or the second row
// of pixels it covers.
tk::Point top_border(const tk::Rect& field, int row) { return {field.center().x, std::floor(field.y) + 0.5f + row}; }

TEST_F(Focus, TheLoginFormDrawsOneFocusedFieldAndTypingWithoutAFieldReachesTheComposerWhole) {
  NEEDS_X_DISPLAY();
  if (private_keyring()) forget_session();
  ASSERT_NO_FATAL_FAILURE(start_service());
  ASSERT_NO_FATAL_FAILURE(start_program());
  twin.emplace();
  twin->start(window_size);
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("login-view"); }));
  const auto email = twin->harness->find_text("voce@exemplo.com");
  const auto password = twin->harness->find_text("Sua senha");
  ASSERT_TRUE(email && password);
  ASSERT_TRUE(shows_area_as_twin(inside(*email)));
  tk::Color resting[2];
  for (int row : {0, 1}) resting[row] = twin->harness->pixel(twin->harness->main(), top_border(*email, row));
  const auto rgb = [](tk::Color c) { return screen::Rgb{int(c.r * 255), int(c.g * 255), int(c.b * 255)}; };

  // The e-mail, then the password: the e-mail lets go of its focus ring and caret.
  twin->harness->click(email->center());
  twin->harness->type_text(FakeTegul::email);
  ASSERT_TRUE(screen::click(window, email->center()));
  ASSERT_TRUE(screen::type(FakeTegul::email));
  ASSERT_TRUE(shows_typed_as_twin(email->x));
  // The row of the border that the focus ring changes most.
  int row = 0;
  tk::Color ring = twin->harness->pixel(twin->harness->main(), top_border(*email, 0));
  if (near(rgb(ring), resting[0])) {
    row = 1;
    ring = twin->harness->pixel(twin->harness->main(), top_border(*email, 1));
  }
  ASSERT_FALSE(near(rgb(ring), resting[row])) << "the focus draws a ring";
  twin->harness->click(password->center());
  twin->harness->type_text(FakeTegul::password);
  ASSERT_TRUE(screen::click(window, password->center()));
  ASSERT_TRUE(screen::type(FakeTegul::password));
  ASSERT_TRUE(shows_typed_as_twin(password->x));
  EXPECT_TRUE(shows_colour(top_border(*email, row), resting[row])) << "the e-mail field still draws as focused";
  EXPECT_TRUE(shows_colour(top_border(*password, row), ring)) << "the password field draws as focused";
  ASSERT_TRUE(shows_area_as_twin(inside(*email)));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_focus_login.png")));
  ASSERT_TRUE(screen::key("Return"));
  ASSERT_TRUE(wait_for_record([](const Record& r) { return r.readies == 1; }));
  twin->press_enter();
  ASSERT_TRUE(twin->ready());
  ASSERT_TRUE(channel_shown());

  // With no field focused, each letter reaches the composer: r, e and
  // Space are no shortcuts while no menu or viewer is open.
  for (const std::string text : {"hello world", "recebido e lido"}) {
    ASSERT_NO_FATAL_FAILURE(click_feed());
    const auto composer = twin->harness->find_id("composer-input");
    ASSERT_TRUE(composer);
    ASSERT_NO_FATAL_FAILURE(type_both(text, composer->x));
    EXPECT_EQ(twin->chat()->draft, text);
    ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_focus_typed.png")));
    ASSERT_TRUE(screen::key("Return"));
    EXPECT_TRUE(received("POST", text)) << "the service got another text than \"" << text << "\"";
    twin->press_enter();
    ASSERT_TRUE(twin->wait_for([&] { return twin->count_text(text) == 1 && twin->chat()->draft.empty(); }));
  }
  EXPECT_EQ(contents("POST"), (std::vector<std::string>{"hello world", "recebido e lido"}));
  EXPECT_TRUE(program->running());
}

TEST_F(Focus, FieldsThatOpenFocusedTakeTheKeysWithoutAClick) {
  NEEDS_X_DISPLAY();
  ASSERT_NO_FATAL_FAILURE(in_the_channel());

  // Ctrl+F: the find bar's field.
  ASSERT_NO_FATAL_FAILURE(click_feed());
  ASSERT_NO_FATAL_FAILURE(chord("ctrl+f", tk::Key::character("f"), ctrl));
  const auto find = twin->harness->find_id("find-input");
  ASSERT_TRUE(find);
  ASSERT_NO_FATAL_FAILURE(type_both("Mensagem 12", find->x));
  ASSERT_TRUE(twin->chat()->find_bar);
  EXPECT_EQ(twin->chat()->find_bar->query, "Mensagem 12");
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_focus_find.png")));
  ASSERT_NO_FATAL_FAILURE(chord("Escape", tk::Key::named(tk::Named::Escape)));
  if (twin->chat()->find_bar) ASSERT_NO_FATAL_FAILURE(chord("Escape", tk::Key::named(tk::Named::Escape)));
  ASSERT_TRUE(twin->wait_for([&] { return !twin->chat()->find_bar; }));

  // A message of one's own, then its edit field from the up arrow and from
  // the pencil: each takes what is typed next.
  const auto composer = twin->harness->find_id("composer-input");
  ASSERT_TRUE(composer);
  ASSERT_NO_FATAL_FAILURE(press_as_twin({composer->x + 4, composer->center().y}));
  ASSERT_NO_FATAL_FAILURE(type_both("minha", composer->x));
  ASSERT_TRUE(screen::key("Return"));
  ASSERT_TRUE(received("POST", "minha"));
  twin->press_enter();
  ASSERT_TRUE(twin->wait_for([&] { return twin->count_text("minha") == 1 && twin->chat()->draft.empty(); }));
  ASSERT_NO_FATAL_FAILURE(chord("Up", tk::Key::named(tk::Named::ArrowUp)));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("edit-input"); }));
  const auto edit = twin->harness->find_id("edit-input");
  ASSERT_TRUE(edit);
  ASSERT_NO_FATAL_FAILURE(type_both(" mensagem", edit->x));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_focus_edit_up.png")));
  ASSERT_TRUE(screen::key("Return"));
  EXPECT_TRUE(received("PATCH", "minha mensagem")) << "the edit typed after the up arrow";
  twin->press_enter();
  ASSERT_TRUE(twin->wait_for([&] { return !twin->chat()->editing; }));
  twin->harness->frame();

  // The fake service keeps the edit: the row reads as edited.
  const auto own = twin->harness->find_text("minha mensagem");
  ASSERT_TRUE(own);
  ASSERT_TRUE(shows_as_twin({own->x + 4, own->center().y}));
  twin->harness->move_to(own->center());
  twin->harness->frame();
  ASSERT_TRUE(screen::move(window, own->center()));
  const auto pencil = twin->harness->find_id("hover-edit");
  ASSERT_TRUE(pencil) << "the row's bar shows the pencil";
  ASSERT_NO_FATAL_FAILURE(press_as_twin(pencil->center()));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("edit-input"); }));
  ASSERT_NO_FATAL_FAILURE(type_both(" de novo", twin->harness->find_id("edit-input")->x));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_focus_edit_pencil.png")));
  ASSERT_TRUE(screen::key("Return"));
  EXPECT_TRUE(received("PATCH", "minha mensagem de novo")) << "the edit typed after the pencil";
  twin->press_enter();
  ASSERT_TRUE(twin->wait_for([&] { return !twin->chat()->editing; }));

  // The picker opened from a message's menu: its search.
  ASSERT_NO_FATAL_FAILURE(open_message_menu("Mensagem 127"));
  const auto pick = twin->harness->find_id("menu-pick");
  ASSERT_TRUE(pick);
  ASSERT_NO_FATAL_FAILURE(press_as_twin(pick->center()));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("palette-search"); }));
  const auto search = twin->harness->find_id("palette-search");
  ASSERT_NO_FATAL_FAILURE(type_both("gato", search->x));
  EXPECT_EQ(twin->chat()->picker_search, "gato");
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_focus_picker.png")));
  ASSERT_NO_FATAL_FAILURE(chord("Escape", tk::Key::named(tk::Named::Escape)));
  if (twin->chat()->picker_open) ASSERT_NO_FATAL_FAILURE(chord("Escape", tk::Key::named(tk::Named::Escape)));
  ASSERT_TRUE(twin->wait_for([&] { return !twin->chat()->picker_open; }));

  // The settings, opened with Ctrl+comma while the composer has the keys:
  // their search takes what is typed next, and the composer hidden beneath
  // gets none of it; Escape closes them.
  const auto typing_here = twin->harness->find_id("composer-input");
  ASSERT_TRUE(typing_here);
  ASSERT_NO_FATAL_FAILURE(press_as_twin({typing_here->x + 4, typing_here->center().y}));
  ASSERT_NO_FATAL_FAILURE(chord("ctrl+comma", tk::Key::character(","), ctrl));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("settings-search"); }));
  ASSERT_NO_FATAL_FAILURE(type_both("idio", twin->harness->find_id("settings-search")->x));
  EXPECT_EQ(twin->chat()->settings_search, "idio");
  EXPECT_TRUE(twin->chat()->draft.empty());
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_focus_settings.png")));
  ASSERT_NO_FATAL_FAILURE(chord("Escape", tk::Key::named(tk::Named::Escape)));
  ASSERT_TRUE(twin->wait_for([&] { return !twin->chat()->settings_section; }));

  // A dialog: the quick switcher's field, whose first result Return opens.
  ASSERT_NO_FATAL_FAILURE(click_feed());
  ASSERT_NO_FATAL_FAILURE(chord("ctrl+k", tk::Key::character("k"), ctrl));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("switcher-input"); }));
  ASSERT_NO_FATAL_FAILURE(type_both("Bruno", twin->harness->find_id("switcher-input")->x));
  ASSERT_TRUE(twin->chat()->switcher);
  EXPECT_EQ(twin->chat()->switcher->query, "Bruno");
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_focus_switcher.png")));
  ASSERT_TRUE(screen::key("Return"));
  const std::string direct = messages_path(twin->fake.direct().id);
  EXPECT_TRUE(wait_for_record([&](const Record& r) { return !r.to("GET", direct).empty(); }))
      << "Return in the switcher opened the conversation typed for";
  EXPECT_TRUE(program->running());
}

}  // namespace
}  // namespace tegul::e2e
