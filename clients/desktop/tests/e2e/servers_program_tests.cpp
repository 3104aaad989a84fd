// The real program under the test run's display against the standalone fake
// service, making and running a server of its own through the window: the
// "+" tile of the rail creates it (it shows on the rail), the sidebar makes a
// channel in it, "Convidar" shows an invitation's link, the server's settings
// rename it and open the channel editor over themselves, Ctrl+K jumps to a
// channel of another server and the bell opens the inbox. The in-process twin does each step first and shows where to
// press; the fake's record shows each request, and after every dialog closes
// a click on a channel still opens it. A mention in a server not opened yet
// shows on its tile and in the inbox.
#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "config/build_settings.hpp"
#include "display.hpp"
#include "program.hpp"
#include "screens/chat/servers/switcher.hpp"
#include "screens/chat/state.hpp"

namespace tegul::e2e {
namespace {

// The server the test makes and its channels, in order: the "geral" every
// server starts with, then those of the chosen template ("Do zero": none),
// then the one the test makes.
const json::Uuid new_server = FakeTegul::created_id(100), first_channel = FakeTegul::created_id(101),
                 made_channel = FakeTegul::created_id(102);

class ServersProgram : public Program {
 protected:
  // Presses where the twin draws `at`, once the real window shows it there too.
  void press(tk::Point at) {
    ASSERT_TRUE(shows_as_twin(at));
    twin->harness->click(at);
    twin->harness->frame();
    ASSERT_TRUE(screen::click(window, at));
  }
  void press_text(const std::string& text) {
    ASSERT_TRUE(twin->wait_for([&] {
      twin->harness->frame();
      return twin->shows_text(text);
    })) << text;
    press(twin->harness->find_text(text)->center());
  }
  void press_id(const std::string& id) {
    ASSERT_TRUE(twin->wait_for([&] {
      twin->harness->frame();
      return twin->shows_id(id);
    })) << id;
    press(twin->harness->find_id(id)->center());
  }
  // A key in both, as X names it and as the toolkit does.
  void key(const std::string& x_name, tk::Key k, tk::Modifiers mods = {}) {
    twin->harness->press_key(std::move(k), mods);
    twin->harness->frame();
    ASSERT_TRUE(screen::key(x_name));
  }
  void type(const std::string& text) {
    twin->harness->type_text(text);
    twin->harness->frame();
    ASSERT_TRUE(screen::type(text));
  }
  std::size_t asked(const std::string& method, const std::string& path) {
    const auto r = record_of(port);
    return r ? r->to(method, path).size() : 0;
  }
  // The screen beneath answers: a click on a channel of the sidebar opens it
  // (its newest page is asked for), in the twin and in the real window.
  void channel_still_opens(const std::string& name, const json::Uuid& channel) {
    const std::size_t before = asked("GET", messages_path(channel));
    ASSERT_NO_FATAL_FAILURE(press_text(name));
    EXPECT_TRUE(wait_for_record([&](const Record& r) { return r.to("GET", messages_path(channel)).size() > before; }))
        << "a click on #" << name << " after the dialog closed";
    ASSERT_TRUE(twin->wait_for([&] { return twin->chat()->open_conversation == channel; }));
  }
  void picture(const std::string& name) { EXPECT_TRUE(screen::save(tk::testing::output_path("e2e_servers_" + name + ".png"))); }
};

TEST_F(ServersProgram, CreatesAServerAndRunsItThroughTheWindow) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(chat_shown());
  const std::string server_path = "/api/guilds/" + new_server.to_string();
  tk::Modifiers ctrl;
  ctrl.ctrl = true;

  // The "+" tile opens the entrance; "Criar servidor" sends the name it proposes.
  // The rail scrolls sideways to its end, where the "+" tile is, with the wheel.
  const tk::Rect rail = *twin->harness->find_id("server-rail");
  ASSERT_TRUE(shows_as_twin({rail.x + 30, rail.center().y}));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(screen::click(window, rail.center(), 5));
  twin->harness->scroll(rail.center(), {tk::ScrollDelta::Unit::Lines, 0, -10});
  twin->harness->frame();
  ASSERT_NO_FATAL_FAILURE(press_id("rail-add"));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_text("Seu próximo lugar"); }));
  ASSERT_NO_FATAL_FAILURE(press_text("Do zero"));
  ASSERT_TRUE(shows_as_twin(twin->harness->find_text("Seu próximo lugar")->center()));
  picture("entrance");
  ASSERT_NO_FATAL_FAILURE(press_text("Criar servidor"));
  ASSERT_TRUE(wait_for_record([&](const Record& r) {
    return r.to("POST", "/api/guilds").size() == 1 && !r.to("GET", server_path + "/channels").empty();
  })) << "the server is created, then opened";
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->chat()->selected_server == new_server && twin->shows_text("SA");
  }));
  ASSERT_TRUE(shows_as_twin(twin->harness->find_text("SA")->center())) << "the new server's tile on the rail";
  picture("created");
  ASSERT_NO_FATAL_FAILURE(channel_still_opens("geral", first_channel));

  // "Criar canal" in the sidebar: a name, Enter, and the new channel shows and opens.
  ASSERT_NO_FATAL_FAILURE(press_text("Criar canal"));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("channel-name-input"); }));
  ASSERT_NO_FATAL_FAILURE(type("planos"));
  ASSERT_TRUE(shows_typed_as_twin(twin->harness->find_id("channel-name-input")->x));
  picture("channel_editor");
  ASSERT_NO_FATAL_FAILURE(key("Return", tk::Key::named(tk::Named::Enter)));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("POST", server_path + "/channels").size() == 1; }));
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text("planos") && twin->chat()->open_conversation == made_channel;
  }));
  EXPECT_TRUE(wait_for_record([&](const Record& r) { return !r.to("GET", messages_path(made_channel)).empty(); }))
      << "the created channel opens in the window too";
  ASSERT_NO_FATAL_FAILURE(channel_still_opens("planos", made_channel));

  // "Convidar" asks for a code and shows its link; "Pronto" closes the dialog.
  ASSERT_NO_FATAL_FAILURE(press_text("Convidar"));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("POST", server_path + "/invites").size() == 1; }));
  const std::string link = "https://" + std::string(config::web_site_host()) + "/convite/CHAVE234";
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text(link);
  }));
  ASSERT_TRUE(shows_area_as_twin(Program::inside(*twin->harness->find_id("invite-link")))) << "the link shows";
  picture("invite");
  ASSERT_NO_FATAL_FAILURE(press_text("Pronto"));
  ASSERT_NO_FATAL_FAILURE(channel_still_opens("geral", first_channel));

  // The server menu opens the settings; the name typed over the old one is saved with Enter.
  ASSERT_NO_FATAL_FAILURE(press_text("Servidor de Ana"));
  ASSERT_NO_FATAL_FAILURE(press_text("Configurações do servidor"));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("server-settings-name"); }));
  ASSERT_NO_FATAL_FAILURE(press_id("server-settings-name"));
  ASSERT_NO_FATAL_FAILURE(key("ctrl+a", tk::Key::character("a"), ctrl));
  ASSERT_NO_FATAL_FAILURE(type("Clube da Ana"));
  ASSERT_TRUE(shows_typed_as_twin(twin->harness->find_id("server-settings-name")->x));
  ASSERT_NO_FATAL_FAILURE(key("Return", tk::Key::named(tk::Named::Enter)));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("PATCH", server_path).size() == 1; }));
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text("Clube da Ana") && !twin->shows_id("unsaved-bar");
  })) << "the service's answer is the new name";
  ASSERT_TRUE(shows_as_twin(twin->harness->find_text("Clube da Ana")->center()));
  picture("renamed");
  // The channels section opens the channel editor over the settings, where
  // it answers: "Cancelar" closes it and leaves the settings open.
  ASSERT_NO_FATAL_FAILURE(press_text("Canais"));
  ASSERT_NO_FATAL_FAILURE(press_id("settings-create-channel"));
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->chat()->channel_editor && twin->shows_id("channel-name-input");
  }));
  picture("settings_channel_editor");
  ASSERT_NO_FATAL_FAILURE(press_text("Cancelar"));
  ASSERT_TRUE(twin->wait_for([&] { return !twin->chat()->channel_editor && twin->chat()->server_settings; }));
  twin->harness->advance(std::chrono::milliseconds(600));
  ASSERT_TRUE(shows_as_twin(twin->harness->find_id("settings-create-channel")->center()));
  ASSERT_NO_FATAL_FAILURE(key("Escape", tk::Key::named(tk::Named::Escape)));
  ASSERT_TRUE(twin->wait_for([&] { return !twin->chat()->server_settings; }));
  twin->harness->advance(std::chrono::milliseconds(600));
  ASSERT_NO_FATAL_FAILURE(channel_still_opens("planos", made_channel));

  // Ctrl+K: the other server's #geral comes second, under this server's own.
  const std::string other = messages_path(twin->fake.text_channel().id);
  const std::size_t other_before = asked("GET", other);
  ASSERT_NO_FATAL_FAILURE(key("ctrl+k", tk::Key::character("k"), ctrl));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("switcher-input"); }));
  ASSERT_NO_FATAL_FAILURE(type("geral"));
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    const auto rows = chat::switcher_results(*twin->chat());
    return rows.size() == 2 && rows[1].target.id == twin->fake.text_channel().id;
  }));
  ASSERT_TRUE(shows_as_twin(twin->harness->find_text("Casa")->center()));
  picture("switcher");
  ASSERT_NO_FATAL_FAILURE(key("Down", tk::Key::named(tk::Named::ArrowDown)));
  ASSERT_NO_FATAL_FAILURE(key("Return", tk::Key::named(tk::Named::Enter)));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("GET", other).size() > other_before; }))
      << "the jump opens the other server's channel";
  ASSERT_TRUE(twin->wait_for([&] { return twin->chat()->open_conversation == twin->fake.text_channel().id; }));

  // The bell opens the inbox; a press beside it closes it.
  ASSERT_NO_FATAL_FAILURE(press_id("inbox-bell"));
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_id("inbox");
  }));
  const tk::Rect inbox = *twin->harness->find_id("inbox");
  ASSERT_TRUE(shows_as_twin({inbox.x + 12, inbox.y + 12}));
  picture("inbox");
  const tk::Point beside{inbox.x - 40, inbox.bottom() - 20};
  ASSERT_NO_FATAL_FAILURE(press(beside));
  ASSERT_TRUE(twin->wait_for([&] { return !twin->chat()->inbox_open; }));
  twin->harness->advance(std::chrono::milliseconds(600));
  ASSERT_NO_FATAL_FAILURE(channel_still_opens("geral", twin->fake.text_channel().id));

  auto record = record_of(port);
  ASSERT_TRUE(record);
  for (const auto& [method, path] : {std::pair{"POST", std::string("/api/guilds")}, std::pair{"POST", server_path + "/channels"},
                                     std::pair{"POST", server_path + "/invites"}, std::pair{"PATCH", server_path}}) {
    const auto sent = record->to(method, path);
    ASSERT_EQ(sent.size(), 1u) << method << " " << path;
    EXPECT_TRUE(sent[0].bearer) << method << " " << path;
  }
  expect_no_secrets(end_and_read_logs(), *record);
}

// The friend mentions the user in "Oficina", a server not opened since the
// start (the first server, "Casa", is): its rail tile shows the unread
// badge and the inbox names the channel, in the window as in the twin, the
// service asked for the unread counts again and for Oficina's channels.
TEST_F(ServersProgram, AMentionInAServerNotOpenedShowsOnItsTileAndInTheInbox) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(chat_shown());
  const json::Uuid oficina = twin->fake.second_server().id, avisos = twin->fake.second_channel().id;
  const std::string oficina_channels = "/api/guilds/" + oficina.to_string() + "/channels";
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->chat()->selected_server == twin->fake.server().id && twin->shows_text("O");
  }));
  EXPECT_EQ(asked("GET", oficina_channels), 0u) << "Oficina is not opened";
  const tk::Rect tile = *twin->harness->find_text("O");
  // The tile in its frame, with the badge at its top right.
  const tk::Rect framed{tile.center().x - 27, tile.center().y - 27, 54, 54};
  ASSERT_TRUE(shows_area_as_twin(framed)) << "no badge before the message";

  const std::string text = "@ana a reunião mudou para as 15h";
  order("friend-writes", R"({"channel_id":")" + avisos.to_string() + R"(","content":")" + text + R"("})");
  twin->fake.friend_writes(avisos, text);
  const auto oficina_unread = [&] {
    std::uint64_t sum = 0;
    for (const auto& [channel, entry] : twin->chat()->unread)
      if (entry.server == oficina) sum += entry.count;
    return sum;
  };
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return oficina_unread() == 1 && !twin->chat()->activity_entries.empty() &&
           twin->chat()->activity_entries[0].kind.first == "#avisos";
  })) << "the twin counts it on Oficina and names its place";
  ASSERT_TRUE(wait_for_record([&](const Record& r) {
    return r.to("GET", "/api/users/@me/unread").size() == 2 && r.to("GET", oficina_channels).size() == 1;
  })) << "the program asked where the channel is";
  ASSERT_TRUE(shows_area_as_twin(framed)) << "Oficina's tile shows the badge";
  picture("mention_badge");

  ASSERT_NO_FATAL_FAILURE(press_id("inbox-bell"));
  const std::string entry = "Bruno mencionou você em #avisos";
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text(entry);
  }));
  ASSERT_TRUE(shows_area_as_twin(Program::inside(*twin->harness->find_text(entry)))) << "the inbox names the place";
  picture("mention_inbox");
  auto record = record_of(port);
  ASSERT_TRUE(record);
  expect_no_secrets(end_and_read_logs(), *record);
}

}  // namespace
}  // namespace tegul::e2e
