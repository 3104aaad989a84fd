/*
 * Runs the real client as a child process beside an in-process twin and keeps the two in step:
 * input goes to both, and what the twin draws is what the real window is polled for. The client
 * talks to a standalone fake service, whose record of requests is fetched over a small HTTP
 * client, while the twin has a fake of its own. The service must start first, because its port
 * goes into the program's environment; then come the program, the twin at the window's measured
 * size, and the sign-in. Since X input and drawing are asynchronous, helpers compare pixels before
 * a click and after typing.
 */
#include "program.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "i18n/tr.hpp"
#include "json/value.hpp"
#include "screens/chat/state.hpp"
#include "tasks/media_kit.hpp"
#include "tasks/picture_kit.hpp"

// After the program's headers: Qt's keyword macros would rewrite them.
#include <QColor>
#include <QImage>
#include <QString>

namespace tegul::e2e {

namespace fs = std::filesystem;

namespace {

// The length an answer's head declares (the fake keeps its connections open,
// so the body ends where its length says).
std::optional<std::size_t> content_length(const std::string& head) {
  // The leading line break ties the name to the start of a header line, so a longer header name
  // ending in the same words does not match. The number is read up to the first character that is
  // no digit.
  const std::string name = "\r\nContent-Length: ";
  const std::size_t at = head.find(name);
  if (at == std::string::npos) return std::nullopt;
  return static_cast<std::size_t>(std::stoul(head.substr(at + name.size())));
}

}  // namespace

std::vector<Asked> Record::to(const std::string& method, const std::string& path) const {
  // Method and path must match exactly; the result keeps the order of the record and is empty when
  // nothing matched.
  std::vector<Asked> out;
  for (const Asked& a : requests)
    if (a.method == method && a.path == path) out.push_back(a);
  return out;
}

std::optional<std::string> http(std::uint16_t port, const std::string& method, const std::string& path,
                                const std::string& content) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  // The limit holds for each read, not for the whole answer. It ends the wait when the service
  // keeps the connection open but sends less than it declared.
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
      // Having the body ends the loop before another read, which would otherwise sit out the time
      // limit on a connection that stays open.
      for (ssize_t n; !body && (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
        answer.append(chunk, static_cast<std::size_t>(n));
        const std::size_t head_end = answer.find("\r\n\r\n");
        if (head_end == std::string::npos) continue;
        // The head is passed with the line break of its last header. If the blank line's mark is
        // found at 100 and the declared length is 20, the body is whole once 124 bytes are there:
        // 100, the 4 of the mark, and 20.
        const auto length = content_length(answer.substr(0, head_end + 2));
        if (length && answer.size() >= head_end + 4 + *length) body = answer.substr(head_end + 4, *length);
      }
    }
  }
  ::close(fd);
  // Another status gives none even when its body arrived, and so does a failed connection, which
  // leaves the answer empty. order relies on this to notice a refusal.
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
  // A field that is missing or of another type leaves its member untouched, here and below. Only a
  // failed request, unreadable JSON or a value that is no object makes the whole record none.
  for (auto [name, figure] : {std::pair{"readies", &r.readies}, std::pair{"resumes", &r.resumes},
                              std::pair{"gateways", &r.gateways}, std::pair{"open_gateways", &r.open_gateways}}) {
    if (const json::Value* n = o.find(name); n && n->as_u64()) *figure = *n->as_u64();
  }
  if (const json::Value* n = o.find("stored"); n && n->as_u64()) r.stored = *n->as_u64();
  if (const json::Value* list = o.find("tokens"); list && list->as_array()) {
    for (const json::Value& t : *list->as_array())
      if (t.as_string()) r.tokens.push_back(*t.as_string());
  }
  if (const json::Value* list = o.find("messages"); list && list->as_array()) {
    for (const json::Value& entry : *list->as_array()) {
      const json::Object* e = entry.as_object();
      if (!e) continue;
      Stored s;
      if (const json::Value* v = e->find("content"); v && v->as_string()) s.content = *v->as_string();
      if (const json::Value* v = e->find("idempotency_key"); v && v->as_string()) s.idempotency_key = *v->as_string();
      r.messages.push_back(std::move(s));
    }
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
      if (const json::Value* v = e->find("fault"); v && v->as_string()) a.fault = *v->as_string();
      if (const json::Value* v = e->find("body"); v && v->as_string()) a.body = *v->as_string();
      r.requests.push_back(std::move(a));
    }
  }
  return r;
}

std::string messages_path(const json::Uuid& channel) { return "/api/channels/" + channel.to_string() + "/messages"; }

bool near(const screen::Rgb& shown, tk::Color expected) {
  const float want[3] = {expected.r, expected.g, expected.b};
  // Each channel may be off by up to 14 steps of 255, and alpha is not compared. An expected 0.5
  // becomes 128 (127.5 plus 0.5, cut), so shown values from 114 to 142 pass.
  for (int i = 0; i < 3; ++i)
    if (std::abs(shown[i] - static_cast<int>(want[i] * 255.0f + 0.5f)) > 14) return false;
  return true;
}

// The Secret Service entry of the session, through the desktop's own tool
// (the attributes the vault library gives its entries).
namespace {
std::vector<std::string> vault_entry() {
  return {"/usr/bin/secret-tool", "lookup", "server", "tegul", "user", "refresh_token"};
}
}  // namespace
std::optional<std::string> stored_session() {
  auto found = run_program(vault_entry());
  if (!found || found->empty()) return std::nullopt;
  // run_program puts a line break after each line, even one the tool printed without it, so one is
  // taken off to get the bare token.
  if (found->back() == '\n') found->pop_back();
  return found;
}
void forget_session() { (void)run_program({"/usr/bin/secret-tool", "clear", "server", "tegul", "user", "refresh_token"}); }
// A session kept as earlier releases kept it; secret-tool reads the secret
// from its standard input. The entry takes the vault's schema, so the
// program's own writes replace it.
void keep_session(const std::string& token) {
  forget_session();
  // The token travels as the shell's $1 and through printf's %s, so neither quotes nor percent
  // signs in it are interpreted.
  ASSERT_TRUE(run_program({"/bin/sh", "-c",
                           "printf %s \"$1\" | /usr/bin/secret-tool store --label=Tegul xdg:schema org.qt.keychain "
                           "server tegul user refresh_token type plaintext",
                           "sh", token}));
  // Reading the entry back proves that it was stored as given, which the shell's status alone
  // would not show.
  ASSERT_EQ(stored_session(), token);
}

void Program::SetUp() {
  // start_program writes settings.json into this folder through a stream, which creates no folders
  // itself.
  fs::create_directories(config.path() / "config");
  fs::create_directories(logs());
  tasks::set_platform_picture_kit(tasks::make_media_picture_kit(nullptr, nullptr));
}

namespace {

// The last lines of a file, for a failed test's output.
std::string tail_of(const fs::path& file, std::size_t lines) {
  // Line breaks are counted backwards until one more than asked has been passed, as the last
  // line's own break counts too. With lines at 1, "a\nb\n" gives "\nb\n"; a file with fewer lines
  // comes back whole.
  std::ifstream in(file, std::ios::binary);
  std::string all(std::istreambuf_iterator<char>(in), {});
  std::size_t from = all.size();
  for (std::size_t seen = 0; from > 0 && seen <= lines; --from)
    if (all[from - 1] == '\n') ++seen;
  return all.substr(from);
}

}  // namespace

void Program::TearDown() {
  // The kit set in SetUp is taken back before the early return, so this happens for passing tests
  // as well.
  tasks::set_platform_picture_kit(nullptr);
  // A failed run's folders go with the test: say how the program ended and
  // what it last wrote, while they are still there.
  if (!HasFailure() || !program) return;
  // running must be asked before ended_how: for a program that ended unnoticed, this call collects
  // the status and fills that text.
  const bool runs = program->running();
  std::cerr << "the program " << (runs ? "was still running" : "ended: " + program->ended_how()) << "\n";
  // With the error code, a log folder that cannot be opened gives an empty walk instead of an
  // exception in the teardown.
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(logs(), error))
    if (entry.is_regular_file())
      std::cerr << "--- the end of " << entry.path().filename().string() << ":\n" << tail_of(entry.path(), 60) << "\n";
}

void Program::start_service(bool with_session) {
  std::vector<std::string> argv{TEGUL_FAKE_SERVICE};
  if (with_session) argv.push_back("--refresh-token");
  if (service_seed) {
    argv.push_back("--seed");
    argv.push_back(std::to_string(*service_seed));
  }
  service = std::make_unique<Child>(Child::Options{argv, {}, {}, std::nullopt});
  ASSERT_TRUE(service->started());
  // The service's output is read in the order it comes: the port on the first line, then, when a
  // session was asked for, its refresh token on the second.
  auto first = service->read_line(std::chrono::seconds(30));
  ASSERT_TRUE(first);
  port = static_cast<std::uint16_t>(std::stoi(*first));
  if (with_session) {
    auto token = service->read_line(std::chrono::seconds(30));
    ASSERT_TRUE(token);
    session_token = *token;
  }
}

void Program::start_program() {
  // The settings must be on disk before the program is launched below.
  if (settings_json) std::ofstream(config.path() / "config" / "settings.json") << *settings_json;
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
  // Without a private keyring the bus address leads nowhere, which keeps the program away from the
  // secrets of the desktop session the test runs in.
  if (!private_keyring()) env.push_back({"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"});
  // The TEGUL_ prefix strips only inherited variables. Child adds the entries of env after the
  // stripping, so the TEGUL_ values set above reach the program.
  program = std::make_unique<Child>(Child::Options{{program_file.empty() ? std::string(TEGUL_PROGRAM) : program_file},
                                                   env,
                                                   {"TEGUL_", "QT_QPA_PLATFORM", "SPDLOG_LEVEL"},
                                                   logs() / "saida.log"});
  ASSERT_TRUE(program->started());
  auto found = screen::find_window("Tegul", std::chrono::seconds(60));
  ASSERT_TRUE(found) << "the program's window never showed";
  window = *found;
  if (wanted_size) {
    ASSERT_TRUE(screen::resize(window, *wanted_size));
    // A resize is only a request to the X server, so the size is polled. Running out of time is no
    // failure here: the size measured afterwards is what window_size takes and what the twin is
    // started with.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20); std::chrono::steady_clock::now() < end;) {
      if (screen::window_size(window) == wanted_size) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  auto size = screen::window_size(window);
  ASSERT_TRUE(size);
  window_size = *size;
}

void Program::order(const std::string& what, const std::string& value) {
  ASSERT_TRUE(http(port, "POST", "/_fake/" + what, value)) << "the fake refused " << what;
}

bool Program::wait_for_record(const std::function<bool(const Record&)>& done, std::chrono::seconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    // The record is fetched anew each round, and a failed fetch counts as "not yet". Running out
    // of time only returns false, so the caller has to assert on it.
    if (auto r = record_of(port); r && done(*r)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool Program::chat_shown(std::uint64_t readies) {
  return wait_for_record([readies](const Record& r) {
    // The count must be exact: when 1 is asked for, a record with 2 does not pass. The request for
    // messages is looked for as well, since a connection alone does not show that a conversation
    // was opened.
    if (r.readies != readies) return false;
    for (const Asked& a : r.requests)
      if (a.method == "GET" && a.path.ends_with("/messages")) return true;
    return false;
  });
}

std::optional<tk::Rect> Program::channel_shown(const std::string& message_text) {
  const std::string channel = messages_path(twin->fake.text_channel().id);
  // Exactly one fetch of the channel's messages is accepted, so a program that loads them twice
  // fails here. The bounds returned at the end are the twin's; comparing the real window there is
  // left to the caller.
  if (!wait_for_record([&](const Record& r) { return r.to("GET", channel).size() == 1; })) return std::nullopt;
  const bool shown = twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text(message_text);
  });
  if (!shown) return std::nullopt;
  return twin->harness->find_text(message_text);
}

void Program::sign_in_through_window(bool keep_signed_in) {
  // In the language the twin shows.
  const auto email = twin->harness->find_text(i18n::tr("voce@exemplo.com"));
  // The places are looked up before anything is typed, because a placeholder can no longer be
  // found once its field holds text.
  const auto password = twin->harness->find_text(i18n::tr("Sua senha"));
  const auto keep = twin->harness->find_text(i18n::tr("Manter conectado neste computador"));
  ASSERT_TRUE(email && password && keep);
  // The login screen is up when the real window draws the e-mail field,
  // its placeholder and all, as the twin does. One pixel of it is not
  // enough: the chat screen may have the same colour there while the
  // program has not yet learnt that its session ended.
  ASSERT_TRUE(shows_area_as_twin(inside(*email)));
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
  // Return goes to the real window alone. sign_in_through_the_window presses it in the twin later,
  // once the service has counted the program's connection.
  ASSERT_TRUE(screen::key("Return"));
}

bool Program::shows_as_twin(tk::Point at, std::chrono::seconds limit) {
  // The twin's colour is read once, before the polling, so the twin must already have drawn the
  // state that is waited for.
  const tk::Color expected = twin->harness->pixel(twin->harness->main(), at);
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (auto shown = screen::pixel(window, at); shown && near(*shown, expected)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Three times -1 in the failure message means that no pixel could be read from the window.
  const auto shown = screen::pixel(window, at).value_or(screen::Rgb{-1, -1, -1});
  ADD_FAILURE() << "at " << at.x << "," << at.y << " the window shows " << shown[0] << "," << shown[1] << ","
                << shown[2] << " where the twin shows " << expected.r * 255 << "," << expected.g * 255 << ","
                << expected.b * 255;
  twin->save_png("e2e_program_twin.png");
  screen::save(tk::testing::output_path("e2e_program_shown.png"));
  return false;
}

tk::Rect Program::inside(const tk::Rect& r) {
  // The edges are rounded inwards and moved 4 pixels further in, which keeps blended borders out
  // and gives the whole coordinates that shows_area_as_twin counts in. From x 10.3 to 50.7 this
  // gives x 15 and width 31, so it ends at 46. A rectangle 8 pixels wide or less leaves no area.
  const float x = std::ceil(r.x) + 4, y = std::ceil(r.y) + 4;
  return {x, y, std::floor(r.right()) - 4 - x, std::floor(r.bottom()) - 4 - y};
}

bool Program::shows_area_as_twin(tk::Rect area, std::optional<std::pair<float, float>> skip,
                                 std::chrono::seconds limit) {
  twin->harness->frame();
  // The twin's picture in the test's own folder: runs side by side do not share it.
  const fs::path picture = config.path() / "twin.png";
  if (!twin->harness->save_png(twin->harness->main(), picture.string())) {
    ADD_FAILURE() << "the twin's window could not be drawn";
    return false;
  }
  // The twin's picture is taken once and the window is compared with it until the limit, so the
  // twin must not be expected to change meanwhile.
  const QImage expected(QString::fromStdString(picture.string()));
  // skip holds window coordinates, not offsets into the area, and both of its ends are left out of
  // the comparison.
  const auto skipped = [&](int x) { return skip && area.x + x >= skip->first && area.x + x <= skip->second; };
  const int width = static_cast<int>(area.width);
  std::size_t differing = 0;
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    const auto shown = screen::pixels(window, area);
    if (shown) {
      // Counting starts afresh with each picture of the window, so a failure reports the last one
      // that could be read.
      differing = 0;
      for (std::size_t i = 0; i < shown->size(); ++i) {
        // The pixels come row by row: in an area 31 wide, index 70 is column 8 of row 2.
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        if (skipped(x)) continue;
        const QColor c = expected.pixelColor(static_cast<int>(area.x) + x, static_cast<int>(area.y) + y);
        differing += near((*shown)[i], {float(c.redF()), float(c.greenF()), float(c.blueF()), 1}) ? 0 : 1;
      }
      if (differing == 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A count of 0 in this message means that the window could not be read at all, because a picture
  // without differences would have returned above.
  ADD_FAILURE() << differing << " pixels of the area at " << area.x << "," << area.y << " differ from the twin's after "
                << limit.count() << " s";
  twin->save_png("e2e_program_twin.png");
  screen::save(tk::testing::output_path("e2e_program_shown.png"));
  return false;
}

// Typing through the X server is only sent, not yet read, when xdotool
// returns: the strip from where the text starts to past the twin's caret is
// compared, leaving out the caret itself (it blinks on its own clock in each).
bool Program::shows_typed_as_twin(float text_x) {
  twin->harness->frame();
  // The caret comes from the twin's focused field, so the twin must have been typed into before
  // this is called.
  const auto focused = twin->harness->input_method(twin->harness->main());
  if (!focused) {
    ADD_FAILURE() << "no field of the twin has the focus";
    return false;
  }
  const tk::Rect caret = focused->caret;
  // With the text at 100.4 and a caret from 150 to 151, the strip starts at 100 and is 59 wide, 8
  // pixels past the caret; columns 148 to 153 are skipped. Text that has not fully arrived, or has
  // run too far, shows up as a difference.
  const tk::Rect area{std::floor(text_x), std::floor(caret.y), std::ceil(caret.right() + 8 - std::floor(text_x)),
                      std::ceil(caret.height)};
  return shows_area_as_twin(area, std::pair{caret.x - 2, caret.right() + 2});
}

void Program::sign_in_through_the_window(bool keep_signed_in) { sign_in_through_the_window(keep_signed_in, {}); }

void Program::sign_in_through_the_window(bool keep_signed_in, const std::function<void()>& ready) {
  // A session left in the keyring could take the program past the login screen that this road
  // needs.
  if (private_keyring()) forget_session();
  start_service();
  start_program();
  twin.emplace();
  // The twin has a config folder of its own, so it gets the same settings, written before it
  // starts.
  if (settings_json) std::ofstream(twin->config.path() / "settings.json") << *settings_json;
  if (prepare_twin) prepare_twin();
  // The twin takes the size measured from the real window; otherwise its coordinates would not fit
  // the window's.
  twin->start(window_size);
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("login-view"); }));
  if (ready) {
    // At this point the twin shows its login screen and nobody has signed in, so ready can change
    // both fakes before either side loads its data.
    ASSERT_NO_FATAL_FAILURE(ready());
  }
  ASSERT_NO_FATAL_FAILURE(sign_in_through_window(keep_signed_in));
  // The program's connection is waited for before the twin signs in, and exactly one is expected.
  ASSERT_TRUE(wait_for_record([](const Record& r) { return r.readies == 1; }));
  twin->press_enter();
  ASSERT_TRUE(twin->ready());
}

void Program::press_as_twin(tk::Point at) {
  // Comparing first holds the click back until the window has caught up with the twin at that
  // point.
  ASSERT_TRUE(shows_as_twin(at));
  ASSERT_TRUE(screen::click(window, at));
  twin->harness->click(at);
  // The twin is settled and redrawn so that the caller can look up the result at once. The
  // window's answer is not awaited here; the next comparison does that.
  twin->harness->settle(std::chrono::milliseconds(20));
  twin->harness->frame();
}

void Program::dismiss_notice() {
  // Each look draws a frame first, so that the answer reflects the twin's current state.
  const auto notice = [&] {
    twin->harness->frame();
    return twin->harness->find_id("information-notice");
  };
  ASSERT_TRUE(twin->wait_for([&] { return notice().has_value(); })) << "no notice to dismiss";
  const auto card = notice();
  const auto button = twin->harness->find_text("Entendi");
  // The button's text has to lie inside the notice, so the same word elsewhere on the screen is
  // not pressed by mistake.
  ASSERT_TRUE(card && button && card->contains(*button));
  ASSERT_NO_FATAL_FAILURE(press_as_twin(button->center()));
  ASSERT_TRUE(twin->wait_for([&] { return !notice(); }));
}

void Program::press_text_as_twin(const std::string& text) {
  // Only the twin is waited for here; press_as_twin waits for the window. The text must be showing
  // before its bounds are dereferenced below.
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text(text);
  })) << text;
  ASSERT_NO_FATAL_FAILURE(press_as_twin(twin->harness->find_text(text)->center()));
}

void Program::press_id_as_twin(const std::string& id) {
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_id(id);
  })) << id;
  ASSERT_NO_FATAL_FAILURE(press_as_twin(twin->harness->find_id(id)->center()));
}

void Program::open_message_menu(const std::string& text) {
  // There is no waiting for the message: the twin must already show it when this is called.
  const auto at = twin->harness->find_text(text);
  ASSERT_TRUE(at) << text;
  // The point compared lies 16 pixels left of the text, clear of its letters.
  ASSERT_TRUE(shows_as_twin({at->x - 16, at->y + 2}));
  // Button 3 is the right button in X; the twin gets the same press through its own harness below.
  ASSERT_TRUE(screen::click(window, at->center(), 3));
  twin->harness->move_to(at->center());
  twin->harness->press(tk::MouseButton::Right);
  twin->harness->release(tk::MouseButton::Right);
  // The menu counts as open only when its animation has reached 1, so its items stand at their
  // final places when the caller looks for them. Each round moves the twin's clock on by 50 ms.
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->advance(50ms);
    return twin->shows_id("message-menu") && twin->chat()->layer_animations.standalone.progress >= 1;
  }));
}

void Program::open_direct_conversation() {
  const auto rail = twin->harness->find_id("server-rail");
  ASSERT_TRUE(rail);
  // The search clicks its way along the twin's rail, so the twin is already at home afterwards;
  // only the real window still needs the click on this tile.
  const std::optional<tk::Point> home = twin_home_tile();
  ASSERT_TRUE(home) << "no home tile at the start of the server rail";
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_text("Bruno"); }));
  const auto friend_row = twin->harness->find_text("Bruno");
  ASSERT_TRUE(friend_row);

  ASSERT_TRUE(shows_as_twin({rail->x + 2, rail->center().y}));
  ASSERT_TRUE(screen::click(window, *home));
  ASSERT_TRUE(shows_as_twin({friend_row->x + 2, friend_row->center().y}));
  ASSERT_TRUE(screen::click(window, friend_row->center()));
  const std::string direct = messages_path(twin->fake.direct().id);
  // The twin opens the conversation only after the real program has asked for its messages, which
  // proves that the window's click landed on the right row.
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return !r.to("GET", direct).empty(); }));
  twin->harness->click(friend_row->center());
}

bool Program::twin_has_direct_pictures() {
  // The list comes from the twin's own fake. Without attachments it stays empty, and the wait ends
  // as soon as the twin has a chat state.
  std::vector<json::Uuid> pictures;
  for (const records::Message& m : twin->fake.messages_in(twin->fake.direct().id))
    for (const records::Attachment& a : m.attachments) pictures.push_back(a.id);
  return twin->wait_for([&] {
    twin->harness->frame();
    const chat::ChatState* c = twin->chat();
    return c && std::all_of(pictures.begin(), pictures.end(),
                            [&](const json::Uuid& id) { return c->attachment_media.images.contains(id); });
  });
}

void Program::type_into_composer(const std::string& text) {
  const auto composer = twin->harness->find_id("composer-input");
  ASSERT_TRUE(composer);
  ASSERT_TRUE(twin->harness->click_id("composer-input"));
  twin->harness->type_text(text);
  ASSERT_TRUE(screen::click(window, composer->center()));
  ASSERT_TRUE(screen::type(text));
  // X input is only sent when the typing call returns. Waiting until the window shows the text
  // keeps a following Return from being pressed too early.
  ASSERT_TRUE(shows_typed_as_twin(composer->x));
}

void Program::type_in_composer_and_send(const std::string& text) {
  ASSERT_NO_FATAL_FAILURE(type_into_composer(text));
  // Only the real window gets Return; the twin keeps the text in its composer and sends nothing.
  ASSERT_TRUE(screen::key("Return"));
}

std::optional<tk::Point> Program::twin_home_tile() {
  const auto rail = twin->harness->find_id("server-rail");
  if (!rail) return std::nullopt;
  // Tries the rail every 4 pixels, from 4 up to 116 past its left edge, and stops at the first
  // click that selects home. The clicks are real ones in the twin, so it stays at home afterwards.
  // It must not be at home beforehand, or the first point would be taken whatever lies there.
  for (float x = rail->x + 4; x < rail->x + 120; x += 4) {
    twin->harness->click({x, rail->center().y});
    twin->harness->settle(std::chrono::milliseconds(20));
    if (twin->chat()->home_selected) return tk::Point{x, rail->center().y};
  }
  return std::nullopt;
}

std::string Program::end_and_read_logs() {
  // The program is ended before its logs are read, so what it writes while closing is searched
  // too. The files include saida.log, which holds its standard output and error.
  program->stop();
  std::string all;
  for (const auto& entry : fs::recursive_directory_iterator(logs())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return all;
}

void Program::expect_no_secrets(const std::string& logged, const Record& record, std::vector<std::string> secrets) {
  // An empty log would pass the search below without proving anything.
  EXPECT_FALSE(logged.empty()) << "the program wrote no log at all";
  // The tokens the service recorded join those the caller passed. None may be an empty string,
  // since that is found at position 0 of any text and would fail the check.
  secrets.insert(secrets.end(), record.tokens.begin(), record.tokens.end());
  secrets.push_back(FakeTegul::password);
  for (const auto& secret : secrets)
    EXPECT_EQ(logged.find(secret), std::string::npos) << "a token or the password is in the program's logs";
}

}  // namespace tegul::e2e
