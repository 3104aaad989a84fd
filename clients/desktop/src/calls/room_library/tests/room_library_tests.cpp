/*
 * Exercises the room library, its module and its checked opening with the real files installed
 * beside the test program. The sound tests feed generated tones through the processor and the rate
 * converter and compare energies. The refusal tests build temporary folders, either opening
 * altered copies directly or running a probe program beside them and reading what it prints.
 * Missing files fail the tests rather than skip them. An environment registered with the test
 * framework shuts the library down after the last test.
 */
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include <openssl/evp.h>

#include "calls/room_library/library.hpp"
#include "calls/room_library/room_module.hpp"
#include "calls/room_library/rooms.hpp"
#include "config/program_module.hpp"
#include "env.hpp"
#include "runtime/tests/support.hpp"

namespace tegul::calls {
namespace {

using room_library::LoadError;
using tegul::testing::read_file;
using tegul::testing::TempDir;
using tegul::testing::write_file;

// Both are looked for beside the running test program and copied under the same names next to the
// probe, which searches its own folder.
constexpr const char* library_file = "room-library.node";
constexpr const char* stand_ins_file = "libtegul_napi_stand_ins.so";

// Gives the digest as lower case hex, two digits a byte and so 64 characters for SHA-256, the form
// the pinned digest is compared in.
std::string sha256_of(const std::string& bytes) {
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(bytes.data(), bytes.size(), sum, &length, EVP_sha256(), nullptr);
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    // Two digits and the terminating zero that snprintf adds.
    char two[3];
    std::snprintf(two, sizeof two, "%02x", sum[i]);
    out += two;
  }
  return out;
}

// What a program prints, standard output and error together.
std::string output_of(const std::filesystem::path& program) {
  std::string out;
  // The quotes keep a path with spaces one word for the shell. The exit status is dropped: the
  // callers judge by the text alone.
  FILE* pipe = ::popen(("'" + program.string() + "' 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Plays one second of a 300 Hz tone, 100 frames of 480 samples at 48 kHz, as both the far sound
// and the microphone, so what the processor leaves is echo it failed to cancel. The sums include
// the first frames, before the canceller has adapted, which is why half the energy is enough to
// pass.
TEST(RoomLibrary, LoadsAndItsProcessorTakesFrames) {
  ASSERT_TRUE(room_library_available()) << "scripts/setup fetches the room library";
  auto processor = library_processors()(ProcessorOptions{});
  std::vector<std::int16_t> frame(480);
  double energy_in = 0, energy_out = 0;
  for (int round = 0; round < 100; ++round) {
    for (std::size_t i = 0; i < frame.size(); ++i) {
      // The sample position runs on over the rounds, so the tone has no jump between frames.
      frame[i] = static_cast<std::int16_t>(3000 * std::sin(2 * std::numbers::pi * 300 * (round * 480 + i) / 48000.0));
    }
    // The far side gets its own copy and is handed over before the microphone frame that echoes
    // it.
    std::vector<std::int16_t> far = frame;
    processor->set_stream_delay_ms(30);
    processor->process_reverse(far);
    // Summed before process, which overwrites the frame in place.
    for (auto s : frame) energy_in += double(s) * s;
    processor->process(frame);
    for (auto s : frame) energy_out += double(s) * s;
  }
  EXPECT_LT(energy_out, energy_in / 2) << "the played tone is cancelled from the microphone";
}

TEST(RoomLibrary, ItsRateConverterGivesWholeTenMillisecondFrames) {
  ASSERT_TRUE(room_library_available());
  auto converter = library_converters()();
  // 441 samples at 44100 Hz last 10 ms, as do 480 at 48000 Hz, so each call should give exactly
  // one whole frame with nothing held back.
  std::vector<std::int16_t> in(441), out;
  std::size_t total = 0;
  double energy = 0;
  for (int round = 0; round < 50; ++round) {
    for (std::size_t i = 0; i < in.size(); ++i) {
      in[i] = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * (round * 441 + i) / 44100.0));
    }
    converter->convert(in, 44100, 48000, out);
    EXPECT_EQ(out.size(), 480u) << round;
    total += out.size();
    // Rounds 0 to 10 are left out so that the converter's start does not weigh on the level.
    // Rounds 11 to 49 remain, which are the 39 frames of the average below.
    if (round > 10) {
      for (auto s : out) energy += double(s) * s;
    }
  }
  EXPECT_EQ(total, 50u * 480);
  double rms = std::sqrt(energy / (39 * 480));
  // A sine's root mean square is its peak over the square root of two, here about 5657.
  EXPECT_NEAR(rms, 8000 / std::sqrt(2.0), 300) << "the tone keeps its level";
}

// The module beside this test's own file, opened as the program opens its own;
// none from anywhere else.
TEST(RoomModule, OpensFromBesideTheProgramOnly) {
  const auto file = config::beside_program(room_module_file);
  ASSERT_FALSE(file.empty());
  const RoomModule* module = load_room_module(file);
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(module->available());
  EXPECT_NE(module->converter(), nullptr);
  // A bare name, which the system loader would look up along its own search path, and a full path
  // into a folder that does not exist.
  for (const std::filesystem::path& refused :
       {std::filesystem::path(room_module_file), file.parent_path() / "nenhum" / room_module_file}) {
    EXPECT_EQ(load_room_module(refused), nullptr) << refused;
  }
}

// A copy of a program beside the room module, its stand-ins and a library
// with one byte changed refuses that library (calls then cannot join) and
// says why in its log; beside the right library it loads it.
TEST(RoomLibrary, AProgramBesideAnAlteredLibraryRefusesIt) {
  const auto library = read_file(config::beside_program(library_file));
  ASSERT_TRUE(library) << "scripts/setup fetches the room library";
  // Checked first, so that a refusal further down can only come from the changed byte and not from
  // a wrong library being installed.
  ASSERT_EQ(sha256_of(*library), room_library::pinned_sha256()) << "the library installed beside the program";
  for (const bool altered : {false, true}) {
    TempDir folder;
    const std::filesystem::path probe = ROOM_LIBRARY_PROBE;
    std::filesystem::copy_file(probe, folder / "probe");
    for (const char* piece : {room_module_file, stand_ins_file}) {
      std::filesystem::copy_file(config::beside_program(piece), folder / piece);
    }
    std::string planted = *library;
    // Flipping one bit in the middle keeps the size, so the digest is what has to tell the two
    // apart.
    if (altered) planted[planted.size() / 2] = static_cast<char>(planted[planted.size() / 2] ^ 1);
    write_file(folder / library_file, planted);
    // The probe is a process of its own: it looks beside its own copy, and nothing this test
    // program has already loaded can answer for it.
    const std::string said = output_of(folder / "probe");
    if (altered) {
      // The probe prints the first text itself. The second is not among its own words and comes
      // from the log, which is why standard error is read too.
      EXPECT_NE(said.find("room library unavailable"), std::string::npos) << said;
      EXPECT_NE(said.find("room library refused"), std::string::npos) << said;
    } else {
      EXPECT_NE(said.find("room library available"), std::string::npos) << said;
    }
  }
}

// The checked opening on a small library of our own: the right bytes load,
// and anything else is refused before anything of it runs.
TEST(RoomLibrary, OnlyTheBytesOfTheGivenDigestAreOpened) {
  TempDir folder;
  const auto fixture = read_file(config::beside_program(stand_ins_file));
  ASSERT_TRUE(fixture);
  const std::string digest = sha256_of(*fixture);
  write_file(folder / "fixture.so", *fixture);
  write_file(folder / "longer.so", *fixture + '\0');  // still a library the loader would take
  auto opened = room_library::open_checked(folder / "fixture.so", digest, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(opened);
  EXPECT_NE(::dlsym(*opened, "napi_typeof"), nullptr);
  ::dlclose(*opened);

  struct Case {
    const char* what;
    std::filesystem::path file;
    std::string digest;
    LoadError error;
  };
  // Each row breaks one condition of the opening that just succeeded. A path that is relative or
  // leads nowhere counts as missing, while a folder is there but does not have the right bytes, so
  // it counts as altered.
  const Case cases[] = {
      {"one byte more", folder / "longer.so", digest, LoadError::altered},
      {"another digest", folder / "fixture.so", std::string(room_library::pinned_sha256()), LoadError::altered},
      {"a relative path", "fixture.so", digest, LoadError::missing},
      {"no such file", folder / "none.so", digest, LoadError::missing},
      {"a folder", folder.path(), digest, LoadError::altered},
  };
  for (const Case& c : cases) {
    auto refused = room_library::open_checked(c.file, c.digest, RTLD_NOW | RTLD_LOCAL);
    ASSERT_FALSE(refused) << c.what;
    EXPECT_EQ(refused.error(), c.error) << c.what;
  }
}

// The library's error texts may quote the room address with its token.
TEST(RoomLibrary, ErrorTextsLoseTheirTokensBeforeTheLog) {
  // Holds a token in both places it can turn up: as a URL parameter ended by an ampersand, and in
  // plain text ended by a space. The words after the first one must survive, or the log would lose
  // the reason for the failure.
  const std::string text = room_library::redacted(
      "connect wss://media.example/rtc?access_token=eyJhbGci.secret&auto_subscribe=1 failed; token=abc123 \"x\"");
  EXPECT_EQ(text.find("eyJhbGci"), std::string::npos) << text;
  EXPECT_EQ(text.find("abc123"), std::string::npos) << text;
  EXPECT_NE(text.find("auto_subscribe=1 failed"), std::string::npos) << text;
}

TEST(RoomLibrary, JoiningANonexistentServerFails) {
  plat::rt::testing::app();
  auto room = library_rooms()();
  // The room comes in as a parameter, not a capture: a coroutine copies its parameters into its
  // frame, while captures stay in the lambda object, which may be gone when it resumes.
  auto joined = plat::rt::testing::run([](std::shared_ptr<MediaRoom> r) -> plat::rt::Task<bool> {
    const std::string url = "ws://127.0.0.1:9";
    const std::string token = "x";
    ConnectOptions options;
    options.connect_timeout_ms = 2000;
    auto result = co_await r->connect(url, token, options);
    co_return result.has_value();
  }(room));
  EXPECT_FALSE(joined);
}

// The library's threads stop before the program's statics go.
class ShutDown : public ::testing::Environment {
 public:
  // Runs after the last test but still inside RUN_ALL_TESTS, thus ahead of static destructors.
  void TearDown() override { room_library_shut_down(); }
};
// Registered while statics are initialised, before main runs the tests. The framework takes
// ownership of the object and deletes it.
const auto* shut_down = ::testing::AddGlobalTestEnvironment(new ShutDown);

}  // namespace
}  // namespace tegul::calls
