#pragma once
// Two real programs in one call, as the call tests and benchmarks drive
// them: the stand-in media server in the program's own network namespace,
// the fake service (whose voice room it serves) and two programs signed in
// as two people, each with a microphone that hears a tone of its own and a
// speaker the test records, on the test run's sound server. Where to click
// is where the twin draws it: the program in process at the same size, in a
// call on a fake room with the same two people.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calls/room_library/tests/standin.hpp"
#include "fake_voice.hpp"
#include "program.hpp"

namespace tegul::e2e {

// Started by main before any thread exists, so every program started from
// it lives in its network namespace too; why it could not, when it could not.
extern calls::testing::StandIn standin;
extern std::string standin_problem;

// Every visible window titled so.
std::vector<std::string> windows_titled(const std::string& title);
bool save_window(const std::string& window, const std::string& file_name);

// A module of the sound server, unloaded when the test ends.
class SoundModule {
 public:
  explicit SoundModule(std::vector<std::string> arguments);
  ~SoundModule();
  SoundModule(const SoundModule&) = delete;
  SoundModule& operator=(const SoundModule&) = delete;
  bool loaded() const { return !index_.empty(); }

 private:
  std::string index_;
};

// A steady tone as a 16-bit mono sound file.
void write_tone(const std::filesystem::path& path, int hz, int seconds);

// A window of the display in one plain colour, which one side shares.
class PlainWindow {
 public:
  static constexpr const char* title = "Quadro de teste";
  static constexpr std::uint32_t colour = 0xE0206F;  // a pink the program's themes never draw

  PlainWindow();
  ~PlainWindow();
  PlainWindow(const PlainWindow&) = delete;
  PlainWindow& operator=(const PlainWindow&) = delete;
  bool shown() const { return window_ != 0 && !xcb_connection_has_error(connection_); }

  static bool near(const screen::Rgb& c);

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
};

// One of the two people: an account of the fake, a program with folders of
// its own, a microphone that hears a tone of its own (a sound file played
// into a sink whose monitor the microphone is) and a speaker of its own.
struct Side {
  std::string name;
  std::string email;
  std::string password;
  int tone = 440;
  int left = 0;  // where its window is on the display
  tegul::testing::TempDir folders;
  std::vector<std::unique_ptr<SoundModule>> devices;
  std::unique_ptr<Child> voice;
  std::unique_ptr<Child> program;
  std::string window;

  std::filesystem::path config() const { return folders.path() / "config"; }
  std::filesystem::path logs() const { return folders.path() / "logs"; }
  std::string device(const char* what) const { return "tegul_" + name + "_" + what; }
};

// The avatar colours of the two people (the last byte of the user id picks them).
constexpr tk::Color ana_avatar = tk::Color::rgb8(0x1C, 0x47, 0x32);
constexpr tk::Color bruno_avatar = tk::Color::rgb8(0x49, 0x3B, 0x13);

// The texts the twin draws, with where it draws them.
std::vector<std::pair<std::string, tk::Rect>> drawn_texts(Road& twin);

class CallProgram : public Program {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The side's sound devices and settings, before its program starts.
  void make_devices(Side& side);
  void start_service_with_room();
  // The program in its place: the two windows side by side.
  void start(Side& side);
  // Typed into the real window where the twin draws the login form.
  void sign_in(Side& side);
  // The twin's call: a fake room where the other person is, with a
  // round-trip time like the real one's, so its controls sit where theirs
  // do; its share picker lists what the display shows, as theirs does. With
  // a camera, it has the test pattern the programs get (TEGUL_TEST_CAMERA).
  void give_the_twin_a_room(bool with_camera = false);
  // Both programs started and signed in through their windows, beside a
  // twin with its room (a camera when asked) on the chat screen; `room` is
  // where the twin draws the voice room, and both windows draw it there.
  void start_both_signed_in(bool twin_camera, std::optional<tk::Rect>& room);
  // Where the twin draws a text inside the area of a widget, the largest
  // such when it draws it more than once.
  std::optional<tk::Rect> twin_text_in(const std::string& text, const std::string& within);
  // Clicks the real window where the twin draws the widget (or at `side_at`,
  // where that window shows it), and the twin too.
  void click_both(Side& side, const std::string& id, std::optional<tk::Point> side_at = std::nullopt);
  // Both click the voice room where the twin draws it, until the service
  // has had `joins` calls joined in all; the twin joins its room there too
  // and waits until its call is connected.
  void join_the_room(const tk::Rect& room, std::size_t joins);
  // The side shares the plain window: the share control, the windows' tab,
  // its tile and the start, where the twin's picker draws them. The share
  // control is clicked at `share_at` in the side's window when given (where
  // that window shows it, when its controls stand apart from the twin's).
  void share_the_plain_window(Side& side, std::optional<tk::Point> share_at = std::nullopt);
  // Waits until the window shows the colour at the point.
  bool shows_colour(const Side& side, tk::Point at, tk::Color colour, std::chrono::seconds limit = 40s);
  // What the side's speaker plays, for a while.
  std::vector<std::int16_t> heard(const Side& side);
  // The side hears the tone: its last second loud and at the tone's pitch.
  bool hears(const Side& side, int hz, std::chrono::seconds limit = 60s);
  std::size_t shown_in(const Side& side, bool (*matches)(const screen::Rgb&));
  // The last lines the side's program wrote on its output.
  static std::string output_tail(const Side& side, std::size_t lines = 40);
  std::string call_path() const;
  const tk::Size size{960, 720};
  Side ana{"ana", FakeTegul::email, FakeTegul::password, 440, 0};
  Side bruno{"bruno", FakeTegul::friend_email, FakeTegul::friend_password, 660, 960};
  std::optional<tegul::testing::FakeVoiceRoom> twin_room;
  // Set over the programs' own environment when they start.
  std::vector<std::pair<std::string, std::string>> program_env;
};

}  // namespace tegul::e2e
