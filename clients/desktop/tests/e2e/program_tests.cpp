// The real program under the test run's display against the standalone fake
// service: signed in through its window with X input, its conversation opened,
// a message sent, its dialogs opened, answered and closed, and what the
// service was asked and what the program wrote to its logs read back; a
// session kept in the Secret Service restored at start without the login
// screen; and the roads of a kept session that cannot be renewed at once: the
// service out of reach at start, the renewal refused, and the service started
// again knowing nothing of the session.
#include <arpa/inet.h>
#include <sys/time.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "display.hpp"
#include "json/value.hpp"
#include "process.hpp"
#include "road.hpp"
#include "screen.hpp"
#include "screens/chat/state.hpp"

// After the program's headers: Qt's keyword macros would rewrite them.
#include <QColor>
#include <QImage>
#include <QString>

namespace tegul::e2e {
namespace {

namespace fs = std::filesystem;

// What the fake service was asked, as its record tells.
struct Asked {
  std::string method;
  std::string path;
  std::optional<std::string> idempotency_key;
  bool bearer = false;
};
struct Record {
  std::vector<Asked> requests;
  std::uint64_t readies = 0;
  std::uint64_t stored = 0;  // sent messages the service stored
  std::vector<std::string> tokens;

  std::vector<Asked> to(const std::string& method, const std::string& path) const {
    std::vector<Asked> out;
    for (const Asked& a : requests)
      if (a.method == method && a.path == path) out.push_back(a);
    return out;
  }
};

// The length an answer's head declares (the fake keeps its connections open,
// so the body ends where its length says).
std::optional<std::size_t> content_length(const std::string& head) {
  const std::string name = "\r\nContent-Length: ";
  const std::size_t at = head.find(name);
  if (at == std::string::npos) return std::nullopt;
  return static_cast<std::size_t>(std::stoul(head.substr(at + name.size())));
}

// A plain HTTP/1.1 request on loopback; the body of a 200 answer.
std::optional<std::string> http(std::uint16_t port, const std::string& method, const std::string& path,
                                const std::string& content = {}) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  std::optional<std::string> body;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(content.size()) + "\r\n\r\n" + content;
    if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char chunk[8192];
      for (ssize_t n; !body && (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
        answer.append(chunk, static_cast<std::size_t>(n));
        const std::size_t head_end = answer.find("\r\n\r\n");
        if (head_end == std::string::npos) continue;
        const auto length = content_length(answer.substr(0, head_end + 2));
        if (length && answer.size() >= head_end + 4 + *length) body = answer.substr(head_end + 4, *length);
      }
    }
  }
  ::close(fd);
  if (!answer.starts_with("HTTP/1.1 200")) return std::nullopt;
  return body;
}

std::optional<Record> record_of(std::uint16_t port) {
  auto body = http(port, "GET", "/_fake/record");
  if (!body) return std::nullopt;
  auto value = json::parse_value(*body);
  if (!value || !value->as_object()) return std::nullopt;
  const json::Object& o = *value->as_object();
  Record r;
  if (const json::Value* n = o.find("readies"); n && n->as_u64()) r.readies = *n->as_u64();
  if (const json::Value* n = o.find("stored"); n && n->as_u64()) r.stored = *n->as_u64();
  if (const json::Value* list = o.find("tokens"); list && list->as_array()) {
    for (const json::Value& t : *list->as_array())
      if (t.as_string()) r.tokens.push_back(*t.as_string());
  }
  if (const json::Value* list = o.find("requests"); list && list->as_array()) {
    for (const json::Value& entry : *list->as_array()) {
      const json::Object* e = entry.as_object();
      if (!e) continue;
      Asked a;
      if (const json::Value* v = e->find("method"); v && v->as_string()) a.method = *v->as_string();
      if (const json::Value* v = e->find("path"); v && v->as_string()) a.path = *v->as_string();
      if (const json::Value* v = e->find("idempotency_key"); v && v->as_string()) a.idempotency_key = *v->as_string();
      if (const json::Value* v = e->find("bearer"); v && v->as_bool()) a.bearer = *v->as_bool();
      r.requests.push_back(std::move(a));
    }
  }
  return r;
}

std::string messages_path(const json::Uuid& channel) { return "/api/channels/" + channel.to_string() + "/messages"; }

bool near(const screen::Rgb& shown, tk::Color expected) {
  const float want[3] = {expected.r, expected.g, expected.b};
  for (int i = 0; i < 3; ++i)
    if (std::abs(shown[i] - static_cast<int>(want[i] * 255.0f + 0.5f)) > 14) return false;
  return true;
}

// The Secret Service entry of the session, through the desktop's own tool
// (the attributes the vault library gives its entries).
std::vector<std::string> vault_entry() {
  return {"/usr/bin/secret-tool", "lookup", "server", "tegul", "user", "refresh_token"};
}
std::optional<std::string> stored_session() {
  auto found = run_program(vault_entry());
  if (!found || found->empty()) return std::nullopt;
  if (found->back() == '\n') found->pop_back();
  return found;
}
void forget_session() { (void)run_program({"/usr/bin/secret-tool", "clear", "server", "tegul", "user", "refresh_token"}); }
// A session kept as earlier releases kept it; secret-tool reads the secret
// from its standard input. The entry takes the vault's schema, so the
// program's own writes replace it.
void keep_session(const std::string& token) {
  forget_session();
  ASSERT_TRUE(run_program({"/bin/sh", "-c",
                           "printf %s \"$1\" | /usr/bin/secret-tool store --label=Tegul xdg:schema org.qt.keychain "
                           "server tegul user refresh_token type plaintext",
                           "sh", token}));
  ASSERT_EQ(stored_session(), token);
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(config.path() / "config");
    fs::create_directories(logs());
  }

  fs::path logs() const { return config.path() / "logs"; }

  // The fake service as a program: its port is the first line it prints,
  // and with "--refresh-token" a session it accepts the second.
  void start_service(bool with_session = false) {
    std::vector<std::string> argv{TEGUL_FAKE_SERVICE};
    if (with_session) argv.push_back("--refresh-token");
    service = std::make_unique<Child>(Child::Options{argv, {}, {}, std::nullopt});
    ASSERT_TRUE(service->started());
    auto first = service->read_line(std::chrono::seconds(30));
    ASSERT_TRUE(first);
    port = static_cast<std::uint16_t>(std::stoi(*first));
    if (with_session) {
      auto token = service->read_line(std::chrono::seconds(30));
      ASSERT_TRUE(token);
      session_token = *token;
    }
  }

  // The program with its own folders and instance; its output goes to a file
  // in its log folder, which is read for secrets at the end. Without the test
  // run's own keyring it gets no session bus, so it can neither read nor
  // write the user's own vault.
  void start_program() {
    std::vector<std::pair<std::string, std::string>> env{
        {"TEGUL_API_URL", "http://127.0.0.1:" + std::to_string(port)},
        {"TEGUL_GATEWAY_URL", "ws://127.0.0.1:" + std::to_string(port) + "/gateway"},
        {"TEGUL_CONFIG_DIR", (config.path() / "config").string()},
        {"TEGUL_LOG_DIR", logs().string()},
        {"TEGUL_INSTANCE", "e2e" + std::to_string(::getpid())},
        {"TEGUL_GRAPHICS", "light"},
        // The offline screen asks the fake whether the internet works.
        {"TEGUL_TEST_PROBE_URL", "http://127.0.0.1:" + std::to_string(port) + "/"},
    };
    if (!private_keyring()) env.push_back({"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"});
    program = std::make_unique<Child>(
        Child::Options{{TEGUL_PROGRAM}, env, {"TEGUL_", "QT_QPA_PLATFORM", "SPDLOG_LEVEL"}, logs() / "saida.log"});
    ASSERT_TRUE(program->started());
    auto found = screen::find_window("Tegul", std::chrono::seconds(60));
    ASSERT_TRUE(found) << "the program's window never showed";
    window = *found;
    auto size = screen::window_size(window);
    ASSERT_TRUE(size);
    window_size = *size;
  }

  static bool private_keyring() { return std::getenv("REQUIRE_SECRET_SERVICE") != nullptr; }

  // Tells the fake service program what to do ("unreachable", "cut-sends",
  // "restart"), with "on" or "off" where it takes one.
  void order(const std::string& what, const std::string& value = {}) {
    ASSERT_TRUE(http(port, "POST", "/_fake/" + what, value)) << "the fake refused " << what;
  }

  // Polls the service's record until `done` holds (a hung step fails the
  // test; it is not a timing check).
  bool wait_for_record(const std::function<bool(const Record&)>& done, std::chrono::seconds limit = 60s) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      if (auto r = record_of(port); r && done(*r)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The chat screen is up: READY sent and a conversation's messages asked for.
  bool chat_shown(std::uint64_t readies = 1) {
    return wait_for_record([readies](const Record& r) {
      if (r.readies != readies) return false;
      for (const Asked& a : r.requests)
        if (a.method == "GET" && a.path.ends_with("/messages")) return true;
      return false;
    });
  }

  // Signs in through the real window, with or without keeping the session,
  // where the twin, on the same login screen, draws the fields.
  void sign_in_through_window(bool keep_signed_in) {
    const auto email = twin->harness->find_text("voce@exemplo.com");
    const auto password = twin->harness->find_text("Sua senha");
    const auto keep = twin->harness->find_text("Manter conectado neste computador");
    ASSERT_TRUE(email && password && keep);
    // The login screen is up when the real window draws the field as the twin does.
    ASSERT_TRUE(shows_as_twin({email->x + 8, email->center().y}));
    // Each field is typed into by the twin first, then by X input, and Return
    // waits until the window shows what the twin shows.
    twin->harness->click(email->center());
    twin->harness->type_text(FakeTegul::email);
    ASSERT_TRUE(screen::click(window, email->center()));
    ASSERT_TRUE(screen::type(FakeTegul::email));
    ASSERT_TRUE(shows_typed_as_twin(email->x));
    if (!keep_signed_in) {
      twin->harness->click(keep->center());
      ASSERT_TRUE(screen::click(window, keep->center()));
    }
    twin->harness->click(password->center());
    twin->harness->type_text(FakeTegul::password);
    ASSERT_TRUE(screen::click(window, password->center()));
    ASSERT_TRUE(screen::type(FakeTegul::password));
    ASSERT_TRUE(shows_typed_as_twin(password->x));
    ASSERT_TRUE(screen::key("Return"));
  }

  // Waits until the real window shows at a point what the twin shows there.
  bool shows_as_twin(tk::Point at, std::chrono::seconds limit = 20s) {
    const tk::Color expected = twin->harness->pixel(twin->harness->main(), at);
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      if (auto shown = screen::pixel(window, at); shown && near(*shown, expected)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto shown = screen::pixel(window, at).value_or(screen::Rgb{-1, -1, -1});
    ADD_FAILURE() << "at " << at.x << "," << at.y << " the window shows " << shown[0] << "," << shown[1] << ","
                  << shown[2] << " where the twin shows " << expected.r * 255 << "," << expected.g * 255 << ","
                  << expected.b * 255;
    twin->save_png("e2e_program_twin.png");
    screen::save(tk::testing::output_path("e2e_program_shown.png"));
    return false;
  }

  // Waits until the real window shows the text typed into the focused field
  // as the twin, which typed the same, shows it: the strip from where the
  // text starts to past the twin's caret, leaving out the caret itself (it
  // blinks on its own clock in each). Typing through the X server is only
  // sent, not yet read, when xdotool returns.
  bool shows_typed_as_twin(float text_x, std::chrono::seconds limit = 20s) {
    twin->harness->frame();
    const auto focused = twin->harness->input_method(twin->harness->main());
    if (!focused) {
      ADD_FAILURE() << "no field of the twin has the focus";
      return false;
    }
    const tk::Rect caret = focused->caret;
    const tk::Rect area{std::floor(text_x), std::floor(caret.y), std::ceil(caret.right() + 8 - std::floor(text_x)),
                        std::ceil(caret.height)};
    // The twin's picture in the test's own folder: runs side by side do not share it.
    const fs::path picture = config.path() / "twin.png";
    if (!twin->harness->save_png(twin->harness->main(), picture.string())) {
      ADD_FAILURE() << "the twin's window could not be drawn";
      return false;
    }
    const QImage expected(QString::fromStdString(picture.string()));
    const auto in_caret = [&](int x) { return area.x + x >= caret.x - 2 && area.x + x <= caret.right() + 2; };
    const int width = static_cast<int>(area.width);
    std::size_t differing = 0;
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      const auto shown = screen::pixels(window, area);
      if (shown) {
        differing = 0;
        for (std::size_t i = 0; i < shown->size(); ++i) {
          const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
          if (in_caret(x)) continue;
          const QColor c = expected.pixelColor(static_cast<int>(area.x) + x, static_cast<int>(area.y) + y);
          differing += near((*shown)[i], {float(c.redF()), float(c.greenF()), float(c.blueF()), 1}) ? 0 : 1;
        }
        if (differing == 0) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << differing << " pixels of the typed text differ from the twin's after " << limit.count() << " s";
    screen::save(tk::testing::output_path("e2e_program_shown.png"));
    return false;
  }

  // The program signed in by typing into its window, not kept signed in, and
  // its twin signed in the same way.
  void sign_in_through_the_window() {
    if (private_keyring()) forget_session();
    start_service();
    start_program();
    twin.emplace();
    twin->start(window_size);
    ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("login-view"); }));
    ASSERT_NO_FATAL_FAILURE(sign_in_through_window(false));
    ASSERT_TRUE(wait_for_record([](const Record& r) { return r.readies == 1; }));
    twin->press_enter();
    ASSERT_TRUE(twin->ready());
  }

  // Ends the program and reads every file of its log folder.
  std::string end_and_read_logs() {
    program->stop();
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(logs())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }

  void expect_no_secrets(const std::string& logged, const Record& record, std::vector<std::string> secrets = {}) {
    EXPECT_FALSE(logged.empty()) << "the program wrote no log at all";
    secrets.insert(secrets.end(), record.tokens.begin(), record.tokens.end());
    secrets.push_back(FakeTegul::password);
    for (const auto& secret : secrets)
      EXPECT_EQ(logged.find(secret), std::string::npos) << "a token or the password is in the program's logs";
  }

  tegul::testing::TempDir config;
  std::unique_ptr<Child> service;
  std::uint16_t port = 0;
  std::string session_token;
  std::unique_ptr<Child> program;
  std::string window;
  tk::Size window_size;
  // The same program in process, at the same size, against its own fake:
  // where it draws a field or a row is where the real window draws it.
  std::optional<Road> twin;
};

TEST_F(Program, SignsInThroughTheWindowAndSendsInTheDirectConversation) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;

  // The twin finds the home tile and the friend's row.
  const auto rail = twin->harness->find_id("server-rail");
  ASSERT_TRUE(rail);
  std::optional<tk::Point> home;
  for (float x = rail->x + 4; x < rail->x + 120 && !home; x += 4) {
    twin->harness->click({x, rail->center().y});
    twin->harness->settle(20ms);
    if (twin->chat()->home_selected) home = tk::Point{x, rail->center().y};
  }
  ASSERT_TRUE(home) << "no home tile at the start of the server rail";
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_text("Bruno"); }));
  const auto friend_row = twin->harness->find_text("Bruno");
  ASSERT_TRUE(friend_row);

  // The real window: home, then the friend's conversation.
  ASSERT_TRUE(shows_as_twin({rail->x + 2, rail->center().y}));
  ASSERT_TRUE(screen::click(window, *home));
  ASSERT_TRUE(shows_as_twin({friend_row->x + 2, friend_row->center().y}));
  ASSERT_TRUE(screen::click(window, friend_row->center()));
  const std::string direct = messages_path(twin->fake.direct().id);
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return !r.to("GET", direct).empty(); }));

  // The message: typed into the composer where the twin draws it, sent with Enter.
  twin->harness->click(friend_row->center());
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("composer-input"); }));
  const auto composer = twin->harness->find_id("composer-input");
  ASSERT_TRUE(composer);
  const std::string text = "Oi, Bruno! Tudo certo por aqui.";
  ASSERT_TRUE(shows_as_twin({composer->x + 4, composer->center().y}));
  ASSERT_TRUE(twin->harness->click_id("composer-input"));
  twin->harness->type_text(text);
  ASSERT_TRUE(screen::click(window, composer->center()));
  ASSERT_TRUE(screen::type(text));
  ASSERT_TRUE(shows_typed_as_twin(composer->x));
  ASSERT_TRUE(screen::key("Return"));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("POST", direct).size() == 1; }));

  // The twin sends the same, so the real window's row is where the twin's is.
  twin->press_enter();
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->chat()->outbox.entries.empty() && twin->count_text(text) == 1;
  }));
  const auto row = twin->harness->find_text(text);
  ASSERT_TRUE(row);
  EXPECT_TRUE(shows_as_twin(row->center()));

  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_program_road.png")));
  auto record = record_of(port);
  ASSERT_TRUE(record);
  const auto sent = record->to("POST", direct);
  ASSERT_EQ(sent.size(), 1u) << "one request for one message";
  ASSERT_TRUE(sent[0].idempotency_key);
  EXPECT_EQ(sent[0].idempotency_key->size(), 36u) << "a hyphenated UUID";
  for (const Asked& a : record->requests) {
    if (a.path.starts_with("/api/auth/")) {
      EXPECT_FALSE(a.bearer) << a.path;
    } else {
      EXPECT_TRUE(a.bearer) << a.method << " " << a.path;
    }
  }
  if (private_keyring()) EXPECT_FALSE(stored_session()) << "not kept signed in: nothing in the vault";
  expect_no_secrets(end_and_read_logs(), *record);
}

// The dialogs through the window: the shortcut list opened with Ctrl / and
// closed with Escape, then one of the user's own messages deleted through its
// confirmation, reached as a person reaches it (a right click on the message
// selects it for the message menu's keys, Del asks). After each dialog, a
// click on the channel still opens it.
TEST_F(Program, OpensTheShortcutListAndDeletesAnOwnMessageThroughItsConfirmation) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;
  const std::string channel = messages_path(twin->fake.text_channel().id);
  const auto pages_asked = [&](const Record& r) { return r.to("GET", channel).size(); };
  // READY opened the server's channel on its newest page, in both.
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return pages_asked(r) == 1; }));
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text("Mensagem 129");
  }));
  const auto own = twin->harness->find_text("Mensagem 129");  // every third message is the user's
  const auto sidebar_channel = twin->harness->find_text("geral");
  ASSERT_TRUE(own && sidebar_channel);
  ASSERT_TRUE(shows_as_twin({own->x - 16, own->y + 2}));  // on its author's avatar
  auto channel_still_opens = [&] {
    const std::size_t before = pages_asked(record_of(port).value_or(Record{}));
    EXPECT_TRUE(screen::click(window, sidebar_channel->center()));
    EXPECT_TRUE(wait_for_record([&](const Record& r) { return pages_asked(r) == before + 1; }))
        << "the screen beneath answers again";
  };
  tk::Modifiers ctrl;
  ctrl.ctrl = true;

  // Ctrl / shows the list where the twin shows it; Escape takes it away.
  ASSERT_TRUE(screen::key("ctrl+slash"));
  twin->harness->press_key(tk::Key::character("/"), ctrl);
  twin->harness->frame();
  const auto list_title = twin->harness->find_text("Atalhos do teclado");
  ASSERT_TRUE(list_title);
  const tk::Point on_card{list_title->x - 12, list_title->center().y};
  ASSERT_TRUE(shows_as_twin(on_card));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_dialog_shortcut_list.png")));
  ASSERT_TRUE(screen::key("Escape"));
  twin->harness->press_key(tk::Key::named(tk::Named::Escape));
  twin->harness->frame();
  ASSERT_FALSE(twin->shows_text("Atalhos do teclado"));
  ASSERT_TRUE(shows_as_twin(on_card));
  channel_still_opens();

  // A right click selects the message for the menu's keys; Del asks first.
  ASSERT_TRUE(screen::click(window, own->center(), 3));
  ASSERT_TRUE(screen::key("Delete"));
  twin->harness->move_to(own->center());
  twin->harness->press(tk::MouseButton::Right);
  twin->harness->release(tk::MouseButton::Right);
  twin->harness->press_key(tk::Key::named(tk::Named::Delete));
  twin->harness->frame();
  const auto question = twin->harness->find_text("Apagar mensagem?");
  const auto confirm = twin->harness->find_text("Apagar");
  ASSERT_TRUE(question && confirm);
  ASSERT_TRUE(shows_as_twin({question->x - 12, question->center().y}));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_dialog_delete_message.png")));
  const std::string own_message = channel + "/" + std::to_string(100 + 129);
  auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->to("DELETE", own_message).empty()) << "nothing is deleted before the answer";

  ASSERT_TRUE(screen::click(window, confirm->center()));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("DELETE", own_message).size() == 1; }));
  record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->to("DELETE", own_message)[0].bearer);
  channel_still_opens();
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_dialog_deleted.png")));
  expect_no_secrets(end_and_read_logs(), *record);
}

// A session kept in the Secret Service is restored at start: the service is
// asked to renew it, never to sign in, the chat loads, and the renewed token
// replaces the old one in the vault.
TEST_F(Program, RestoresTheSessionKeptInTheVaultWithoutTheLoginScreen) {
  NEEDS_X_DISPLAY();
  if (!private_keyring()) GTEST_SKIP() << "no private keyring here";
  start_service(true);
  ASSERT_NO_FATAL_FAILURE(keep_session(session_token));
  start_program();
  ASSERT_TRUE(chat_shown());
  auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->to("POST", "/api/auth/refresh").size(), 1u);
  EXPECT_TRUE(record->to("POST", "/api/auth/login").empty()) << "the login screen was never needed";
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_program_restored.png")));
  // Kept signed in: the renewed session replaces the old one in the vault.
  std::optional<std::string> renewed;
  for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
    renewed = stored_session();
    if (renewed != session_token) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling the vault
  }
  ASSERT_TRUE(renewed) << "the renewed session was not kept";
  EXPECT_NE(*renewed, session_token);
  EXPECT_NE(std::find(record->tokens.begin(), record->tokens.end(), *renewed), record->tokens.end());
  expect_no_secrets(end_and_read_logs(), *record);
  forget_session();
}

// The renewals the program asked for, in the order asked.
std::size_t renewals(const Record& r) { return r.to("POST", "/api/auth/refresh").size(); }

// A kept session while the service is out of reach at start: the offline
// screen, its retries on their own (each one a renewal asked), and once the
// service answers again, "Tentar agora" reaches the chat screen with the
// program alive all along.
TEST_F(Program, AKeptSessionWaitsOnTheOfflineScreenUntilTheServiceAnswers) {
  NEEDS_X_DISPLAY();
  if (!private_keyring()) GTEST_SKIP() << "no private keyring here";
  start_service(true);
  ASSERT_NO_FATAL_FAILURE(order("unreachable", "on"));
  ASSERT_NO_FATAL_FAILURE(keep_session(session_token));
  start_program();

  // The twin, with a kept session of its own and its service out of reach
  // the same way, shows the offline screen.
  auto twin_vault = std::make_shared<plat::vault::MemoryVault>();
  twin.emplace(twin_vault);
  ASSERT_TRUE(twin_vault->write("tegul", "refresh_token", twin->fake.issue_refresh_token()));
  twin->fake.set_unreachable(true);
  twin->start(window_size);
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_text("Tentar agora"); }));
  const auto retry = twin->harness->find_text("Tentar agora");
  ASSERT_TRUE(retry);
  const tk::Point button{retry->x + retry->width + 6, retry->center().y};  // the button, beside its label
  ASSERT_TRUE(shows_as_twin(button));

  // The start's renewal, then two retries, each after its countdown.
  ASSERT_TRUE(wait_for_record([](const Record& r) { return renewals(r) >= 3; }, 90s));
  EXPECT_TRUE(program->running()) << "the program ended during the retries";
  EXPECT_TRUE(shows_as_twin(button)) << "still on the offline screen";
  ASSERT_NO_FATAL_FAILURE(order("unreachable", "off"));
  // The button answers once the last retry's probe is back (a click before
  // that is lost, and the next retry comes on its own).
  ASSERT_TRUE(wait_for_record([](const Record& r) {
    for (auto a = r.requests.rbegin(); a != r.requests.rend(); ++a) {
      if (a->method == "HEAD" && a->path == "/") return true;
      if (a->path == "/api/auth/refresh") return false;
    }
    return false;
  }));
  ASSERT_TRUE(screen::click(window, button));
  ASSERT_TRUE(chat_shown());

  auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->to("POST", "/api/auth/login").empty()) << "the login screen was never needed";
  EXPECT_TRUE(program->running());
  expect_no_secrets(end_and_read_logs(), *record);
  forget_session();
}

// A kept session whose renewal the service refuses: the login screen, the
// refused session gone from the vault, and signing in again reaches the
// chat screen and keeps the new session.
TEST_F(Program, ARefusedRenewalShowsTheLoginScreenAndSigningInAgainWorks) {
  NEEDS_X_DISPLAY();
  if (!private_keyring()) GTEST_SKIP() << "no private keyring here";
  const std::string refused = "renovar-recusado";
  start_service();
  ASSERT_NO_FATAL_FAILURE(keep_session(refused));
  start_program();
  ASSERT_TRUE(wait_for_record([](const Record& r) { return renewals(r) == 1; }));
  std::optional<std::string> left = refused;
  for (auto end = std::chrono::steady_clock::now() + 20s; left && std::chrono::steady_clock::now() < end;) {
    left = stored_session();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling the vault
  }
  EXPECT_FALSE(left) << "the refused session stayed in the vault";

  twin.emplace();
  twin->start(window_size);
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("login-view"); }));
  ASSERT_NO_FATAL_FAILURE(sign_in_through_window(true));
  ASSERT_TRUE(chat_shown());
  auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->to("POST", "/api/auth/login").size(), 1u);
  std::optional<std::string> kept;
  for (auto end = std::chrono::steady_clock::now() + 20s; !kept && std::chrono::steady_clock::now() < end;) {
    kept = stored_session();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling the vault
  }
  ASSERT_TRUE(kept) << "kept signed in: the new session is in the vault";
  EXPECT_NE(std::find(record->tokens.begin(), record->tokens.end(), *kept), record->tokens.end());
  EXPECT_TRUE(program->running());
  expect_no_secrets(end_and_read_logs(), *record, {refused});
  forget_session();
}

// The service starts again knowing nothing of the session while a message
// waits to be sent: the login screen, and once signed in again the message
// goes out with the key it was first sent with, and is stored once.
TEST_F(Program, AServiceThatForgotTheSessionShowsTheLoginScreenAndKeepsTheUnsentMessage) {
  NEEDS_X_DISPLAY();
  if (!private_keyring()) GTEST_SKIP() << "no private keyring here";
  start_service(true);
  ASSERT_NO_FATAL_FAILURE(keep_session(session_token));
  start_program();
  ASSERT_TRUE(chat_shown());

  // The twin signed in too shows the first server's channel and its composer.
  twin.emplace();
  twin->start(window_size);
  ASSERT_NO_FATAL_FAILURE(twin->sign_in_by_typing(false));
  ASSERT_TRUE(twin->ready());
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("composer-input"); }));
  const auto composer = twin->harness->find_id("composer-input");
  ASSERT_TRUE(composer);

  // The message leaves, and every attempt is cut before an answer.
  ASSERT_NO_FATAL_FAILURE(order("cut-sends", "on"));
  const std::string text = "Isto chega depois.";
  const std::string channel = messages_path(twin->fake.text_channel().id);
  ASSERT_TRUE(shows_as_twin({composer->x + 4, composer->center().y}));
  ASSERT_TRUE(screen::click(window, composer->center()));
  ASSERT_TRUE(screen::type(text));
  ASSERT_TRUE(screen::key("Return"));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return !r.to("POST", channel).empty(); }));
  const auto attempts = record_of(port);
  ASSERT_TRUE(attempts);
  const auto first = attempts->to("POST", channel).front().idempotency_key;
  ASSERT_TRUE(first);

  // Started again (sends no longer cut), the service refuses the session
  // and every renewal of it.
  ASSERT_NO_FATAL_FAILURE(order("restart"));
  twin->fake.expire_sessions();
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("login-view"); }));
  ASSERT_NO_FATAL_FAILURE(sign_in_through_window(false));
  ASSERT_TRUE(chat_shown(2));
  ASSERT_TRUE(wait_for_record([](const Record& r) { return r.stored == 1; })) << "the kept message never went out";

  auto record = record_of(port);
  ASSERT_TRUE(record);
  const auto sent = record->to("POST", channel);
  ASSERT_GE(sent.size(), 2u);
  // One key for every attempt, so the service stores the message once.
  for (const Asked& a : sent) EXPECT_EQ(a.idempotency_key, first);
  EXPECT_TRUE(program->running());
  expect_no_secrets(end_and_read_logs(), *record);
  forget_session();
}

// What a user does with a message, through the window: a right click opens
// its menu where the twin draws it, "Responder" starts a reply that Enter
// sends as one request, and Ctrl F finds a word of the conversation.
TEST_F(Program, RepliesFromTheMessageMenuAndFindsAWord) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;
  const std::string channel = messages_path(twin->fake.text_channel().id);
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("GET", channel).size() == 1; }));
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text("Mensagem 128");
  }));
  const auto other = twin->harness->find_text("Mensagem 128");
  ASSERT_TRUE(other);
  ASSERT_TRUE(shows_as_twin({other->x - 16, other->y + 2}));

  ASSERT_TRUE(screen::click(window, other->center(), 3));
  twin->harness->move_to(other->center());
  twin->harness->press(tk::MouseButton::Right);
  twin->harness->release(tk::MouseButton::Right);
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->advance(50ms);
    return twin->shows_text("Responder") && twin->chat()->layer_animations.standalone.progress >= 1;
  }));
  const auto reply = twin->harness->find_text("Responder");
  ASSERT_TRUE(reply);
  ASSERT_TRUE(shows_as_twin({reply->x - 20, reply->center().y}));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_message_menu.png")));
  ASSERT_TRUE(screen::click(window, reply->center()));
  twin->harness->click(reply->center());
  twin->harness->frame();
  ASSERT_TRUE(twin->chat()->reply_to);

  const auto composer = twin->harness->find_id("composer-input");
  ASSERT_TRUE(composer);
  const std::string text = "Concordo com isso.";
  ASSERT_TRUE(twin->harness->click_id("composer-input"));
  twin->harness->type_text(text);
  ASSERT_TRUE(screen::click(window, composer->center()));
  ASSERT_TRUE(screen::type(text));
  ASSERT_TRUE(shows_typed_as_twin(composer->x));
  ASSERT_TRUE(screen::key("Return"));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("POST", channel).size() == 1; }));
  twin->press_enter();

  tk::Modifiers ctrl;
  ctrl.ctrl = true;
  ASSERT_TRUE(screen::key("ctrl+f"));
  twin->harness->press_key(tk::Key::character("f"), ctrl);
  twin->harness->frame();
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("find-input"); }));
  ASSERT_TRUE(twin->harness->click_id("find-input"));
  const auto input = twin->harness->find_id("find-input");
  ASSERT_TRUE(input);
  ASSERT_TRUE(screen::click(window, input->center()));
  twin->harness->type_text("Mensagem 12");
  ASSERT_TRUE(screen::type("Mensagem 12"));
  twin->harness->frame();
  ASSERT_TRUE(twin->chat()->find_bar);
  ASSERT_TRUE(shows_typed_as_twin(input->x));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_find_bar.png")));
  auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->to("POST", channel).size(), 1u) << "one request for the reply";
  expect_no_secrets(end_and_read_logs(), *record);
}

}  // namespace
}  // namespace tegul::e2e
