#pragma once
// The real program under the test run's display against the standalone fake
// service, as the tests that drive it share it: the two started as programs,
// the fake's record read back and its orders given over plain HTTP, the
// window driven with X input where an in-process twin at the same size draws
// what is to be clicked, and the program's logs read for secrets at the end.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "env.hpp"
#include "json/uuid.hpp"
#include "process.hpp"
#include "road.hpp"
#include "screen.hpp"

namespace tegul::e2e {

// What the fake service was asked, as its record tells.
struct Asked {
  std::string method;
  std::string path;
  std::optional<std::string> idempotency_key;
  bool bearer = false;
  std::optional<std::string> fault;  // "lost", "slow" or "server-error", when the fake troubled it
  std::string body;                  // left out for sign-ins and renewals
};
// A message a send stored, with the key it came with.
struct Stored {
  std::string content;
  std::optional<std::string> idempotency_key;
};
struct Record {
  std::vector<Asked> requests;
  std::uint64_t readies = 0;
  std::uint64_t resumes = 0;
  std::uint64_t gateways = 0;       // gateway connections ever opened
  std::uint64_t open_gateways = 0;  // and those open now
  std::uint64_t stored = 0;  // sent messages the service stored
  std::vector<Stored> messages;
  std::vector<std::string> tokens;

  std::vector<Asked> to(const std::string& method, const std::string& path) const;
};

// A plain HTTP/1.1 request on loopback; the body of a 200 answer.
std::optional<std::string> http(std::uint16_t port, const std::string& method, const std::string& path,
                                const std::string& content = {});
std::optional<Record> record_of(std::uint16_t port);

std::string messages_path(const json::Uuid& channel);
bool near(const screen::Rgb& shown, tk::Color expected);

// The Secret Service entry of the session, through the desktop's own tool.
std::optional<std::string> stored_session();
void forget_session();
// A session kept as earlier releases kept it.
void keep_session(const std::string& token);

class Program : public ::testing::Test {
 protected:
  // The twin decodes pictures as the program does, so it draws the same.
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path logs() const { return config.path() / "logs"; }

  // The fake service as a program: its port is the first line it prints,
  // and with "--refresh-token" a session it accepts the second.
  void start_service(bool with_session = false);
  // The program with its own folders and instance; its output goes to a file
  // in its log folder, which is read for secrets at the end. Without the test
  // run's own keyring it gets no session bus, so it can neither read nor
  // write the user's own vault.
  void start_program();

  static bool private_keyring() { return std::getenv("REQUIRE_SECRET_SERVICE") != nullptr; }

  // Tells the fake service program what to do ("unreachable", "cut-sends",
  // "restart", ...), with the body the order takes ("on", "off", a number).
  void order(const std::string& what, const std::string& value = {});

  // Polls the service's record until `done` holds (a hung step fails the
  // test; it is not a timing check).
  bool wait_for_record(const std::function<bool(const Record&)>& done, std::chrono::seconds limit = 60s);
  // The chat screen is up: READY sent and a conversation's messages asked for.
  bool chat_shown(std::uint64_t readies = 1);
  // The server's text channel asked for once and drawn by the twin: where
  // the twin shows one of its messages.
  std::optional<tk::Rect> channel_shown(const std::string& message_text = "Mensagem 128");

  // Signs in through the real window, with or without keeping the session,
  // where the twin, on the same login screen, draws the fields.
  void sign_in_through_window(bool keep_signed_in);
  // Waits until the real window shows at a point what the twin shows there.
  bool shows_as_twin(tk::Point at, std::chrono::seconds limit = 20s);
  // The whole pixels well inside a widget's bounds, clear of its border.
  static tk::Rect inside(const tk::Rect& r);
  // Waits until the real window shows an area as the twin draws it, pixel by
  // pixel, leaving out the columns from `skip.first` to `skip.second` (a
  // caret, which blinks on its own clock in each).
  bool shows_area_as_twin(tk::Rect area, std::optional<std::pair<float, float>> skip = std::nullopt,
                          std::chrono::seconds limit = 20s);
  // Waits until the real window shows the text typed into the focused field
  // as the twin, which typed the same, shows it.
  bool shows_typed_as_twin(float text_x);
  // The program signed in by typing into its window, and its twin signed in
  // the same way.
  void sign_in_through_the_window(bool keep_signed_in = false);
  // The same, with `ready` run once both are up and before either signs in
  // (orders to the fake, switches of the twin's fake).
  void sign_in_through_the_window(bool keep_signed_in, const std::function<void()>& ready);
  // A press at a point of both, once the window shows there what the twin shows.
  void press_as_twin(tk::Point at);
  // The notice the fake's missing plug-in catalogue leaves after every
  // sign-in, dismissed in both, so the feed has its whole height again.
  void dismiss_notice();
  // The same where the twin, once it shows them, draws the text or the widget.
  void press_text_as_twin(const std::string& text);
  void press_id_as_twin(const std::string& id);

  // A right click on a text of the conversation where the twin draws it, in
  // the window and in the twin, until the twin's message menu has opened.
  void open_message_menu(const std::string& text);
  // Types into the composer of the window and of the twin, until the window
  // shows the text as the twin does.
  void type_into_composer(const std::string& text);
  // Home, then the friend's direct conversation, as the twin finds them:
  // clicked in the real window where the twin shows them (until the
  // conversation's messages are asked for), then in the twin.
  void open_direct_conversation();
  // Waits until the twin has decoded every picture of the friend's direct
  // conversation: until then its rows stand elsewhere than the window's.
  bool twin_has_direct_pictures();
  // The text typed into the composer of the twin and of the real window,
  // shown alike, then Return pressed in the real window.
  void type_in_composer_and_send(const std::string& text);
  // The twin's home tile, found by pressing along the start of the server
  // rail until the twin shows the home view (the twin is left there).
  std::optional<tk::Point> twin_home_tile();

  // Ends the program and reads every file of its log folder.
  std::string end_and_read_logs();
  void expect_no_secrets(const std::string& logged, const Record& record, std::vector<std::string> secrets = {});

  tegul::testing::TempDir config;
  // Set before the program starts: the settings it and its twin start with,
  // what the twin's process is set to as the program's start sets its own
  // (language, palette), and the size its window is made as soon as it shows.
  std::optional<std::string> settings_json;
  std::function<void()> prepare_twin;
  std::optional<tk::Size> wanted_size;
  std::unique_ptr<Child> service;
  std::optional<std::uint32_t> service_seed;  // what the fake's random faults draw from
  std::uint16_t port = 0;
  std::string session_token;
  // The program started; empty for the one of this build.
  std::string program_file;
  std::unique_ptr<Child> program;
  std::string window;
  tk::Size window_size;
  // The same program in process, at the same size, against its own fake:
  // where it draws a field or a row is where the real window draws it.
  std::optional<Road> twin;
};

}  // namespace tegul::e2e
