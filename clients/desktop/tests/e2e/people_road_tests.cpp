// The people of the real program under the test run's display, against the
// standalone fake service: the friends tab lists the fixture's friends, a
// friend request goes out by username, a name in the feed opens the profile
// card and from it the full profile, a group is made with two friends and a
// friend is blocked through the confirmation. Every step is taken where the
// in-process twin, at the same size, draws what is to be pressed; the fake
// tells what it was asked, bodies and all.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "display.hpp"
#include "fake_people.hpp"
#include "json/value.hpp"
#include "program.hpp"
#include "screens/chat/state.hpp"

namespace tegul::e2e {
namespace {

using tegul::testing::fake_id;

// A request to the people routes, as the fake kept it.
struct PeopleAsked {
  std::string method, path, body;
};

std::vector<PeopleAsked> people_asked(std::uint16_t port) {
  std::vector<PeopleAsked> out;
  auto body = http(port, "GET", "/_fake/people");
  if (!body) return out;
  auto value = json::parse_value(*body);
  if (!value || !value->as_array()) return out;
  for (const json::Value& entry : *value->as_array()) {
    const json::Object* e = entry.as_object();
    if (!e) continue;
    PeopleAsked a;
    for (auto [name, field] : {std::pair{"method", &a.method}, std::pair{"path", &a.path}, std::pair{"body", &a.body}})
      if (const json::Value* v = e->find(name); v && v->as_string()) *field = *v->as_string();
    out.push_back(std::move(a));
  }
  return out;
}

class PeopleRoad : public Program {
 protected:
  // Presses at a point the real window shows as the twin does, in both.
  void press_at(tk::Point at) { press_as_twin(at); }
  // The twin shows the text (once its service answered), and where.
  tk::Rect twin_text(const std::string& text) {
    EXPECT_TRUE(twin->wait_for([&] {
      twin->harness->frame();
      return twin->shows_text(text);
    })) << "the twin never showed \"" << text << "\"";
    return twin->harness->find_text(text).value_or(tk::Rect{});
  }
  void press_text(const std::string& text) {
    const tk::Rect at = twin_text(text);
    ASSERT_GT(at.width, 0) << text;
    press_at(at.center());
  }
  // Types into the field once it shows, in the window and the twin, until
  // both show the text alike; the field's bounds. Without `press` the field
  // must have the focus already.
  tk::Rect type_into(const std::string& id, const std::string& text, bool press) {
    EXPECT_TRUE(twin->wait_for([&] { return twin->shows_id(id); })) << id;
    const tk::Rect field = twin->harness->find_id(id).value_or(tk::Rect{});
    EXPECT_TRUE(shows_as_twin({field.x + 2, field.center().y})) << id;
    if (press) press_at(field.center());
    twin->harness->type_text(text);
    EXPECT_TRUE(screen::type(text));
    EXPECT_TRUE(shows_typed_as_twin(field.x)) << id;
    return field;
  }
  void press_key(const std::string& x_name, tk::Key key) {
    ASSERT_TRUE(screen::key(x_name));
    twin->harness->press_key(key);
    twin->harness->release_key(key);
    twin->harness->settle(20ms);
    twin->harness->frame();
  }
  bool asked(const std::string& method, const std::string& path, const std::string& in_body = {}) {
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
      const auto all = people_asked(port);
      if (std::any_of(all.begin(), all.end(), [&](const PeopleAsked& a) {
            return a.method == method && a.path == path && a.body.find(in_body) != std::string::npos;
          }))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling the fake's record
    }
    ADD_FAILURE() << "the fake was never asked " << method << " " << path << " with " << in_body;
    return false;
  }
  void picture(const std::string& name) { ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_people_" + name + ".png"))); }
};

TEST_F(PeopleRoad, FriendsRequestsProfilesAGroupAndABlockThroughTheWindow) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(chat_shown());

  // Home: the first tile of the server rail.
  const auto rail = twin->harness->find_id("server-rail");
  ASSERT_TRUE(rail);
  const std::optional<tk::Point> home = twin_home_tile();
  ASSERT_TRUE(home) << "no home tile at the start of the server rail";
  ASSERT_TRUE(shows_as_twin({rail->x + 2, rail->center().y}));
  ASSERT_TRUE(screen::click(window, *home));

  // The friends tab lists the fixture's friends on the page, present first.
  ASSERT_NO_FATAL_FAILURE(press_text("Amigos"));
  ASSERT_TRUE(twin->shows_id("friends-page"));
  const tk::Rect carla = twin_text("Carla");
  const tk::Rect davi = twin_text("Davi");
  EXPECT_LT(carla.y, davi.y) << "Davi is offline";
  ASSERT_TRUE(shows_area_as_twin(inside(carla)));
  ASSERT_TRUE(shows_area_as_twin(inside(davi)));
  EXPECT_TRUE(twin->shows_id("voice-rooms-panel")) << "\"Agora\" beside the page";
  picture("friends");

  // A request by username: the dialog's field has the focus when it opens.
  ASSERT_NO_FATAL_FAILURE(press_text("Adicionar amigo"));
  type_into("friend-input", "gustavo", false);
  if (HasFailure()) return;
  ASSERT_NO_FATAL_FAILURE(press_key("Return", tk::Key::named(tk::Named::Enter)));
  EXPECT_TRUE(asked("POST", "/api/users/@me/relationships", R"("username":"gustavo")"));
  twin_text("Pedidos enviados · 2");
  picture("request_sent");
  ASSERT_NO_FATAL_FAILURE(press_key("Escape", tk::Key::named(tk::Named::Escape)));
  ASSERT_TRUE(twin->wait_for([&] { return !twin->shows_id("friend-input"); }));

  // Bruno's conversation: his name over his message in the feed opens his card.
  ASSERT_NO_FATAL_FAILURE(press_text("Conversas"));
  ASSERT_NO_FATAL_FAILURE(press_text("Bruno"));
  ASSERT_TRUE(twin_has_direct_pictures());
  ASSERT_NO_FATAL_FAILURE(dismiss_notice());
  const tk::Rect said = twin_text("Oi, tudo bem?");
  const tk::Point name{said.x + 12, said.y - 12};  // the author's name heads the row, above its text
  ASSERT_NO_FATAL_FAILURE(press_at(name));
  ASSERT_TRUE(twin->chat()->user_card) << "no name at " << name.x << "," << name.y;
  const std::string bruno = twin->fake.friend_user().id.to_string();
  EXPECT_TRUE(asked("GET", "/api/users/" + bruno + "/profile"));
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text("Lendo no sofá");
  })) << "the public profile's note shows on the card";
  const auto card = twin->harness->find_id("profile-card");
  const tk::Rect write = twin_text("Mensagem para @bruno");
  ASSERT_TRUE(card);
  // The card opens beside the pressed name, reaching down past it, wholly
  // inside the window, and the window shows it there.
  EXPECT_GT(card->x, name.x) << "on the name's right";
  EXPECT_LE(card->y, name.y);
  EXPECT_GE(card->bottom(), name.y);
  EXPECT_TRUE(tk::Rect::from({0, 0}, window_size).contains(*card));
  EXPECT_TRUE(shows_area_as_twin(inside(write))) << "the window shows the card where the twin does";
  picture("card");
  // The more-options button ends the card's action row.
  ASSERT_NO_FATAL_FAILURE(press_at({card->right() - 16 - 19, write.center().y}));
  ASSERT_NO_FATAL_FAILURE(press_text("Ver perfil"));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("profile-panel"); }));
  const tk::Rect since = twin_text("5 mar 2024");
  ASSERT_TRUE(shows_area_as_twin(inside(since)));
  picture("full_profile");
  ASSERT_NO_FATAL_FAILURE(press_key("Escape", tk::Key::named(tk::Named::Escape)));
  ASSERT_TRUE(twin->wait_for([&] { return !twin->shows_id("profile-panel"); }));

  // A group of two friends, named.
  ASSERT_NO_FATAL_FAILURE(press_text("Novo grupo"));
  const tk::Rect name_field = type_into("group-name-input", "Trilha", true);
  if (HasFailure()) return;
  ASSERT_NO_FATAL_FAILURE(press_text("@carla"));
  ASSERT_NO_FATAL_FAILURE(press_text("@davi"));
  picture("new_group");
  // The service refuses the first try: the dialog stays with the name and
  // the people picked, and says why; the second try creates the group.
  const std::string groups = "/api/users/@me/groups";
  ASSERT_NO_FATAL_FAILURE(order("refuse", "POST " + groups));
  twin->fake.refuse_next("POST", groups);
  ASSERT_NO_FATAL_FAILURE(press_text("Criar grupo com 3"));
  const tk::Rect refusal = twin_text(std::string(tegul::testing::FakeTegul::refusal_text));
  ASSERT_TRUE(shows_area_as_twin(inside(refusal)));
  ASSERT_TRUE(twin->chat()->new_group);
  EXPECT_EQ(twin->chat()->new_group->name, "Trilha");
  EXPECT_EQ(twin->chat()->new_group->picked.size(), 2u);
  // The window still shows the typed name in its field (the caret, if the
  // field kept the focus, blinks on its own clock and is left out).
  twin->harness->frame();
  if (twin->harness->input_method(twin->harness->main())) {
    EXPECT_TRUE(shows_typed_as_twin(name_field.x)) << "the typed name stays in the window";
  } else {
    EXPECT_TRUE(shows_area_as_twin(inside(name_field))) << "the typed name stays in the window";
  }
  picture("new_group_refused");
  ASSERT_NO_FATAL_FAILURE(press_text("Criar grupo com 3"));
  const std::string carla_id = fake_id(tegul::testing::carla_id).to_string(), davi_id = fake_id(tegul::testing::davi_id).to_string();
  EXPECT_TRUE(asked("POST", "/api/users/@me/groups", carla_id));
  EXPECT_TRUE(asked("POST", "/api/users/@me/groups", davi_id));
  EXPECT_TRUE(asked("POST", "/api/users/@me/groups", R"("name":"Trilha")"));
  ASSERT_TRUE(twin->wait_for([&] { return twin->chat()->open_conversation == fake_id(tegul::testing::new_group_id); }));
  twin_text("Participantes · 3");
  picture("group");

  // Davi blocked from his row's menu, through the confirmation.
  ASSERT_NO_FATAL_FAILURE(press_text("Amigos"));
  const auto more = twin->harness->find_id("friend-more-davi");
  ASSERT_TRUE(more);
  ASSERT_NO_FATAL_FAILURE(press_at(more->center()));
  ASSERT_NO_FATAL_FAILURE(press_text("Bloquear"));
  const tk::Rect question = twin_text("Bloquear Davi?");
  ASSERT_TRUE(shows_area_as_twin(inside(question)));
  picture("block_confirmation");
  const auto people = people_asked(port);
  EXPECT_TRUE(std::none_of(people.begin(), people.end(), [](const PeopleAsked& a) { return a.path.starts_with("/api/users/@me/blocks/"); }))
      << "nothing is blocked before the answer";
  ASSERT_NO_FATAL_FAILURE(press_text("Bloquear"));
  EXPECT_TRUE(asked("PUT", "/api/users/@me/blocks/" + davi_id));
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return !twin->shows_text("Bloquear Davi?");
  }));
  // The friendship is undone: Davi leaves the sidebar's friends. The window
  // still answers: the friends' tabs switch where the twin's do.
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return !twin->shows_id("sidebar-person-davi");
  }));
  ASSERT_NO_FATAL_FAILURE(press_text("Bloqueados"));
  const tk::Rect blocked = twin_text("Davi");
  ASSERT_TRUE(shows_area_as_twin(inside(blocked)));
  picture("blocked");

  auto record = record_of(port);
  ASSERT_TRUE(record);
  for (const Asked& a : record->requests)
    if (a.path.starts_with("/api/users/")) EXPECT_TRUE(a.bearer) << a.method << " " << a.path;
  expect_no_secrets(end_and_read_logs(), *record);
}

}  // namespace
}  // namespace tegul::e2e
