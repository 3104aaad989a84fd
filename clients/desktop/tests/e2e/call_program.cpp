/*
 * Drives two real program windows through xdotool-style clicks and keys, reading each target's
 * position from an in-process twin. Setup runs in a fixed order: sound devices and settings for
 * both sides, then the service, whose port goes into the programs' URLs, then the programs, then
 * the twin. From there each step finds a widget in the twin, often checks that the real window
 * draws the same there, clicks the real window and then moves the twin on by the same click, so
 * the two stay on the same screen. Results are read back from outside, as pixels of the window and
 * samples recorded from the speaker.
 */
#include "call_program.hpp"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <numbers>
#include <sstream>
#include <thread>

#include "app/calls.hpp"
#include "audio/tests/pitch.hpp"
#include "calls/call_task.hpp"
#include "calls/tests/fake_room.hpp"
#include "display.hpp"
#include "screens/chat/state.hpp"
#include "settings/settings.hpp"
#include "tasks/call_engine_services.hpp"
#include "tk/operation.hpp"

// After the program's headers: Qt's keyword macros would rewrite them.
#include "calls/tests/support.hpp"

namespace tegul::e2e {

namespace fs = std::filesystem;

calls::testing::StandIn standin;
std::string standin_problem;

namespace {

// The sink modules and parec below spell out the same 48000 in their arguments, so a change here
// has to be made there too.
constexpr int sample_rate = 48000;

}  // namespace

// The title goes into an anchored pattern, so "Tegul" does not match a longer title that contains
// it; characters special to regular expressions keep their meaning. A failed run gives an empty
// list, just like no match.
std::vector<std::string> windows_titled(const std::string& title) {
  std::vector<std::string> out;
  if (auto found = run_program({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"})) {
    std::istringstream lines(*found);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) out.push_back(line);
  }
  return out;
}

bool save_window(const std::string& window, const std::string& file_name) {
  return run_program({"/usr/bin/import", "-window", window, tk::testing::output_path(file_name)}).has_value();
}

SoundModule::SoundModule(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"/usr/bin/pactl", "load-module"});
  // pactl prints the new module's index on its first line. When the run fails index_ stays empty,
  // which is what loaded() and the destructor test, so a module that never loaded is never
  // unloaded.
  if (auto index = run_program(arguments)) index_ = index->substr(0, index->find('\n'));
}

SoundModule::~SoundModule() {
  if (!index_.empty()) (void)run_program({"/usr/bin/pactl", "unload-module", index_});
}

void write_tone(const fs::path& path, int hz, int seconds) {
  const std::uint32_t frames = static_cast<std::uint32_t>(sample_rate * seconds);
  std::ofstream out(path, std::ios::binary);
  // Writes the low bytes first, as WAV requires whatever the host's byte order: put(0x1234, 2)
  // writes 34 and then 12.
  const auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  out << "RIFF";
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of
  // the data chunk's header, then 2 per frame. For 240 seconds that is 36 + 23040000.
  put(36 + frames * 2, 4);
  out << "WAVEfmt ";
  // In order: format chunk length 16, PCM, one channel, frames per second, bytes per second
  // (96000), bytes per frame, bits per sample. The last three follow from 16-bit mono and must
  // change with it.
  put(16, 4), put(1, 2), put(1, 2), put(sample_rate, 4), put(sample_rate * 2, 4), put(2, 2), put(16, 2);
  out << "data";
  put(frames * 2, 4);
  // The amplitude of 8000 is about a quarter of full scale, well clear of clipping and well above
  // the peak of 1000 that hears() asks for. Going through int16_t keeps the two's complement bits
  // of negative samples.
  for (std::uint32_t n = 0; n < frames; ++n)
    put(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * hz * n / sample_rate))), 2);
}

PlainWindow::PlainWindow() {
  connection_ = xcb_connect(nullptr, nullptr);
  // On a failed connection window_ stays 0, so shown() is false. The connection object still
  // exists and the destructor has to release it either way.
  if (xcb_connection_has_error(connection_)) return;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  window_ = xcb_generate_id(connection_);
  const std::uint32_t values[] = {colour};
  // At y 760 the window lies below the program windows, which start() puts at y 0 with a height of
  // 720, so it does not cover the places that are clicked and read.
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 40, 760, 480, 270, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(std::strlen(title)), title);
  xcb_map_window(connection_, window_);
  // xcb only queues requests; without the flush the window might not appear while the test waits
  // for it.
  xcb_flush(connection_);
}

PlainWindow::~PlainWindow() { xcb_disconnect(connection_); }

// The three numbers are the bytes of `colour`, repeated by hand, so both must change together. The
// margin allows for shades shifted by scaling and video coding: red, for instance, passes from 185
// upwards.
bool PlainWindow::near(const screen::Rgb& c) {
  return std::abs(c[0] - 0xE0) < 40 && std::abs(c[1] - 0x20) < 40 && std::abs(c[2] - 0x6F) < 40;
}


std::vector<std::pair<std::string, tk::Rect>> drawn_texts(Road& twin) {
  // Collects each text with its bounds in the order the operation meets them. The result is taken
  // from `found` directly, not from what finish() returns.
  struct Texts final : tk::Operation {
    void text(const std::string*, tk::Rect bounds, const std::string& content) override {
      found.emplace_back(content, bounds);
    }
    std::any finish() override { return found; }
    std::vector<std::pair<std::string, tk::Rect>> found;
  } texts;
  twin.harness->frame();
  twin.harness->operate(texts);
  return texts.found;
}



void CallProgram::SetUp() {
  Program::SetUp();
  if (!standin_problem.empty()) {
    // A non-empty problem normally skips the test. Setting REQUIRE_ROOM, to whatever value, turns
    // that into a failure, so a run that must have the room cannot pass by skipping.
    if (std::getenv("REQUIRE_ROOM") != nullptr) FAIL() << standin_problem;
    GTEST_SKIP() << standin_problem;
  }
}

void CallProgram::TearDown() {
  // give_the_twin_a_room() sets both of these through free functions, not on the fixture, so they
  // would otherwise carry over into the next test.
  app::set_call_environment_source(nullptr);
  tasks::set_platform_call_services(nullptr);
  Program::TearDown();
}

// The side's sound devices and settings, before its program starts.
void CallProgram::make_devices(Side& side) {
  fs::create_directories(side.config());
  fs::create_directories(side.logs());
  const auto load = [&](std::vector<std::string> arguments) {
    // The module is stored before its result is looked at, so the side owns whatever was loaded
    // even when a later one fails.
    side.devices.push_back(std::make_unique<SoundModule>(std::move(arguments)));
    return side.devices.back()->loaded();
  };
  // The order matters: the microphone is a remap of the first sink's monitor, so that sink must
  // exist first, and && stops at the first failure. For ana the names are tegul_ana_voz,
  // tegul_ana_microfone and tegul_ana_alto_falante.
  ASSERT_TRUE(load({"module-null-sink", "sink_name=" + side.device("voz"), "rate=48000"}) &&
              load({"module-remap-source", "master=" + side.device("voz") + ".monitor",
                    "source_name=" + side.device("microfone")}) &&
              load({"module-null-sink", "sink_name=" + side.device("alto_falante"), "rate=48000"}))
      << "the sound server took no devices";
  const fs::path tone = side.folders.path() / "tom.wav";
  // paplay plays the file once, so the side has a voice for 240 seconds from here; starting both
  // programs, signing in and the test itself all have to fit in that time.
  write_tone(tone, side.tone, 240);
  side.voice = std::make_unique<Child>(
      Child::Options{{"/usr/bin/paplay", "--device=" + side.device("voz"), tone.string()}, {}, {}, side.logs() / "voz.log"});
  ASSERT_TRUE(side.voice->started() && side.voice->running()) << "the tone does not play";
  // The program hears its tone as it is: a steady tone is what noise
  // suppression removes.
  settings::Settings s;
  s.audio.microphone = "pulse:" + side.device("microfone");
  s.audio.speaker = "pulse:" + side.device("alto_falante");
  s.audio.echo_cancellation = false;
  s.audio.noise_suppression = false;
  // The temporary stream closes at the end of this statement, so the settings are written out
  // before start() launches the program that reads them.
  std::ofstream(side.config() / "settings.json") << settings::settings_to_json(s);
}

void CallProgram::start_service_with_room() {
  service = std::make_unique<Child>(Child::Options{
      {TEGUL_FAKE_SERVICE, "--media-room", std::to_string(standin.port)}, {}, {}, std::nullopt});
  ASSERT_TRUE(service->started());
  // The service's first output line is its port number. start() builds both URLs from `port`, so
  // this has to succeed before a program is started.
  auto first = service->read_line(std::chrono::seconds(30));
  ASSERT_TRUE(first);
  port = static_cast<std::uint16_t>(std::stoi(*first));
}

// The program in its place: the two windows side by side.
void CallProgram::start(Side& side) {
  // Both programs use the same title, so a side's window is recognised as the one not in this
  // list. The sides must therefore start one after the other: bruno's list already holds ana's
  // window.
  const auto before = windows_titled("Tegul");
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  std::vector<std::pair<std::string, std::string>> env{
      {"TEGUL_API_URL", base},
      {"TEGUL_GATEWAY_URL", "ws://127.0.0.1:" + std::to_string(port) + "/gateway"},
      {"TEGUL_CONFIG_DIR", side.config().string()},
      {"TEGUL_LOG_DIR", side.logs().string()},
      {"TEGUL_INSTANCE", "e2e-" + side.name + std::to_string(::getpid())},
      {"TEGUL_GRAPHICS", "light"},
      {"TEGUL_TEST_PROBE_URL", base + "/"},
      // No session bus: the two share no vault entry, so neither keeps a session.
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"},
  };
  env.insert(env.end(), program_env.begin(), program_env.end());
  side.program = std::make_unique<Child>(Child::Options{
      {program_file.empty() ? std::string(TEGUL_PROGRAM) : program_file}, env,
      {"TEGUL_", "QT_QPA_PLATFORM", "SPDLOG_LEVEL"}, side.logs() / "saida.log"});
  ASSERT_TRUE(side.program->started());
  for (auto end = std::chrono::steady_clock::now() + 60s; side.window.empty() && std::chrono::steady_clock::now() < end;) {
    for (const auto& w : windows_titled("Tegul"))
      if (std::find(before.begin(), before.end(), w) == before.end()) side.window = w;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(side.window.empty()) << "the program's window never showed";
  // xdotool returns without waiting for the window to change, hence the poll below. The exact size
  // matters because the twin is laid out at that size and its coordinates are used in this window.
  ASSERT_TRUE(run_program({"/usr/bin/xdotool", "windowsize", side.window, std::to_string(int(size.width)),
                           std::to_string(int(size.height)), "windowmove", side.window, std::to_string(side.left), "0"}));
  bool placed = false;
  for (auto end = std::chrono::steady_clock::now() + 20s; !placed && std::chrono::steady_clock::now() < end;) {
    placed = screen::window_size(side.window) == size;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(placed) << "the window never took its size";
}

// Typed into the real window where the twin draws the login form.
void CallProgram::sign_in(Side& side) {
  // The comparison helpers take only an area or a point, so `window` tells them which real window
  // to look at; it must be set before each change of side.
  window = side.window;
  const auto email = twin->harness->find_text("voce@exemplo.com");
  const auto password = twin->harness->find_text("Sua senha");
  ASSERT_TRUE(email && password);
  ASSERT_TRUE(shows_area_as_twin(inside(*email)));
  ASSERT_TRUE(screen::click(window, email->center()));
  ASSERT_TRUE(screen::type(side.email));
  ASSERT_TRUE(screen::click(window, password->center()));
  ASSERT_TRUE(screen::type(side.password));
  ASSERT_TRUE(screen::key("Return"));
}

// The twin's call: a fake room where the other person is, with a
// round-trip time like the real one's, so its controls sit where theirs
// do; its share picker lists what the display shows, as theirs does.
void CallProgram::start_both_signed_in(bool twin_camera, std::optional<tk::Rect>& room) {
  // A fatal assertion only leaves the function it is in, so each helper is wrapped to stop here as
  // well, before later steps use what was not set up.
  ASSERT_NO_FATAL_FAILURE(make_devices(ana));
  ASSERT_NO_FATAL_FAILURE(make_devices(bruno));
  ASSERT_NO_FATAL_FAILURE(start_service_with_room());
  ASSERT_NO_FATAL_FAILURE(start(ana));
  ASSERT_NO_FATAL_FAILURE(start(bruno));
  twin.emplace();
  // Needs the twin's fake service, so it follows emplace(), and comes before start() so the twin
  // has its call environment from the beginning.
  give_the_twin_a_room(twin_camera);
  twin->start(size);
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("login-view"); }));
  // The twin stays on its login screen while both sides sign in, because sign_in() reads the
  // positions of the fields from it.
  ASSERT_NO_FATAL_FAILURE(sign_in(ana));
  ASSERT_NO_FATAL_FAILURE(sign_in(bruno));
  // The count is exact: one for each of the two programs. The twin signs in only after it is
  // reached.
  ASSERT_TRUE(wait_for_record([](const Record& r) { return r.readies == 2; }));
  twin->sign_in_by_typing(false);
  ASSERT_TRUE(twin->ready());
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_text("Sala"); }));
  room = twin->harness->find_text("Sala");
  ASSERT_TRUE(room);
  for (Side* side : {&ana, &bruno}) {
    window = side->window;
    // Compares a point two pixels in from the left edge of the room's name, at half its height, in
    // both windows before callers click there.
    ASSERT_TRUE(shows_as_twin({room->x + 2, room->center().y}));
  }
}

void CallProgram::give_the_twin_a_room(bool with_camera) {
  tasks::set_platform_call_services(tasks::call_engine_services());
  twin_room.emplace(twin->fake, 1, [](const std::string&, const std::string&) { return std::string("ficha"); });
  // Copies, because the source below is kept after this function returns and should not refer back
  // to the twin.
  const records::UserProfile own = twin->fake.user(), other = twin->fake.friend_user();
  // Each call of the source builds a fresh room with the other person already in it. env.rooms
  // holds that one room by shared pointer, so repeated requests within one environment get the
  // same object.
  app::set_call_environment_source([own, other, with_camera] {
    auto room = std::make_shared<calls::testing::FakeRoom>();
    room->local_info = {own.id.to_string(), own.display_name, false, {}};
    room->people = {{other.id.to_string(), other.display_name, {}, false, {}}};
    // A nominated, succeeded candidate pair with a round trip of 0.004 seconds, or 4 ms, is the
    // whole statistics report of the fake room.
    calls::StatsEntry pair;
    pair.type = calls::StatsEntry::Type::candidate_pair;
    pair.nominated = true;
    pair.state = "succeeded";
    pair.current_round_trip_time = 0.004;
    room->report = {pair};
    calls::CallEnvironment env;
    env.rooms = [room] { return std::static_pointer_cast<calls::MediaRoom>(room); };
    env.audio = calls::EngineEnvironment{calls::testing::fake_voice_devices()};
    env.list_cameras = [with_camera]() -> tl::expected<std::vector<calls::SourceEntry>, std::string> {
      if (!with_camera) return std::vector<calls::SourceEntry>{};
      return std::vector<calls::SourceEntry>{{"Test pattern", calls::CaptureTarget::camera_text("test-pattern")}};
    };
    env.list_screens = [] { return std::vector<calls::SourceEntry>{}; };
    env.perf = [](std::string_view, double, std::optional<std::string_view>) {};
    // The request is taken by value and nothing is captured, since a coroutine's frame can outlive
    // both the caller's argument and the lambda object.
    env.open_capture = [](calls::CaptureRequest r) -> plat::rt::Task<tl::expected<calls::CaptureHandle, std::string>> {
      co_return calls::CaptureHandle(std::nullopt, r.source, std::make_shared<std::atomic<bool>>(false));
    };
    return env;
  });
}

// Where the twin draws a text inside the area of a widget, the largest
// such when it draws it more than once.
std::optional<tk::Rect> CallProgram::twin_text_in(const std::string& text, const std::string& within) {
  const auto area = twin->harness->find_id(within);
  if (!area) return std::nullopt;
  std::optional<tk::Rect> found;
  for (const auto& [content, r] : drawn_texts(*twin)) {
    // A text belongs to the widget when its centre is inside, so one that sticks out a little at
    // an edge still counts.
    if (content != text || !area->contains(r.center())) continue;
    // The largest area wins, and the first one found on a tie: a 40 by 20 label (800) beats a 10
    // by 20 one (200).
    if (!found || r.width * r.height > found->width * found->height) found = r;
  }
  return found;
}

// Clicks the real window where the twin draws the widget, and the twin too.
void CallProgram::click_both(Side& side, const std::string& id, std::optional<tk::Point> side_at) {
  // Read once before either click, since a click can change the twin's layout. `side_at` moves
  // only the real click; the twin is still clicked at its own widget.
  const auto at = twin->harness->find_id(id);
  ASSERT_TRUE(at) << "the twin draws no " << id;
  ASSERT_TRUE(screen::click(side.window, side_at.value_or(at->center())));
  twin->harness->click(at->center());
  twin->harness->settle(20ms);
}

void CallProgram::join_the_room(const tk::Rect& room, std::size_t joins) {
  for (Side* side : {&ana, &bruno}) ASSERT_TRUE(screen::click(side->window, room.center()));
  // `joins` counts all joins the service has recorded so far, not those of this call: 2 when both
  // sides join for the first time, 4 when they both do so again.
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("POST", call_path()).size() == joins; }));
  // The other person enters the twin's room before the twin clicks to join it.
  twin_room->enter(twin->fake.friend_user());
  twin->harness->click(room.center());
  // Waits for statistics as well as the connection, as later clicks rely on the twin's controls
  // standing where they do in a call that has them.
  ASSERT_TRUE(twin->wait_for([&] {
    const auto* chat = twin->chat();
    return chat->call_ui && chat->call_ui->snapshot.connected && chat->call_ui->snapshot.stats;
  }));
}

void CallProgram::share_the_plain_window(Side& side, std::optional<tk::Point> share_at) {
  ASSERT_NO_FATAL_FAILURE(click_both(side, "call-share", share_at));
  // The picker has to finish loading before its texts are looked up, as find_text() is asked only
  // once for the tab.
  ASSERT_TRUE(twin->wait_for([&] {
    const auto& ui = twin->chat()->call_ui;
    return ui && ui->share_picker && !ui->share_picker->loading;
  }));
  const auto tab = twin->harness->find_text("Janelas");
  ASSERT_TRUE(tab);
  window = side.window;
  ASSERT_TRUE(shows_area_as_twin(inside(*tab)));
  ASSERT_TRUE(screen::click(side.window, tab->center()));
  twin->harness->click(tab->center());
  // Only succeeds while a PlainWindow is up, so the test must have created one before calling
  // this.
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_text(PlainWindow::title); }));
  const auto entry = twin->harness->find_text(PlainWindow::title);
  ASSERT_TRUE(entry);
  ASSERT_TRUE(shows_area_as_twin(*entry));
  // As in the other steps, the real window is clicked before the twin, so the twin still shows the
  // screen it was compared on.
  ASSERT_TRUE(screen::click(side.window, entry->center()));
  twin->harness->click(entry->center());
  const auto begin = twin->harness->find_text("Começar a transmitir");
  ASSERT_TRUE(begin);
  ASSERT_TRUE(shows_area_as_twin(*begin));
  ASSERT_TRUE(screen::click(side.window, begin->center()));
  twin->harness->click(begin->center());
  ASSERT_TRUE(twin->wait_for([&] { return twin->chat()->call_ui->snapshot.sharing; }));
  // The side's window says it is live where the twin does.
  const auto live = twin->harness->find_text("AO VIVO");
  ASSERT_TRUE(live);
  ASSERT_TRUE(shows_area_as_twin(*live)) << side.name << "'s window never said it shares";
}

// Waits until the window shows the colour at the point.
bool CallProgram::shows_colour(const Side& side, tk::Point at, tk::Color colour, std::chrono::seconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    // A failed pixel read counts as not yet matching and is tried again until the limit.
    if (auto shown = screen::pixel(side.window, at); shown && near(*shown, colour)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// What the side's speaker plays, for a while.
std::vector<std::int16_t> CallProgram::heard(const Side& side) {
  const fs::path recording = side.folders.path() / "ouvido.raw";
  (void)run_program({"/bin/sh", "-c",
                     "timeout 2 parec --device=\"$1\" --format=s16le --rate=48000 --channels=1 --raw > \"$2\"; true",
                     "sh", side.device("alto_falante") + ".monitor", recording.string()});
  std::ifstream in(recording, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The side hears the tone: its last second loud and at the tone's pitch.
bool CallProgram::hears(const Side& side, int hz, std::chrono::seconds limit) {
  double pitch = 0;
  int peak = 0;
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    const auto samples = heard(side);
    if (samples.size() < sample_rate) continue;
    const std::vector<std::int16_t> second(samples.end() - sample_rate, samples.end());
    peak = 0;
    for (auto s : second) peak = std::max(peak, std::abs(int(s)));
    pitch = plat::audio::testing::tone_pitch(second, sample_rate);
    if (peak > 1000 && std::abs(pitch - hz) < 15) return true;
  }
  ADD_FAILURE() << side.name << " hears a peak of " << peak << " at " << pitch << " Hz, not the " << hz << " Hz tone";
  return false;
}

std::size_t CallProgram::shown_in(const Side& side, bool (*matches)(const screen::Rgb&)) {
  const auto shown = screen::pixels(side.window, {0, 0, size.width, size.height});
  return shown ? static_cast<std::size_t>(std::count_if(shown->begin(), shown->end(), matches)) : 0;
}

std::string CallProgram::output_tail(const Side& side, std::size_t lines) {
  std::ifstream in(side.logs() / "saida.log");
  std::deque<std::string> last;
  for (std::string line; std::getline(in, line);) {
    last.push_back(std::move(line));
    if (last.size() > lines) last.pop_front();
  }
  std::string out;
  for (const auto& line : last) out += line + "\n";
  return out;
}

std::string CallProgram::call_path() const { return "/api/channels/" + twin->fake.voice_channel().id.to_string() + "/call"; }

}  // namespace tegul::e2e
